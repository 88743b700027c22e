#pragma once

#include <QString>

// The vendor's web addresses the Help menu and the About dialog open.
namespace HelpLinks {

// The vendor's web site, ending in "/". A placeholder until the project has its own address.
QString VendorWebSite();
// "Online Help...": the site's tips for this version.
QString OnlineHelpUrl();
// "Submit Bug/Suggestion...".
QString FeedbackUrl();
// The About dialog's vendor link.
QString AboutUrl();

// Open the addresses in the desktop's web browser.
void OpenOnlineHelp();
void OpenFeedback();

} // namespace HelpLinks
