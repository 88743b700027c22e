// Every built-in language's texts fit their controls: no button, check box or radio button
// narrower than its text, no grid column narrower than its title, in the main window's pages and
// the dialogs people meet first; and no two commands of one menu or dialog share an accelerator.

#include "budget_fixture.h"
#include "i18n/form_self_translate.h"
#include "i18n/translator.h"
#include "import/form_csv_config.h"
#include "import/form_import_loading.h"
#include "ledger/form_bulk_delete.h"
#include "ledger/form_category.h"
#include "ledger/form_initial_setup.h"
#include "ledger/form_replace_deleting_category.h"
#include "recurring/form_approve_transactions.h"
#include "recurring/form_schedule.h"
#include "store/budget_file_list.h"
#include "store/form_backup_setup.h"
#include "store/form_budget_file_manager.h"
#include "store/form_db_password.h"
#include "store/form_welcome.h"
#include "ui/data_grid.h"
#include "ui/form_about.h"
#include "ui/form_transaction.h"
#include "ui/form_transaction_view.h"
#include "ui/help_window.h"
#include "ui/main.h"
#include "ui/main_pages.h"
#include "ui/search_box.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMultiMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Returns true when the object or any of its ancestors is a QCalendarWidget; the checks below use
// it to leave out the calendar's own inner buttons and labels.
bool inCalendar(const QObject *o)
{
    for (; o; o = o->parent())
        if (qobject_cast<const QCalendarWidget *>(o))
            return true;
    return false;
}

// What is cut in the shown part of the window, as "class name: text" lines.
QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    // Buttons that are hidden within the window, have no text, sit inside a calendar or are tool
    // buttons are not measured.
    for (auto *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty() || inCalendar(button) ||
            qobject_cast<QToolButton *>(button))
            continue;
        // A push button's hint has a minimum width of the style's; its text is what counts.
        QString text = button->text();
        // Ampersands mark accelerators and take no width when drawn, so they are dropped before
        // the text is measured.
        text.remove(QLatin1Char('&'));
        // A push button needs its text's advance plus 8 pixels; other buttons need their full size
        // hint. For example, a text 60 pixels wide gives 68, so a 66-pixel button is reported as
        // "QPushButton 66 < 68: &Save".
        const int needed = qobject_cast<QPushButton *>(button)
                               ? button->fontMetrics().horizontalAdvance(text) + 8
                               : button->sizeHint().width();
        if (button->width() < needed)
            cut << QStringLiteral("%1 %2 < %3: %4")
                       .arg(button->metaObject()->className())
                       .arg(button->width())
                       .arg(needed)
                       .arg(button->text());
    }
    // Word-wrapped labels are skipped because they reflow to their width instead of being cut.
    for (auto *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->wordWrap() ||
            inCalendar(label))
            continue;
        if (label->width() < label->sizeHint().width())
            cut << QStringLiteral("QLabel %1 < %2: %3")
                       .arg(label->width())
                       .arg(label->sizeHint().width())
                       .arg(label->text());
    }
    // Grids without a model are skipped, since they have no column titles to compare.
    for (auto *grid : window->findChildren<TDataGrid *>()) {
        if (!grid->isVisibleTo(window) || !grid->model())
            continue;
        const QHeaderView *titles = grid->horizontalHeader();
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
            // The title's advance is compared with no padding, so a 50-pixel column whose title
            // measures 54 pixels is reported as "name column 2: title".
            if (titles->sectionSize(column) < titles->fontMetrics().horizontalAdvance(title))
                cut << QStringLiteral("%1 column %2: %3")
                           .arg(grid->objectName())
                           .arg(column)
                           .arg(title);
        }
    }
    return cut;
}

// The accelerator letter of a text, folded; null when it has none.
QChar acceleratorOf(const QString &text)
{
    // The loop stops one short of the end because a trailing '&' has no letter after it.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // "&&" stands for a literal ampersand, so both characters are stepped over. In "Save &&
        // &Quit" the first pair is skipped and 'q' is returned.
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Case folding makes "&File" and "&fax" count as the same accelerator.
        return text.at(i + 1).toCaseFolded();
    }
    return {};
}

