#pragma once

#include "i18n/translator.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Database is protected": asks for the password of a budget file.
class TfmDBPassword : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmDBPassword(QWidget *parent = nullptr);
    ~TfmDBPassword() override;

    // True and the typed text when confirmed with "Ok". The prompt names the file (its alias
    // and file name) and, when `wrongBefore`, says that the password typed was wrong.
    static bool GetPassword(QString &password, const QString &fileName = QString(),
                            const QString &alias = QString(), bool wrongBefore = false,
                            QWidget *parent = nullptr);

    // Shows which file the password is for and whether the last one failed.
    void SetFile(const QString &fileName, const QString &alias, bool wrongBefore);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

    QLineEdit *edPassword = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

    QLabel *laFile = nullptr;
    QLabel *laWrong = nullptr;

private:
    void showFile();

    QLabel *laPrompt = nullptr;
    QString m_fileText;
    QString m_fileName;
    QString m_alias;
};

// "Set Password": a new password typed twice; empty removes the protection.
class TfmSetDBPassword : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmSetDBPassword(QWidget *parent = nullptr);
    ~TfmSetDBPassword() override;

    // True and the new password when confirmed with "Set".
    static bool GetPassword(QString &password, QWidget *parent = nullptr);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override;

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
