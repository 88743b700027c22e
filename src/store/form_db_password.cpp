/*
 * Provides two password dialogs: TfmDBPassword asks for the password of one budget file, and
 * TfmSetDBPassword asks for a new password typed twice. Both are built with the shared helpers
 * passwordEdit and buttonRow, set their English texts through Translate before handing themselves
 * to the translator, and are run through a static GetPassword that writes the password only when
 * the dialog was accepted. The prompt's file line is assembled by showFile from a translated
 * pattern containing "%s", the file's alias and its name, so either a new translation or a new
 * file redraws it.
 */
#include "store/form_db_password.h"

#include "shell/prompts.h"
#include "shell/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each dialog has its own translation section, so the two id ranges (17001 and 22001) are
// independent.
enum PasswordText : int
{
    idPwCaption = 17001,
    idPwPrompt,
    idPwOk,
    idPwCancel,
    idPwFile,
    idPwWrong,
};
enum SetPasswordText : int
{
    idSetCaption = 22001,
    idSetPassword,
    idSetConfirm,
    idSetWarning,
    idSetSet,
    idSetCancel,
    idSetMismatch,
};

// A masked line edit at least 300 px wide, shared by both dialogs.
QLineEdit *passwordEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(300);
    return edit;
}

// The stretch pushes the two buttons to the right edge.
QHBoxLayout *buttonRow(QPushButton *a, QPushButton *b)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(a);
    row->addWidget(b);
    return row;
}

} // namespace

TfmDBPassword::TfmDBPassword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDBPassword"));
    laPrompt = new QLabel(this);
    laFile = new QLabel(this);
    laFile->setObjectName(QStringLiteral("laFile"));
    // Plain text keeps an alias or file name containing markup characters from being read as rich
    // text.
    laFile->setTextFormat(Qt::PlainText);
    // Hidden until SetFile provides a file name.
    laFile->hide();
    laWrong = new QLabel(this);
    laWrong->setObjectName(QStringLiteral("laWrong"));
    laWrong->setWordWrap(true);
    laWrong->setStyleSheet(QStringLiteral("color: #b00020"));
    // Hidden unless the caller reports that the previous attempt failed.
    laWrong->hide();
    edPassword = passwordEdit(this);
    laPrompt->setBuddy(edPassword);
    btOk = new QPushButton(this);
    btOk->setDefault(true);
    btCancel = new QPushButton(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laPrompt);
    layout->addWidget(laFile);
    layout->addWidget(laWrong);
    layout->addWidget(edPassword);
    layout->addLayout(buttonRow(btOk, btCancel));

    // The file pattern keeps its "%s"; showFile fills it in, and with no file set yet it only
    // hides the label.
    Translate(idPwFile, QStringLiteral("Budget file: %s"));
    Translate(idPwWrong, QStringLiteral("The password you typed is wrong. Please type it again."));
    Translate(idPwCaption, QStringLiteral("Database is protected"));
    Translate(idPwPrompt, QStringLiteral("Please enter the password for your database:"));
    Translate(idPwOk, QStringLiteral("&Ok"));
    Translate(idPwCancel, QStringLiteral("&Cancel"));

    Translator().Translate(this);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmDBPassword::~TfmDBPassword()
{
    Translator().RemoveForm(this);
}

QString TfmDBPassword::GetTranslateSectionName() const
{
    return QStringLiteral("TfmDBPassword");
}

void TfmDBPassword::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idPwCaption:
        setWindowTitle(value);
        break;
    case idPwPrompt:
        laPrompt->setText(value);
        break;
    case idPwOk:
        btOk->setText(value);
        break;
    case idPwCancel:
        btCancel->setText(value);
        break;
    case idPwFile:
        // Stored rather than shown, because the pattern needs the file name substituted by
        // showFile.
        m_fileText = value;
        showFile();
        break;
    case idPwWrong:
        laWrong->setText(value);
        break;
    default:
        break;
    }
}

void TfmDBPassword::SetFile(const QString &fileName, const QString &alias, bool wrongBefore)
{
    m_fileName = fileName;
    m_alias = alias;
    showFile();
    // laWrong shows only when `wrongBefore` is true and is hidden again otherwise.
    laWrong->setVisible(wrongBefore);
}

