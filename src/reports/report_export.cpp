/*
 * Writes a laid-out report to a file as PDF, HTML or RTF, with the format chosen from the file's
 * extension. ExportReport opens a QSaveFile and hands it as a QIODevice to the format's writer. On
 * success it flushes, commits and then syncs the folder. When a writer throws or the progress
 * callback stops it, the temporary file is discarded, and the target keeps its old contents.
 * WriteReportPdf sets up a margin-free PDF page of the template's size and leaves the drawing of
 * every page to PaintReport.
 */
#include "reports/report_export.h"

#include "reports/report_painter.h"
#include "shell/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// After the rename, the folder entry itself must reach the disk for the new name to survive a
// crash. If the folder cannot be opened, the sync is silently skipped, since the file is already
// committed.
void syncFolder(const QString &fileName)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::optional<TReportFileFormat> ReportFileFormatOf(const QString &fileName)
{
    // The suffix is compared in lower case, so "Report.PDF" gives Pdf. A name without a suffix
    // gives nullopt.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return TReportFileFormat::Pdf;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return TReportFileFormat::Html;
    if (suffix == QLatin1String("rtf"))
        return TReportFileFormat::Rtf;
    return std::nullopt;
}

bool WriteReportPdf(TReportLayout &layout, QIODevice &out,
                    const std::function<bool(int, int)> &progress)
{
    QPdfWriter writer(&out);
    // The same title rule as the HTML writer applies: the context's description when set, else the
    // template title.
    writer.setTitle(layout.Context().description.isEmpty() ? layout.Title()
                                                           : layout.Context().description);
    writer.setCreator(GetProductName());
    writer.setResolution(1200);
    // The margins are zero because the template's margins are already part of the layout's
    // positions.
    writer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(layout.Template().pageWidthMm, layout.Template().pageHeightMm),
                              QPageSize::Millimeter),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw TReportError(QStringLiteral("The PDF file cannot be started."));
    const bool completed = PaintReport(layout, writer, painter, progress);
    // end() is called even after a cancel, so the painter is closed. ExportReport then throws the
    // unfinished file away.
    painter.end();
    return completed;
}

bool ExportReport(TReportLayout &layout, const QString &fileName, TReportFileFormat format,
                  const std::function<bool(int page, int count)> &progress)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw TReportError(QStringLiteral("The file %1 cannot be written: %2")
                               .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    bool completed = false;
    // Any exception from a writer discards the temporary file and is rethrown unchanged.
    try {
        switch (format) {
        case TReportFileFormat::Pdf:
            completed = WriteReportPdf(layout, file, progress);
            break;
        case TReportFileFormat::Html:
            completed = WriteReportHtml(layout, file, progress);
            break;
        case TReportFileFormat::Rtf:
            completed = WriteReportRtf(layout, file, progress);
            break;
        }
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // Cancelled: the temporary file is dropped, the target is untouched and the result is false.
    if (!completed) {
        file.cancelWriting();
        return false;
    }
    // commit() syncs and renames, but does not notice a failure of its own final flush: the
    // buffer is flushed and checked first.
    if (!file.flush() || file.error() != QFileDevice::NoError || !file.commit()) {
        // The reason is read before cancelWriting, which could replace the error string.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw TReportError(QStringLiteral("The file %1 cannot be written: %2")
                               .arg(QDir::toNativeSeparators(fileName), reason));
    }
    syncFolder(fileName);
    return true;
}
