/*
 * Shared setup for the report tests. ReportBudget fills a BudgetFixture with six categories and
 * ten transactions around March 2024, then reloads the in-memory data so reports see them. Its
 * layout method builds a report of a given kind for March 2024 with default texts. PdfText,
 * HtmlText and RtfText turn exported files into plain text that tests can search for expected
 * strings.
 */
#pragma once

#include "budget_fixture.h"

#include "ledger/period_totals.h"
#include "reports/report_builder.h"
#include "reports/report_export.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

// A small budget of March 2024: income, expense and refund lines, a transaction without a
// category, one in February (year to date only) and one in April (outside the month). Names
// in Chinese, Arabic and with an emoji test the fonts.
struct ReportBudget
{
    static inline const QString Tokyo = QStringLiteral("東京旅行");
    static inline const QString Restaurant = QStringLiteral("مطعم");
    static inline const QString Cafe = QStringLiteral("Café ☕🎉");

    ReportBudget()
    {
        // layout takes QLocale() as the report locale, so this default fixes the number and month
        // texts whatever the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wages = addCategory(QStringLiteral("Wages"), ctIncomeCategory, QStringLiteral("Job"),
                            QStringLiteral("clWindow"));
        food = addCategory(QStringLiteral("Food"), ctExpenseCategory, QStringLiteral("Home"),
                           QStringLiteral("$000000FF")); // red
        rent = addCategory(QStringLiteral("Rent"), ctExpenseCategory, QStringLiteral("Home"),
                           QStringLiteral("$000000FF"));
        travel = addCategory(Tokyo, ctExpenseCategory, QStringLiteral("Travel"),
                             QStringLiteral("$00FF0000")); // blue
        restaurant = addCategory(Restaurant, ctExpenseCategory, QStringLiteral("Travel"),
                                 QStringLiteral("$00FF0000"));
        // No group and no colour, so the background stays clWindow.
        cafe = addCategory(Cafe, ctExpenseCategory, QString(), QString());
        // The ten inserts are committed together at Commit below.
        TSqlTransaction batch(f.dm->Connection());
        f.addTransaction(day(2024, 2, 10), ttExpense, 40, food, QStringLiteral("February food"));
        f.addTransaction(day(2024, 3, 1), ttIncome, 2500, wages, QStringLiteral("Salary March"));
        // The comma and double quotes have to survive each export's quoting, and HtmlText decodes
        // &quot; to compare them.
        f.addTransaction(day(2024, 3, 2), ttExpense, 1234.5, rent,
                         QStringLiteral("Rent, \"flat\" 3"));
        f.addTransaction(day(2024, 3, 5), ttExpense, 56.78, food, QStringLiteral("Groceries"));
        f.addTransaction(day(2024, 3, 6), ttRefund, 6.78, food, QStringLiteral("Bottle deposit"));
        f.addTransaction(day(2024, 3, 9), ttExpense, 310, travel, QStringLiteral("Train to Kyoto"));
        f.addTransaction(day(2024, 3, 12), ttExpense, 42.1, restaurant,
                         QStringLiteral("Dinner ") + Restaurant);
        f.addTransaction(day(2024, 3, 15), ttExpense, 3.2, cafe, QStringLiteral("=1+2"));
        // Category 0 is the transaction without a category. The note ends in TAILWORD so a test
        // can find its last wrapped line.
        f.addTransaction(day(2024, 3, 20), ttExpense, 9.99, 0,
                         QStringLiteral("A long note that runs over more than one line of the "
                                        "notes column so the line grows downwards to hold it "
                                        "all, ending with TAILWORD"));
        f.addTransaction(day(2024, 4, 1), ttExpense, 77, food, QStringLiteral("April food"));
        batch.Commit();
        // Loads categories, sets the month to March and refreshes transactions and totals, so a
        // report built afterwards sees the rows just written.
        f.dm->Categories().LoadCategories();
        f.dm->UpdateMonth(day(2024, 3, 1));
        f.dm->Transactions().RefreshTransactions(0);
        f.dm->Totals().RefreshCategories(-1);
    }

    // The background starts at clWindow and is replaced only when a colour string is given.
    // AddCategory's result is kept as the category's id.
    int addCategory(const QString &name, int kind, const QString &group, const QString &color)
    {
        TCategory c;
        c.FName = name;
        c.FCategoryType = kind;
        c.FGroupName = group;
        c.FBackColor = CategoryColors::clWindow;
        if (!color.isEmpty())
            CategoryColors::StringToColor(color, c.FBackColor);
        return f.dm->Categories().AddCategory(c, true);
    }

    std::unique_ptr<TReportLayout> layout(TReportKind kind)
    {
        TReportRequest request;
        request.kind = kind;
        request.locale = QLocale();
        // Both period texts name March 2024 in the default locale.
        request.period = ReportMonthText(day(2024, 3, 1), request.locale);
        request.period1 = request.period;
        return MakeReport(*f.dm, request, TReportTexts());
    }

    BudgetFixture f;
    int wages = 0, food = 0, rent = 0, travel = 0, restaurant = 0, cafe = 0;
};

// The text of a PDF as pdftotext reads it (layout kept); empty when the tool fails.
inline QString PdfText(const QString &pdf)
{
    // -layout keeps column placement, and "-" sends the text to standard output. A tool that fails
    // to start, runs over 60 seconds or exits non-zero gives an empty string.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of an HTML file without its tags, entities decoded.
inline QString HtmlText(const QByteArray &html)
{
    QString text = QString::fromUtf8(html);
    // The style block goes first so CSS is not taken for content. Tags then become a space so the
    // text of adjacent cells does not merge.
    text.remove(QRegularExpression(QStringLiteral("<style>.*</style>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // &amp; is decoded last, so "&amp;lt;" ends as "&lt;" and not "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The text of an RTF file: control words dropped, \uN escapes decoded, cells and rows as
// blanks and line breaks.
inline QString RtfText(const QByteArray &rtf)
{
    QString text;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        // Group braces and raw line breaks carry no text.
        if (c == '{' || c == '}' || c == '\n' || c == '\r')
            continue;
        if (c != '\\') {
            text += QLatin1Char(c);
            continue;
        }
        // An escaped backslash or brace stands for itself.
        if (i + 1 < rtf.size() && (rtf[i + 1] == '\\' || rtf[i + 1] == '{' || rtf[i + 1] == '}')) {
            text += QLatin1Char(rtf[++i]);
            continue;
        }
        // A control word is a run of letters, then an optional signed number, then one space that
        // belongs to it. Words other than u, cell, row, line, par and page, such as font sizes,
        // add nothing.
        qsizetype j = i + 1;
        while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
            ++k;
            while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k])))
                ++k;
        }
        const QByteArray number = rtf.mid(j, k - j);
        if (k < rtf.size() && rtf[k] == ' ')
            ++k;
        if (word == "u") {
            text += QChar(ushort(short(number.toInt())));
            if (k < rtf.size() && rtf[k] == '?')
                ++k;
        } else if (word == "cell") {
            text += QLatin1Char(' ');
        } else if (word == "row" || word == "line" || word == "par" || word == "page") {
            text += QLatin1Char('\n');
        }
        // k - 1 because the loop's ++i then lands on the first byte after the control word.
        i = k - 1;
    }
    return text;
}
