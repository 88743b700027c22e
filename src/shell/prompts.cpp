/*
 * Supplies the process-wide prompt interface. A built-in quiet implementation answers every
 * question with a default until SetPrompts installs another; setting nullptr brings the quiet one
 * back.
 */
#include "shell/prompts.h"

namespace {

class QuietPrompts final : public IPrompts
{
public:
    int ShowMessageBox(const QString &, int flags, const QString &) override
    {
        // Icon and default-button bits are masked off. YesNo answers No, the two sets with Cancel
        // answer Cancel, and anything else answers Ok.
        switch (flags & Mb::ButtonMask) {
        case Mb::YesNo:
            return Id::No;
        case Mb::OkCancel:
        case Mb::YesNoCancel:
            return Id::Cancel;
        default:
            return Id::Ok;
        }
    }
    bool AskPassword(const QString &, const QString &, bool, QString &) override { return false; }
    bool BrowseForFolder(const QString &, QString &) override { return false; }
    bool GetInitialCategories(const std::function<bool(const QString &)> &,
                              const std::function<int(TCategory &)> &) override
    {
        return false;
    }
};

QuietPrompts quiet;
// Not owned; the installed object has to outlive every call made through Prompts().
IPrompts *installed = nullptr;

} // namespace

IPrompts *Prompts()
{
    return installed ? installed : &quiet;
}

void SetPrompts(IPrompts *prompts)
{
    installed = prompts;
}
