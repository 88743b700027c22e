#pragma once

#include <QString>

#include <functional>

class TCategory;

// Message box flags and results, kept to the classic numeric values so that a flags word
// combines an icon and a button set.
namespace Mb {
enum : int
{
    Ok = 0x0,
    OkCancel = 0x1,
    YesNoCancel = 0x3,
    YesNo = 0x4,
    IconError = 0x10,
    IconQuestion = 0x20,
    IconWarning = 0x30,
    IconInformation = 0x40,
    DefButton2 = 0x100, // the second button (No, Cancel) is the default
    ButtonMask = 0xF,
    IconMask = 0xF0,
};
}
namespace Id {
enum : int
{
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7
};
}

// Everything the data layer needs to ask the user goes through this interface. The widgets
// library installs the real implementation at start-up; tests install a scripted one. Without
// an installed implementation every question gets its default answer (Ok / No / cancel).
class IPrompts
{
public:
    virtual ~IPrompts() = default;

    // Returns one of the Id values.
    virtual int ShowMessageBox(const QString &text, int flags, const QString &caption) = 0;
    // Asks for the password of a budget file, naming the file; `wrongBefore` when a password
    // was tried and refused. False when the user cancels.
    virtual bool AskPassword(const QString &fileName, const QString &alias, bool wrongBefore,
                             QString &password) = 0;
    // Offers a folder-browse dialog; false when the user cancels.
    virtual bool BrowseForFolder(const QString &title, QString &folder) = 0;
    // Offers the default category set of a budget file. `exists` tells whether a name is taken,
    // `add` stores one category and returns its id. True when anything was added.
    virtual bool GetInitialCategories(const std::function<bool(const QString &)> &exists,
                                      const std::function<int(TCategory &)> &add) = 0;
};

IPrompts *Prompts();
// Installs the implementation (not owned); nullptr restores the quiet default.
void SetPrompts(IPrompts *prompts);