void TfmDBPassword::showFile()
{
    if (m_fileName.isEmpty()) {
        laFile->hide();
        return;
    }
    // The alias the user gave the file and the file's own name; the whole path on hover.
    const QString name = QFileInfo(m_fileName).fileName();
    // With alias "Home" and file "/data/home.pnrc" the label gets "Home (home.pnrc)"; with an
    // empty alias, or the alias "home.pnrc", it gets just "home.pnrc".
    const QString file =
        m_alias.isEmpty() || m_alias == name ? name : QStringLiteral("%1 (%2)").arg(m_alias, name);
    QString text = m_fileText;
    // Every "%s" in the pattern is replaced with the assembled name.
    text.replace(QLatin1String("%s"), file);
    laFile->setText(text);
    laFile->setToolTip(QDir::toNativeSeparators(m_fileName));
    laFile->show();
}

bool TfmDBPassword::GetPassword(QString &password, const QString &fileName, const QString &alias,
                                bool wrongBefore, QWidget *parent)
{
    TfmDBPassword dialog(parent);
    dialog.SetFile(fileName, alias, wrongBefore);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The password is passed back exactly as typed, with no trimming.
    password = dialog.edPassword->text();
    return true;
}

TfmSetDBPassword::TfmSetDBPassword(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSetDBPassword"));
    laPassword = new QLabel(this);
    // Word wrap lets the long prompt fit the dialog's width.
    laPassword->setWordWrap(true);
    edPassword = passwordEdit(this);
    laPassword->setBuddy(edPassword);
    laConfirm = new QLabel(this);
    edConfirm = passwordEdit(this);
    laConfirm->setBuddy(edConfirm);
    laWarning = new QLabel(this);
    laWarning->setWordWrap(true);
    laWarning->setStyleSheet(QStringLiteral("color: #b00000"));
    btSet = new QPushButton(this);
    btSet->setDefault(true);
    btCancel = new QPushButton(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laPassword);
    layout->addWidget(edPassword);
    layout->addWidget(laConfirm);
    layout->addWidget(edConfirm);
    layout->addWidget(laWarning);
    layout->addLayout(buttonRow(btSet, btCancel));

    Translate(idSetCaption, QStringLiteral("Set Password"));
    Translate(idSetPassword, QStringLiteral("Please enter new password for your database (or "
                                            "leave empty to remove existing):"));
    Translate(idSetConfirm, QStringLiteral("Please confirm new password:"));
    Translate(idSetWarning,
              QStringLiteral("Warning: Please have this password saved in a safe place!"));
    Translate(idSetSet, QStringLiteral("&Set"));
    Translate(idSetCancel, QStringLiteral("&Cancel"));
    Translate(idSetMismatch, QStringLiteral("Passwords in both text boxes should match."));

    Translator().Translate(this);

    connect(btSet, &QPushButton::clicked, this, &TfmSetDBPassword::btSetClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmSetDBPassword::~TfmSetDBPassword()
{
    Translator().RemoveForm(this);
}

QString TfmSetDBPassword::GetTranslateSectionName() const
{
    return QStringLiteral("TfmSetDBPassword");
}

void TfmSetDBPassword::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idSetCaption:
        setWindowTitle(value);
        break;
    case idSetPassword:
        laPassword->setText(value);
        break;
    case idSetConfirm:
        laConfirm->setText(value);
        break;
    case idSetWarning:
        laWarning->setText(value);
        break;
    case idSetSet:
        btSet->setText(value);
        break;
    case idSetCancel:
        btCancel->setText(value);
        break;
    case idSetMismatch:
        // Stored only; it is shown by btSetClick when the two fields differ.
        m_mismatch = value;
        break;
    default:
        break;
    }
}

// Accepts only when both fields hold identical text; two empty fields also match, which returns an
// empty password.
void TfmSetDBPassword::btSetClick()
{
    if (edPassword->text() != edConfirm->text()) {
        ShowMessageBox(m_mismatch, Mb::Ok | Mb::IconInformation);
        return;
    }
    accept();
}

bool TfmSetDBPassword::GetPassword(QString &password, QWidget *parent)
{
    TfmSetDBPassword dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The confirm field is not read, as btSetClick has already checked it equals this one.
    password = dialog.edPassword->text();
    return true;
}
