#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Database is protected": asks for the password of a budget file.
class TfmDBPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDBPassword(QWidget *parent = nullptr);

    // True and the typed text when confirmed with "Ok".
    static bool GetPassword(QString &password, QWidget *parent = nullptr);

    void Translate(int id, const QString &value);

    QLineEdit *edPassword = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

private:
    QLabel *laPrompt = nullptr;
};

// "Set Password": a new password typed twice; empty removes the protection.
class TfmSetDBPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSetDBPassword(QWidget *parent = nullptr);

    // True and the new password when confirmed with "Set".
    static bool GetPassword(QString &password, QWidget *parent = nullptr);

    void Translate(int id, const QString &value);

    QLineEdit *edPassword = nullptr;
    QLineEdit *edConfirm = nullptr;
    QPushButton *btSet = nullptr;
    QPushButton *btCancel = nullptr;

private:
    void btSetClick();

    QLabel *laPassword = nullptr;
    QLabel *laConfirm = nullptr;
    QLabel *laWarning = nullptr;
    QString m_mismatch;
};
