/*
 * Builds the Help menu's web addresses from one site root, appending the running product version
 * to the help and About links, and opens them with OpenUrl.
 */
#include "ui/help_links.h"

#include "shell/utils.h"

namespace HelpLinks {

QString VendorWebSite()
{
    return QStringLiteral("https://penricot.example.org/");
}

QString OnlineHelpUrl()
{
    return VendorWebSite() + QStringLiteral("gettips?version=") + GetProductVersion();
}

QString FeedbackUrl()
{
    return VendorWebSite() + QStringLiteral("feedback");
}

QString AboutUrl()
{
    return VendorWebSite() + QStringLiteral("fromapp?version=") + GetProductVersion();
}

void OpenOnlineHelp()
{
    OpenUrl(OnlineHelpUrl());
}

void OpenFeedback()
{
    OpenUrl(FeedbackUrl());
}

} // namespace HelpLinks
