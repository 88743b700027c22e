/*
 * Implements the prompt interface with modal Qt dialogs parented to whichever window is active at
 * the time of the call. It translates the interface's flag bits into message box icons and
 * buttons, and the pressed button back into Id values.
 */
#include "ui/gui_prompts.h"

#include "ledger/form_initial_setup.h"
#include "store/form_db_password.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

int TGuiPrompts::ShowMessageBox(const QString &text, int flags, const QString &caption)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // Icons and buttons are separate bit fields, masked apart; an unknown icon value shows no
    // icon, and an unknown button value shows OK alone.
    switch (flags & Mb::IconMask) {
    case Mb::IconError:
        box.setIcon(QMessageBox::Critical);
        break;
    case Mb::IconQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case Mb::IconWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Mb::IconInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (flags & Mb::ButtonMask) {
    case Mb::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Mb::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Mb::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // The second button becomes the default: No for Yes/No and Yes/No/Cancel, and Cancel for
    // OK/Cancel. With OK alone the flag changes nothing.
    if (flags & Mb::DefButton2) {
        const auto buttons = box.buttons();
        for (QAbstractButton *b : buttons) {
            const auto role = box.standardButton(b);
            if (role == QMessageBox::No ||
                (role == QMessageBox::Cancel && (flags & Mb::ButtonMask) == Mb::OkCancel))
                box.setDefaultButton(static_cast<QPushButton *>(b));
        }
    }
    // Any result other than Yes, No or Cancel, such as closing a box that holds only OK, reports
    // Ok.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Id::Yes;
    case QMessageBox::No:
        return Id::No;
    case QMessageBox::Cancel:
        return Id::Cancel;
    default:
        return Id::Ok;
    }
}

// The file name and alias are not used; the dialog only fills in the password.
bool TGuiPrompts::AskPassword(const QString &, const QString &, QString &password)
{
    return TfmDBPassword::GetPassword(password, QApplication::activeWindow());
}

bool TGuiPrompts::BrowseForFolder(const QString &title, QString &folder)
{
    // The folder passed in is where the dialog starts. On cancel the dialog returns empty, and
    // folder is left as it was.
    const QString picked =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
    if (picked.isEmpty())
        return false;
    folder = picked;
    return true;
}

bool TGuiPrompts::GetInitialCategories(const std::function<bool(const QString &)> &exists,
                                       const std::function<int(TCategory &)> &add)
{
    return TfmInitialSetup::GetInitialCategories(exists, add, QApplication::activeWindow());
}
