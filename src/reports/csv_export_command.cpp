/*
 * Runs the CSV export command: one save dialog offers the two tables as file types and suggests a
 * name from the table and the period's month, then the matching export writes the file. Export
 * errors and database errors are shown in a message box, and the wait cursor is restored on every
 * path out.
 */
#include "reports/csv_export_command.h"

#include "data/data_module.h"
#include "reports/csv_export.h"
#include "reports/report_texts.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/sql_engine.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

bool ExportToCSV(Tdm &dm, QWidget *parent, bool categoriesFirst)
{
    if (!dm.CheckConnection())
        return false;
    const TReportTexts texts = TReportTexts::ForLanguage(dm);
    // The month of the period start, e.g. "2024-03", goes into the suggested file name.
    const QString month = DateFromDouble(dm.FromDate).toString(QStringLiteral("yyyy-MM"));
    const QString transactionsName = texts.Text(TReportTexts::idTransactions);
    const QString categoriesName = texts.Text(TReportTexts::idTitleCategories);
    // The "%s" in the localized file-type text is replaced by "CSV".
    const QString csvFiles = QString(texts.Text(TReportTexts::idFiles))
                                 .replace(QStringLiteral("%s"), QStringLiteral("CSV"));
    const QString transactionsFilter =
        QStringLiteral("%1 - %2 (*.csv)").arg(transactionsName, csvFiles);
    const QString categoriesFilter =
        QStringLiteral("%1 - %2 (*.csv)").arg(categoriesName, csvFiles);

    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("csvExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters(categoriesFirst ? QStringList{categoriesFilter, transactionsFilter}
                                          : QStringList{transactionsFilter, categoriesFilter});
    dialog.setDirectory(GetDocumentsFolder());
    // Switching the file type replaces the suggested name, including any name already typed.
    auto suggest = [&](const QString &filter) {
        const QString table = filter == categoriesFilter ? categoriesName : transactionsName;
        dialog.selectFile(QStringLiteral("%1 %2.csv").arg(table, month));
    };
    suggest(dialog.nameFilters().constFirst());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suggest);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString fileName = dialog.selectedFiles().constFirst();
    // The table written is chosen by the selected file type, not by the file's extension.
    const bool categories = dialog.selectedNameFilter() == categoriesFilter;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (categories)
            ExportCategoriesSummaryToFile(dm, fileName, dm.FromDate);
        else
            ExportTransactionsToFile(dm, fileName);
    } catch (const TReportError &e) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(e.message(), Mb::IconError);
        return false;
    } catch (const TDatabaseError &e) {
        QApplication::restoreOverrideCursor();
        ShowMessageBox(e.message(), Mb::IconError);
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}
