// Every text a window shows comes from the language file: with a language in which every id of
// the English file reads as its number, no English text may be left in any window.

#include "budget_fixture.h"
#include "i18n/translator.h"
#include "import/form_csv_config.h"
#include "import/form_import_loading.h"
#include "ledger/form_bulk_delete.h"
#include "ledger/form_category.h"
#include "ledger/form_initial_setup.h"
#include "ledger/form_replace_deleting_category.h"
#include "recurring/form_approve_transactions.h"
#include "recurring/form_schedule.h"
#include "shell/utils.h"
#include "store/budget_file_list.h"
#include "store/form_backup_setup.h"
#include "store/form_budget_file_manager.h"
#include "store/form_db_password.h"
#include "store/form_welcome.h"
#include "ui/form_about.h"
#include "ui/form_transaction.h"
#include "ui/form_transaction_view.h"
#include "ui/help_links.h"
#include "ui/help_window.h"
#include "ui/main.h"
#include "ui/quick_entry_panel.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// "[Section]" lines kept, "id=text" turned into "id=#id#".
QByteArray numberedLanguage()
{
    // The English file is read from the program's resources; if it cannot be opened, the empty
    // result makes initTestCase fail at its QVERIFY instead of running with no language at all.
    QFile english(QStringLiteral(":/languages/LNG_EN"));
    if (!english.open(QIODevice::ReadOnly))
        return {};
    QByteArray out;
    // Matches a line that starts with an id and "=", with spaces allowed around the id; only the
    // id is kept, so "  12001 = Backup" becomes "12001=#12001#" and the English text is dropped.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\d+)\s*=)"));
    // Splitting on '\n' leaves a '\r' at the end of Windows-style lines; trimmed() removes it, and
    // every line is written back ending in "\r\n".
    for (const QByteArray &raw : english.readAll().split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        const auto m = line.match(text);
        // Section headers, blank lines and anything else that does not start with a numeric id are
        // copied as they stand, trimmed, so the file keeps its section structure.
        if (m.hasMatch())
            out += (m.captured(1) + QStringLiteral("=#") + m.captured(1) + QStringLiteral("#\r\n"))
                       .toUtf8();
        else
            out += text.toUtf8() + "\r\n";
    }
    return out;
}

// The texts a person reads in the window, apart from data and bare symbols.
QStringList shownTexts(QWidget *window)
{
    // The window title is read first, then the children of each kind below; findChildren searches
    // the whole widget tree, so nested widgets count too.
    QStringList texts{window->windowTitle()};
    for (auto *label : window->findChildren<QLabel *>())
        texts << label->text();
    for (auto *button : window->findChildren<QAbstractButton *>())
        texts << button->text();
    for (auto *box : window->findChildren<QGroupBox *>())
        texts << box->title();
    for (auto *tree : window->findChildren<QTreeWidget *>())
        for (int c = 0; c < tree->columnCount(); ++c)
            texts << tree->headerItem()->text(c);
    // A table column with no header item set has a null item and is skipped.
    for (auto *table : window->findChildren<QTableWidget *>())
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c))
                texts << table->horizontalHeaderItem(c)->text();
    // Only what still looks like English is returned: the texts that neither carry a "#id#" nor
    // consist of symbols alone.
    QStringList english;
    static const QRegularExpression numbered(QStringLiteral(R"(#\d+#)"));
    // Matches strings made only of whitespace, dots, minus signs, colons and digits, the empty
    // string included, so "", "0.00", "-" and "12:30" are dropped as data.
    static const QRegularExpression symbols(QStringLiteral(R"(^[\s.\-:0-9]*$)"));
    for (QString t : texts) {
        // Mnemonic ampersands are removed before the checks, so "&Save" is judged as "Save".
        t.remove(QLatin1Char('&'));
        // A text passes as translated if a "#id#" appears anywhere in it, so "#12001#: 3" is
        // accepted as well as "#12001#".
        if (t.contains(numbered) || symbols.match(t).hasMatch())
            continue;
        english << t;
    }
    return english;
}

} // namespace

