#pragma once

#include "i18n/translator.h"

#include <QDialog>
#include <QLabel>

class QPushButton;
class QTabWidget;

// A link label: bold blue text with the hand cursor, underlined while the mouse is over it.
// Clicking (or Enter/Space when it has the focus) opens its hint when it has one, else its text.
class TLinkLabel : public QLabel
{
    Q_OBJECT

public:
    TLinkLabel(const QString &text, const QString &hint, QWidget *parent = nullptr);
    // What a click opens.
    QString Target() const;
    // Opens the target; replaceable so that the tests see what would open.
    static void (*Open)(const QString &url);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setUnderlined(bool on);
};

// "About": the product, its version and links; the credits on a second tab.
class TfmAbout : public QDialog, public ITranslatable
{
    Q_OBJECT

public:
    explicit TfmAbout(QWidget *parent = nullptr);
    ~TfmAbout() override;

    static void ShowAbout(QWidget *parent = nullptr);

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmAbout"); }

    QTabWidget *pcAbout = nullptr;
    QWidget *tsInfo = nullptr;
    QWidget *tsThanks = nullptr;
    QLabel *laIcon = nullptr;
    QLabel *laProduct = nullptr;
    QLabel *laVersion = nullptr;
    TLinkLabel *laVendor = nullptr;
    TLinkLabel *laMaker = nullptr;
    QLabel *laIconCredit = nullptr;
    QLabel *laToolbarCredit = nullptr;
    TLinkLabel *laIconCreditLink = nullptr;
    TLinkLabel *laToolbarCreditLink = nullptr;
    QPushButton *btOK = nullptr;
};

// The program's icon, drawn at any size.
QPixmap ProgramIcon(int size);
