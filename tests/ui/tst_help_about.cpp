// The About dialog and the user guide: what they show, where their links lead, and that the
// guide's pages, links and search hold together.

#include "shell/utils.h"
#include "test_support.h"
#include "ui/form_about.h"
#include "ui/help_links.h"
#include "ui/help_window.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {
// Each URL handed to a link label's Open hook during a test, in call order; init empties it so one
// test never sees another's clicks.
QStringList opened;
// init installs this as TLinkLabel::Open, so a click or key press on a link appends its URL here
// and the tests can compare the exact sequence of addresses.
void recordOpen(const QString &url)
{
    opened << url;
}
} // namespace

class TestHelpAbout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void aboutShowsVersionAndLinks();
    void helpAddresses();
    void everyPageHasATitleAndContents();
    void everyLinkOfTheGuideLeadsToAPage();
    void guideCoversWhatANewUserNeeds_data();
    void guideCoversWhatANewUserNeeds();
    void search_data();
    void search();
    void backAndForward();
    void oneHelpWindow();
};

// QtTest runs this before every test slot; the hook is reassigned each time so it points here
// whatever an earlier test did.
void TestHelpAbout::init()
{
    opened.clear();
    TLinkLabel::Open = recordOpen;
}

void TestHelpAbout::aboutShowsVersionAndLinks()
{
    TfmAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.pcAbout->count(), 2);
    QCOMPARE(about.pcAbout->tabText(0), QStringLiteral("Info"));
    QCOMPARE(about.pcAbout->tabText(1), QStringLiteral("Thanks"));
    QCOMPARE(about.laProduct->text(), GetProductName());
    QCOMPARE(about.laVersion->text(), QStringLiteral("Version ") + GetProductVersion());
    // The dialog keeps a fixed size of 352 by 311, and OK is the default button, so Return accepts
    // the dialog.
    QCOMPARE(about.size(), QSize(352, 311));
    QVERIFY(about.btOK->isDefault());
    // The vendor link shows the site and opens its hint; a link without hint opens its text.
    QCOMPARE(about.laVendor->text(), HelpLinks::VendorWebSite());
    // Shown first because a hidden widget cannot take focus, and the Return key below only reaches
    // laVendor once it has focus.
    about.show();
    QTest::mouseClick(about.laVendor, Qt::LeftButton);
    QTest::mouseClick(about.laMaker, Qt::LeftButton);
    about.laVendor->setFocus();
    QTest::keyClick(about.laVendor, Qt::Key_Return);
    // The expected order follows the three actions. The vendor click opens its hint AboutUrl. The
    // maker label has no hint and opens its own text. Return on the focused vendor opens AboutUrl
    // again, so keyboard and mouse lead to the same place.
    QCOMPARE(opened,
             (QStringList{HelpLinks::AboutUrl(), about.laMaker->text(), HelpLinks::AboutUrl()}));
    QVERIFY(
        HelpLinks::AboutUrl().endsWith(QStringLiteral("fromapp?version=") + GetProductVersion()));
}

void TestHelpAbout::helpAddresses()
{
    // Every help address is built on this site, so the site must use HTTPS and end with a slash;
    // site + "feedback" then has exactly one separator.
    const QString site = HelpLinks::VendorWebSite();
    QVERIFY(site.startsWith(QStringLiteral("https://")));
    QVERIFY(site.endsWith(QLatin1Char('/')));
    QCOMPARE(HelpLinks::OnlineHelpUrl(),
             site + QStringLiteral("gettips?version=") + GetProductVersion());
    QCOMPARE(HelpLinks::FeedbackUrl(), site + QStringLiteral("feedback"));
}

