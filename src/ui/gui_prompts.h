#pragma once

#include "shell/prompts.h"

// The real message boxes and input dialogs, owned by the active window.
class TGuiPrompts final : public IPrompts
{
public:
    int ShowMessageBox(const QString &text, int flags, const QString &caption) override;
    bool AskPassword(const QString &fileName, const QString &alias, QString &password) override;
    bool BrowseForFolder(const QString &title, QString &folder) override;
    bool GetInitialCategories(const std::function<bool(const QString &)> &exists,
                              const std::function<int(TCategory &)> &add) override;
};
