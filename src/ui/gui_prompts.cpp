#include "ui/gui_prompts.h"

#include "store/form_db_password.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

int GuiPrompts::ShowMessageBox(const QString &text, int flags, const QString &caption)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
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
    if (flags & Mb::DefaultButton2) {
        const auto buttons = box.standardButtons();
        box.setDefaultButton(buttons.testFlag(QMessageBox::No) ? QMessageBox::No
                                                               : QMessageBox::Cancel);
    }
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

bool GuiPrompts::AskPassword(const QString &, const QString &, QString &password)
{
    return TfmDBPassword::GetPassword(password, QApplication::activeWindow());
}

bool GuiPrompts::BrowseForFolder(const QString &title, QString &folder)
{
    const QString picked =
        QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
    if (picked.isEmpty())
        return false;
    folder = picked;
    return true;
}

bool GuiPrompts::GetInitialCategories(const std::function<bool(const QString &)> &,
                                      const std::function<int(TCategory &)> &)
{
    // The initial setup dialog comes with the category dialogs; until then nothing is offered.
    return false;
}