void TestHelpAbout::everyPageHasATitleAndContents()
{
    THelpWindow help;
    const QStringList pages = THelpWindow::Pages();
    // The contents tree holds one top-level item per page, in the same order as Pages(); the loop
    // below relies on this when it indexes both with i.
    QCOMPARE(help.tvContents->topLevelItemCount(), pages.size());
    for (int i = 0; i < pages.size(); ++i) {
        const QString title = THelpWindow::PageTitle(pages.at(i));
        // A title equal to the file name counts as missing, so each page must declare a title of
        // its own.
        QVERIFY2(title != pages.at(i), qPrintable(pages.at(i) + " has no title"));
        QCOMPARE(help.tvContents->topLevelItem(i)->text(0), title);
        help.ShowPage(pages.at(i));
        QCOMPARE(help.CurrentPage(), pages.at(i));
        // More than 400 characters of plain text rules out empty or placeholder pages.
        QVERIFY2(help.brPage->toPlainText().size() > 400, qPrintable(pages.at(i)));
        // ShowPage also selects the page's item in the contents tree.
        QCOMPARE(help.tvContents->currentItem(), help.tvContents->topLevelItem(i));
    }
}

void TestHelpAbout::everyLinkOfTheGuideLeadsToAPage()
{
    // Captures an href up to the first quote or '#'. For example, "keyboard.html#keys" yields
    // "keyboard.html", while a bare "#top" has nothing before the '#' and does not match at all.
    static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
    const QStringList pages = THelpWindow::Pages();
    // Collects link targets from all pages together. After the loop, each page but the first must
    // appear here at least once, so only the first page may go without any link to it.
    QStringList linked;
    for (const QString &page : pages) {
        // Pages are read from the Qt resource prefix :/help/ under the names Pages() lists.
        QFile file(QStringLiteral(":/help/") + page);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
        const QString html = QString::fromUtf8(file.readAll());
        auto it = link.globalMatch(html);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            // Any target that is not a listed page fails, so an absolute web address in a guide
            // page would also fail this check.
            QVERIFY2(pages.contains(target), qPrintable(page + " -> " + target));
            linked << target;
        }
    }
    // The first page leads to every other page.
    for (const QString &page : pages.mid(1))
        QVERIFY2(linked.contains(page), qPrintable(page));
}

// Each row names a phrase a new user might type and a page that must be among the results; a
// multi-word query such as "OFX QIF CSV" needs every word on that page.
void TestHelpAbout::guideCoversWhatANewUserNeeds_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("page");
    QTest::newRow("first start") << "very first time"
                                 << "first-start.html";
    QTest::newRow("entering") << "Add Transaction"
                              << "entering.html";
    QTest::newRow("amount format") << "decimal separator"
                                   << "entering.html";
    QTest::newRow("categories") << "group colour"
                                << "categories.html";
    QTest::newRow("budgets") << "Copy last month"
                             << "budgets.html";
    QTest::newRow("recurring") << "Approve Scheduled Transactions"
                               << "recurring.html";
    QTest::newRow("import") << "OFX QIF CSV"
                            << "import.html";
    QTest::newRow("reports") << "preview PDF"
                             << "reports.html";
    QTest::newRow("undo") << "Undo to here"
                          << "undo.html";
    QTest::newRow("files") << "File Manager"
                           << "files.html";
    QTest::newRow("passwords") << "Set Password"
                               << "passwords-backups.html";
    QTest::newRow("backups") << "Restore from backup"
                             << "passwords-backups.html";
    QTest::newRow("languages") << "Add/Edit Translation"
                               << "languages.html";
    QTest::newRow("keyboard") << "Shift+Enter"
                              << "keyboard.html";
}

void TestHelpAbout::guideCoversWhatANewUserNeeds()
{
    QFETCH(QString, query);
    QFETCH(QString, page);
    // On failure the message lists the pages Search did return, showing where the phrase ended up.
    QVERIFY2(THelpWindow::Search(query).contains(page),
             qPrintable(THelpWindow::Search(query).join(QLatin1Char(' '))));
}

void TestHelpAbout::search_data()
{
    QTest::addColumn<QString>("query");
    // A found value of -1 means as many rows as Search itself returns. When pages are found, label
    // is the start of the results text; otherwise it is the whole text, and an empty label means
    // the results label stays hidden.
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("label");
    QTest::newRow("one word, any case") << "PASSWORD" << -1 << "Pages with \"PASSWORD\": ";
    QTest::newRow("all words must be there")
        << "password zzyzx" << 0 << "No page contains \"password zzyzx\".";
    QTest::newRow("empty") << "   " << 0 << "";
}

