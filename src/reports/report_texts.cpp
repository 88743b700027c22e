/*
 * Holds the report's interface texts by id, starting from English in the constructor. ForLanguage
 * replaces the 29xxx ids through the translator's TfmMain section, whose entries arrive through
 * Translate, and takes the 30xxx ids from the data module. Variable maps the names used in
 * templates to these ids, plus three titles built from several texts.
 */
#include "reports/report_texts.h"

#include "data/data_module.h"

TReportTexts::TReportTexts()
{
    m_texts = {
        {idTransactions, QStringLiteral("Transactions")},
        {idYearToDate, QStringLiteral("Year To Date")},
        {idSearchFor, QStringLiteral("search for")},
        {idLast12Months, QStringLiteral("Last 12 Months")},
        {idTitleColor, QStringLiteral("Monthly Summary - Categories grouped by Color")},
        {idTitleCategories, QStringLiteral("Monthly Summary - Categories")},
        {idMonthlySummary, QStringLiteral("Monthly Summary")},
        {idType, QStringLiteral("Type")},
        {idFiles, QStringLiteral("%s Files")},
        {idTotal, QStringLiteral("Total")},
        {idPage, QStringLiteral("Page")},
        {idOf, QStringLiteral("of")},
        {idTotalByGroup, QStringLiteral("Total by group")},
        {idTotalByType, QStringLiteral("Total by type")},
        {idGrandTotal, QStringLiteral("Grand total")},
        {idGroup, QStringLiteral("Group")},
        {idCount, QStringLiteral("Count")},
        {idDate, QStringLiteral("Date")},
        {idCategory, QStringLiteral("Category")},
        {idNotes, QStringLiteral("Notes")},
        {idIn, QStringLiteral("In")},
        {idOut, QStringLiteral("Out")},
        {idYtdIn, QStringLiteral("YTD In")},
        {idYtdNet, QStringLiteral("YTD Net")},
        {idYtdOut, QStringLiteral("YTD Out")},
    };
}

TReportTexts TReportTexts::ForLanguage(Tdm &dm)
{
    TReportTexts texts;
    TQuillonTranslator &translator = Translator();
    // Registered only while the section is applied: the texts are read once per report.
    translator.Translate(&texts);
    translator.RemoveForm(&texts);
    // Translate leaves the 30xxx ids alone, so each is still English here and goes to dm.Text as
    // the second argument.
    for (const quint16 id : {idDate, idCategory, idNotes, idIn, idOut, idYtdIn, idYtdNet, idYtdOut})
        texts.m_texts[id] = dm.Text(id, texts.m_texts.value(id));
    return texts;
}

void TReportTexts::Translate(quint16 iKey, const QString &value)
{
    // Only the report's own ids; 30xxx come from the data module's section.
    if (iKey < 30000 && m_texts.contains(iKey))
        m_texts[iKey] = value;
}

QString TReportTexts::Variable(const QString &name) const
{
    // Names match exactly, case included, and some differ from their texts, such as DateH for
    // idDate and PageN for idPage.
    static const QHash<QString, quint16> variables{
        {QStringLiteral("Transactions"), idTransactions},
        {QStringLiteral("Monthly Summary"), idMonthlySummary},
        {QStringLiteral("DateH"), idDate},
        {QStringLiteral("Category"), idCategory},
        {QStringLiteral("Notes"), idNotes},
        {QStringLiteral("In"), idIn},
        {QStringLiteral("Out"), idOut},
        {QStringLiteral("CountN"), idCount},
        {QStringLiteral("Group"), idGroup},
        {QStringLiteral("YTD In"), idYtdIn},
        {QStringLiteral("YTD Out"), idYtdOut},
        {QStringLiteral("YTD Net"), idYtdNet},
        {QStringLiteral("Total"), idTotal},
        {QStringLiteral("Total by group"), idTotalByGroup},
        {QStringLiteral("Total by type"), idTotalByType},
        {QStringLiteral("Grand Total"), idGrandTotal},
        {QStringLiteral("PageN"), idPage},
        {QStringLiteral("of"), idOf},
    };
    // Composite titles: in English this gives "Monthly Summary - Categories ( Year To Date)", with
    // the space before the parenthesised text kept as written.
    if (name == QLatin1String("ReportTitleCategoriesYTD"))
        return QStringLiteral("%1 ( %2)").arg(Text(idTitleCategories), Text(idYearToDate));
    if (name == QLatin1String("ReportTitleCategoriesLast12"))
        return QStringLiteral("%1 ( %2)").arg(Text(idTitleCategories), Text(idLast12Months));
    if (name == QLatin1String("ReportTitleCategoriesColor"))
        return Text(idTitleColor);
    const auto it = variables.constFind(name);
    // A name outside the table gives a null QString; a known id always has an entry, so it gives
    // its text, which may be empty.
    return it == variables.constEnd() ? QString() : Text(it.value());
}