// Texts sharing one accelerator letter, as "letter: text | text" lines.
QStringList clashes(const QList<QString> &texts)
{
    // The multimap groups texts by letter. uniqueKeys returns the keys sorted, so the lines come
    // out in the same order on every run.
    QMultiMap<QChar, QString> byLetter;
    for (const QString &t : texts)
        if (const QChar c = acceleratorOf(t); !c.isNull())
            byLetter.insert(c, t);
    QStringList result;
    for (const QChar c : byLetter.uniqueKeys())
        if (byLetter.count(c) > 1)
            result << QString(c) + QStringLiteral(": ") +
                          QStringList(byLetter.values(c)).join(QStringLiteral(" | "));
    return result;
}

// Accelerators of one window that two controls share: its buttons and the labels that lead to a
// field.
QStringList windowClashes(QWidget *window)
{
    // Buttons whose window() is some other window are left out, so each window is checked only
    // against its own controls.
    QList<QString> texts;
    for (auto *button : window->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(window) && button->window() == window && !inCalendar(button))
            texts << button->text();
    // Only labels with a buddy are counted, because only their accelerators move focus to a field.
    for (auto *label : window->findChildren<QLabel *>())
        if (label->isVisibleTo(window) && label->buddy())
            texts << label->text();
    return clashes(texts);
}

// The same for a menu bar and each of its menus.
QStringList menuClashes(QMenuBar *bar)
{
    QStringList result;
    QList<QString> titles;
    // The lambda is held in a std::function so that it can call itself for submenus. Each menu's
    // items are checked only against each other, never against items of a parent or sibling menu.
    std::function<void(QMenu *)> menu = [&](QMenu *m) {
        QList<QString> items;
        for (QAction *a : m->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            items << a->text();
            // The guard stops a menu that lists itself as its own submenu from recursing without
            // end.
            if (a->menu() && a->menu() != m)
                menu(a->menu());
        }
        for (const QString &c : clashes(items))
            result << m->title() + QStringLiteral(" menu ") + c;
    };
    // The bar's top-level titles form one more group, checked apart from the items inside the
    // menus.
    for (QAction *a : bar->actions()) {
        titles << a->text();
        if (a->menu())
            menu(a->menu());
    }
    for (const QString &c : clashes(titles))
        result << QStringLiteral("menu bar ") + c;
    return result;
}

} // namespace

// Runs the fit checks once for each built-in language, all against one shared budget fixture.
class TestLanguagesFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textsFit_data();
    void textsFit();
    void searchPlaceholderStaysUprightInScriptsWithoutItalics();

private:
    // Created once in initTestCase and shared by every data row, then destroyed in
    // cleanupTestCase.
    std::unique_ptr<BudgetFixture> f;
    // Path of the CSV file written in initTestCase, which the CSV configuration dialog opens.
    QString m_csv;
};

void TestLanguagesFit::initTestCase()
{
    f = std::make_unique<BudgetFixture>();
    Translator().Translate(f->dm.get());
    // One expense category, one transaction and one schedule give the grids and dialogs rows to
    // show.
    const int food = f->addCategory(QStringLiteral("Groceries"), ctExpenseCategory);
    f->addTransaction(day(2024, 3, 5), ttExpense, 12.5, food, QStringLiteral("Market"));
    f->addSchedule(day(2024, 3, 20), 0, 7, 0, 40, food);
    // Schedule types are loaded here, once, before textsFit passes dm->ScheduleTypes to the
    // schedule and approval dialogs.
    f->dm->LoadScheduleTypes();
    m_csv = f->home.file(QStringLiteral("statement.csv"));
    QFile csv(m_csv);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // A header line and one row are written. The file is closed when csv goes out of scope at the
    // end of the function.
    csv.write("Date,Amount,Description\n2024-01-02,-4.50,Coffee\n");
}

void TestLanguagesFit::cleanupTestCase()
{
    // The language is set back to no translation before the fixture is released.
    Translator().SetLanguage(NoTranslationCode);
    f.reset();
}

void TestLanguagesFit::textsFit_data()
{
    QTest::addColumn<QString>("code");
    // Each row is named by its language code, so a failure shows which language broke.
    for (const QString &code : BuiltInLanguageCodes())
        QTest::newRow(qPrintable(code)) << code;
}