void TestHelpAbout::search()
{
    QFETCH(QString, query);
    QFETCH(int, found);
    QFETCH(QString, label);
    THelpWindow help;
    help.edSearch->setText(query);
    // Return in the search field starts the search, as a user would.
    QTest::keyClick(help.edSearch, Qt::Key_Return);
    // For "PASSWORD", expected is Search("PASSWORD").size(); the other rows give 0 directly.
    const int expected = found < 0 ? int(THelpWindow::Search(query).size()) : found;
    QCOMPARE(help.lbResults->count(), expected);
    if (expected > 0) {
        // Requiring at least two hits keeps the plural "Pages with" label under test.
        QVERIFY(expected >= 2);
        QVERIFY(help.laResults->text().startsWith(label));
        // The first page found is shown with the word marked.
        QCOMPARE(help.CurrentPage(), help.lbResults->item(0)->data(Qt::UserRole).toString());
        // The selection is compared in lower case, so the query "PASSWORD" matches a "password"
        // marked in the page.
        QCOMPARE(help.brPage->textCursor().selectedText().toLower(), query.toLower());
    } else {
        // isVisibleTo(&help) judges visibility within the window, which this test never shows.
        QCOMPARE(help.laResults->isVisibleTo(&help), !label.isEmpty());
        if (!label.isEmpty())
            QCOMPARE(help.laResults->text(), label);
    }
}

void TestHelpAbout::backAndForward()
{
    THelpWindow help;
    // An empty page name shows index.html; there is no history behind it yet, so Back starts
    // disabled.
    help.ShowPage(QString());
    QCOMPARE(help.CurrentPage(), QStringLiteral("index.html"));
    QVERIFY(!help.btBack->isEnabled());
    help.ShowPage(QStringLiteral("entering.html"));
    help.ShowPage(QStringLiteral("keyboard.html"));
    // btBack and btForward are actions; trigger() runs them as a toolbar click would, moving one
    // step through the history.
    help.btBack->trigger();
    QCOMPARE(help.CurrentPage(), QStringLiteral("entering.html"));
    QVERIFY(help.btForward->isEnabled());
    help.btForward->trigger();
    QCOMPARE(help.CurrentPage(), QStringLiteral("keyboard.html"));
    help.btHome->trigger();
    QCOMPARE(help.CurrentPage(), QStringLiteral("index.html"));
    // Choosing a page in the contents shows it.
    QTreeWidgetItem *item = help.tvContents->topLevelItem(4);
    // The item is the fifth top-level entry, and its UserRole data holds the page file name;
    // emitting itemActivated does what a double-click or Enter on it would.
    emit help.tvContents->itemActivated(item, 0);
    QCOMPARE(help.CurrentPage(), item->data(0, Qt::UserRole).toString());
}

void TestHelpAbout::oneHelpWindow()
{
    // ShowHelp keeps a single window: the second call returns the same one and moves it to
    // files.html.
    THelpWindow *first = THelpWindow::ShowHelp();
    THelpWindow *second = THelpWindow::ShowHelp(QStringLiteral("files.html"));
    QCOMPARE(first, second);
    QVERIFY(second->isVisible());
    QCOMPARE(second->CurrentPage(), QStringLiteral("files.html"));
    QCOMPARE(second->windowTitle(), GetProductName() + QStringLiteral(" Help"));
    second->close(); // deletes itself
    // QTRY_VERIFY keeps processing events until ShowHelp gives a window again after the close; the
    // final close leaves no help window open for later tests.
    QTRY_VERIFY(THelpWindow::ShowHelp() != nullptr);
    THelpWindow::ShowHelp()->close();
}

// QTEST_MAIN creates the application and runs each private slot; the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestHelpAbout)
#include "tst_help_about.moc"
