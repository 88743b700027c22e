#pragma once

#include "reports/report_layout.h"

#include <functional>

class QIODevice;

enum class TReportFileFormat
{
    Pdf,
    Html,
    Rtf
};

// The format named by the file's extension (.pdf, .htm/.html, .rtf); nullopt for any other.
std::optional<TReportFileFormat> ReportFileFormatOf(const QString &fileName);

// Writes the report into the file, a page at a time. The file is written beside the target and
// renamed over it only when complete, so a failure never leaves half a file under the name.
// Throws TReportError with a message for the user when the file cannot be written. `progress`
// (page, count) may stop the export by returning false; the target is then left as it was and
// the result is false.
bool ExportReport(TReportLayout &layout, const QString &fileName, TReportFileFormat format,
                  const std::function<bool(int page, int count)> &progress = {});

// The writers: true when every page was written (false when `progress` stopped them).
bool WriteReportPdf(TReportLayout &layout, QIODevice &out,
                    const std::function<bool(int, int)> &progress = {});
bool WriteReportHtml(TReportLayout &layout, QIODevice &out,
                     const std::function<bool(int, int)> &progress = {});
bool WriteReportRtf(TReportLayout &layout, QIODevice &out,
                    const std::function<bool(int, int)> &progress = {});
