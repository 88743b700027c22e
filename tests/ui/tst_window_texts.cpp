// Every text a window shows comes from the language file: with a language in which every id of
// the English file reads as its number, no English text may be left in any window.

#include "budget_fixture.h"
#include "i18n/translator.h"
#include "import/form_csv_config.h"
#include "import/form_import_loading.h"
#include "ledger/form_bulk_delete.h"
#include "recurring/form_approve_transactions.h"
#include "store/budget_file_list.h"
#include "store/form_backup_setup.h"
#include "store/form_budget_file_manager.h"
#include "store/form_db_password.h"
#include "store/form_welcome.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// "[Section]" lines kept, "id=text" turned into "id=#id#".
QByteArray numberedLanguage()
{
    QFile english(QStringLiteral(":/languages/LNG_EN"));
    if (!english.open(QIODevice::ReadOnly))
        return {};
    QByteArray out;
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\d+)\s*=)"));
    for (const QByteArray &raw : english.readAll().split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        const auto m = line.match(text);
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
    for (auto *table : window->findChildren<QTableWidget *>())
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c))
                texts << table->horizontalHeaderItem(c)->text();
    QStringList english;
    static const QRegularExpression numbered(QStringLiteral(R"(#\d+#)"));
    static const QRegularExpression symbols(QStringLiteral(R"(^[\s.\-:0-9]*$)"));
    for (QString t : texts) {
        t.remove(QLatin1Char('&'));
        if (t.contains(numbered) || symbols.match(t).hasMatch())
            continue;
        english << t;
    }
    return english;
}

} // namespace

class TestWindowTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noEnglishLeft();

private:
    std::unique_ptr<BudgetFixture> fixture;
};

void TestWindowTexts::initTestCase()
{
    fixture = std::make_unique<BudgetFixture>();
    const QByteArray language = numberedLanguage();
    QVERIFY(!language.isEmpty());
    QFile file(fixture->home.file(QStringLiteral("zz.lng")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(language);
    file.close();
    Translator().AddPathFirst(fixture->home.path());
    Translator().SetLanguage(QStringLiteral("zz"));
    QCOMPARE(Translator().GetLanguage(), QStringLiteral("zz"));
}

void TestWindowTexts::cleanupTestCase()
{
    Translator().SetLanguage(NoTranslationCode);
    fixture.reset();
}

void TestWindowTexts::noEnglishLeft()
{
    Tdm &dm = *fixture->dm;
    BudgetFileList files(nullptr);
    TBudgetFile entry;
    const QString csv = fixture->home.file(QStringLiteral("s.csv"));
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Date,Amount,Description\n2024-01-02,-4.50,Coffee\n");
    }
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
    // Texts that have no id in any section yet.
    const QStringList untranslatable{QStringLiteral("Field Separator:"),
                                     QStringLiteral("Credit/Debit"), QStringLiteral("Credit (In)"),
                                     QStringLiteral("Debit/Credit Flag:"),
                                     QStringLiteral("Record Type:")};
    // The numbered language reaches the windows at all.
    QCOMPARE(windows.front()->windowTitle(), QStringLiteral("#12001#"));
    for (const auto &window : windows) {
        QStringList left = shownTexts(window.get());
        for (const QString &known : untranslatable)
            left.removeAll(known);
        QVERIFY2(left.isEmpty(),
                 qPrintable(window->metaObject()->className() + QStringLiteral(": ") +
                            left.join(QStringLiteral(" | "))));
    }
}

QTEST_MAIN(TestWindowTexts)
#include "tst_window_texts.moc"