void TestLanguagesFit::textsFit()
{
    QFETCH(QString, code);
    Translator().SetLanguage(code);
    // Categories are reloaded after each language switch, before any window reads them.
    f->dm->Categories().LoadCategories();
    QStringList cut;
    {
        TfmMain window(f->dm.get());
        window.ActiveFirstTime = false;
        // A fixed size makes the fit results the same on every screen.
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        cut << menuClashes(window.menuBar());
        for (int page = 0; page < window.pcMain()->count(); ++page) {
            window.pcMain()->setCurrentIndex(page);
            // Pending events are processed so that the new page is laid out before it is measured.
            QCoreApplication::processEvents();
            for (const QString &c : cutTexts(&window))
                if (!cut.contains(c))
                    cut << QStringLiteral("main window page %1: ").arg(page) + c;
        }
    }
    // The dialogs are owned by the vector and destroyed together at the end of the test.
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<TfmTransaction>(*f->dm));
    dialogs.push_back(std::make_unique<TfmSchedule>(f->dm->ScheduleTypes, f->dm->Categories()));
    TCategory category;
    category.FCategoryType = ctExpenseCategory;
    category.FBackColor = CategoryColors::clWindow;
    dialogs.push_back(std::make_unique<TfmCategory>(category, f->dm->Categories().Categories(),
                                                    QStringList(), true));
    dialogs.push_back(
        std::make_unique<TfmBudgetFileManager>(*f->dm, f->dm->BudgetFileStore(), nullptr));
    dialogs.push_back(std::make_unique<TfmBackupSetup>());
    dialogs.push_back(
        std::make_unique<TfmApproveTransactions>(f->dm->Schedules(), f->dm->ScheduleTypes));
    dialogs.push_back(std::make_unique<TfmBulkDelete>());
    dialogs.push_back(std::make_unique<TfmDBPassword>());
    dialogs.push_back(std::make_unique<TfmSetDBPassword>());
    TBudgetFileList files(nullptr);
    TBudgetFile entry;
    dialogs.push_back(
        std::make_unique<TfmWelcome>(files, entry, TfmWelcome::wkAdd, f->home.path()));
    dialogs.push_back(std::make_unique<TfmCSVConfig>(m_csv));
    dialogs.push_back(std::make_unique<TfmImportLoading>());
    dialogs.push_back(std::make_unique<TfmReplaceDeletingCategory>(f->dm->Categories(), 999));
    dialogs.push_back(std::make_unique<TfmInitialSetup>(TfmInitialSetup::TCheckCategoryProc()));
    dialogs.push_back(
        std::make_unique<TfmTransactionView>(*f->dm, -1, QDate(2024, 3, 1), QDate(2024, 3, 31)));
    dialogs.push_back(std::make_unique<TfmAbout>());
    dialogs.push_back(std::make_unique<THelpWindow>());
    dialogs.push_back(std::make_unique<TfmSelfTranslate>());
    // Each dialog is shown, measured and hidden in turn, and each line it yields is prefixed with
    // its class name.
    for (const auto &dialog : dialogs) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        for (const QString &c : cutTexts(dialog.get()) + windowClashes(dialog.get()))
            cut << QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(": ") +
                       c;
        dialog->hide();
    }
    // Every problem is gathered into one message, so a single run lists all the cut texts and
    // clashes for a language.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestLanguagesFit::searchPlaceholderStaysUprightInScriptsWithoutItalics()
{
    // Each language code is paired with whether the search placeholder is expected to be italic:
    // true for de-de and ru, false for ar-sy, he-il and zh-cn.
    for (const auto &[code, italic] : {std::pair{"de-de", true},
                                       {"ru", true},
                                       {"ar-sy", false},
                                       {"he-il", false},
                                       {"zh-cn", false}}) {
        Translator().SetLanguage(QString::fromLatin1(code));
        TfmMain window(f->dm.get());
        window.ActiveFirstTime = false;
        // The window is never shown; only the search box's placeholder text and font are checked.
        const TSearchBox *box = window.PageTransactions()->edSearchTransactions;
        QVERIFY2(!box->placeholderText().isEmpty(), code);
        QVERIFY2(box->font().italic() == italic, code);
    }
}

QTEST_MAIN(TestLanguagesFit)
#include "tst_languages_fit.moc"