// The slots run in declaration order: initTestCase switches to the numbered language that
// noEnglishLeft and mainWindow depend on, and cleanupTestCase switches it back.
class TestWindowTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noEnglishLeft();
    void mainWindow();

private:
    // Created in initTestCase and released in cleanupTestCase; its home folder holds zz.lng, and
    // its dm supplies the data the windows are built on.
    std::unique_ptr<BudgetFixture> fixture;
};

void TestWindowTexts::initTestCase()
{
    fixture = std::make_unique<BudgetFixture>();
    // The language is written before any window is made; an empty result, from an unreadable
    // English file, stops the whole test here.
    const QByteArray language = numberedLanguage();
    QVERIFY(!language.isEmpty());
    QFile file(fixture->home.file(QStringLiteral("zz.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(language);
    file.close();
    // The folder that holds zz.lng is given to AddPathFirst before SetLanguage asks for "zz"; the
    // QCOMPARE then confirms that the switch took effect.
    Translator().AddPathFirst(fixture->home.path());
    Translator().SetLanguage(QStringLiteral("zz"));
    QCOMPARE(Translator().GetLanguage(), QStringLiteral("zz"));
}

void TestWindowTexts::cleanupTestCase()
{
    // The language is switched back before the fixture, whose home folder holds zz.lng, is
    // released.
    Translator().SetLanguage(NoTranslationCode);
    fixture.reset();
}

void TestWindowTexts::noEnglishLeft()
{
    Tdm &dm = *fixture->dm;
    // An empty file list and a blank entry are all the welcome window needs here, in both its add
    // and edit kinds.
    TBudgetFileList files(nullptr);
    TBudgetFile entry;
    const QString csv = fixture->home.file(QStringLiteral("s.csv"));
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Date,Amount,Description\n2024-01-02,-4.50,Coffee\n");
    }
    // The vector owns every window; they stay alive through all the checks and are destroyed when
    // the test returns.
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TfmBackupSetup>());
    windows.push_back(std::make_unique<TfmDBPassword>());
    windows.push_back(std::make_unique<TfmSetDBPassword>());
    windows.push_back(
        std::make_unique<TfmWelcome>(files, entry, TfmWelcome::wkAdd, fixture->home.path()));
    windows.push_back(
        std::make_unique<TfmWelcome>(files, entry, TfmWelcome::wkEdit, fixture->home.path()));
    windows.push_back(std::make_unique<TfmBudgetFileManager>(dm, dm.BudgetFileStore(), nullptr));
    windows.push_back(std::make_unique<TfmApproveTransactions>(dm.Schedules(), dm.ScheduleTypes));
    windows.push_back(std::make_unique<TfmBulkDelete>());
    windows.push_back(std::make_unique<TfmCSVConfig>(csv));
    windows.push_back(std::make_unique<TfmImportLoading>());
    TCategory category;
    category.FCategoryType = ctExpenseCategory;
    category.FBackColor = CategoryColors::clWindow;
    windows.push_back(
        std::make_unique<TfmCategory>(category, dm.Categories().Categories(), QStringList(), true));
    windows.push_back(std::make_unique<TfmReplaceDeletingCategory>(dm.Categories(), 999));
    windows.push_back(std::make_unique<TfmInitialSetup>(TfmInitialSetup::TCheckCategoryProc()));
    windows.push_back(std::make_unique<TfmSchedule>(dm.ScheduleTypes, dm.Categories()));
    windows.push_back(std::make_unique<TQuickEntryPanel>(dm));
    windows.push_back(std::make_unique<TAddRecurringPanel>());
    windows.push_back(std::make_unique<TfmTransaction>(dm));
    windows.push_back(
        std::make_unique<TfmTransactionView>(dm, -1, QDate(2024, 3, 1), QDate(2024, 3, 31)));
    windows.push_back(std::make_unique<TfmAbout>());
    windows.push_back(std::make_unique<THelpWindow>());
    // Names and addresses, not texts.
    const QStringList untranslatable{GetProductName(), HelpLinks::VendorWebSite(),
                                     HelpLinks::VendorWebSite() + QStringLiteral("team")};
    // The numbered language reaches the windows at all.
    QCOMPARE(windows.front()->windowTitle(), QStringLiteral("#12001#"));
    // Each window's leftover texts, once the product name and vendor addresses are removed, must
    // be empty; on failure the message gives the window's class name and its leftovers joined by "
    // | ".
    for (const auto &window : windows) {
        QStringList left = shownTexts(window.get());
        for (const QString &known : untranslatable)
            left.removeAll(known);
        QVERIFY2(left.isEmpty(),
                 qPrintable(window->metaObject()->className() + QStringLiteral(": ") +
                            left.join(QStringLiteral(" | "))));
    }
}

// The main window's menus, pages, tool bars, panels and placeholders.
void TestWindowTexts::mainWindow()
{
    // The main window is built on the fixture's data and lives to the end of the test; every menu,
    // tab and widget below is read from it.
    TfmMain window(fixture->dm.get());
    // The calendar names months and days in the locale's language, as the system does.
    const auto inCalendar = [](const QObject *o) {
        // Walks up through the parents, so any widget or menu nested anywhere inside a calendar
        // counts as part of that calendar.
        for (; o; o = o->parent())
            if (qobject_cast<const QCalendarWidget *>(o))
                return true;
        return false;
    };
    QStringList texts;
    // A std::function rather than a plain lambda, so the walker can call itself for submenus; each
    // submenu's title and items are collected by that nested call.
    std::function<void(QMenu *)> menu = [&](QMenu *m) {
        texts << m->title();
        for (QAction *a : m->actions()) {
            // The comparison with m keeps a menu that lists itself as a submenu from recursing
            // forever; separators carry no text and are skipped.
            if (a->menu() && a->menu() != m)
                menu(a->menu());
            else if (!a->isSeparator())
                texts << a->text();
        }
    };
    for (QAction *a : window.menuBar()->actions())
        if (a->menu())
            menu(a->menu());
    // Menus not parented to the menu bar are walked as well; a menu reached both here and from the
    // menu bar is simply read twice, which cannot change the result.
    for (QMenu *m : window.findChildren<QMenu *>())
        if (m->parent() != window.menuBar() && !inCalendar(m))
            menu(m);
    for (auto *tabs : window.findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    for (auto *label : window.findChildren<QLabel *>())
        texts << label->text();
    // The calendar's own buttons show month and year names from the locale, so they are left out
    // along with it.
    for (auto *button : window.findChildren<QAbstractButton *>())
        if (!inCalendar(button))
            texts << button->text();
    for (auto *edit : window.findChildren<QLineEdit *>())
        if (!edit->placeholderText().isEmpty())
            texts << edit->placeholderText();
    static const QRegularExpression numbered(QStringLiteral(R"(#\d+#)"));
    // Wider than the window test's filter: commas and parentheses count as data too, so an amount
    // such as "(1,234.50)" and the empty string are both dropped.
    static const QRegularExpression data(QStringLiteral(R"(^[\s.,\-:0-9()]*$)"));
    QStringList left;
    for (QString t : texts) {
        t.remove(QLatin1Char('&'));
        if (!t.contains(numbered) && !data.match(t).hasMatch())
            left << t;
    }
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(" | "))));
    // Tab 0 of pcMain must show the numbered text for its id, which shows that the language
    // reached the main window's pages as well as its menus.
    QCOMPARE(window.pcMain()->tabText(0), QStringLiteral("#29075#"));
}

QTEST_MAIN(TestWindowTexts)
#include "tst_window_texts.moc"
