#pragma once

#include "import/utils_csv.h"

#include <QString>

class TSettingsStore;

// Column mappings remembered by CSV layout: the mapping the user chose for a file is offered again
// for the next file with the same header line. Kept in the settings under "Import\CSVLayouts", the
// most recent first, at most CSVLayoutLimit of them.
constexpr int CSVLayoutLimit = 40;

// The layout's key: a hash of the column names, trimmed, in lower case and with single blanks.
// Empty for a table without a header row (its columns say nothing about the layout).
QString CSVLayoutKey(const TCSVTable &table);

// The mapping text (CSVMapSpecText) remembered for `key`, or an empty text.
QString FindCSVLayout(const TSettingsStore *settings, const QString &key);
// Remembers `spec` for `key` as the most recent layout; the oldest beyond the limit go.
void RememberCSVLayout(TSettingsStore *settings, const QString &key, const QString &spec);

// The remembered mapping of the file's layout applied to its table (opened again with the
// remembered separator when that differs). False when none is remembered or it no longer fits;
// `table` is then the one opened with the separator found in the text.
bool ApplyRememberedCSVLayout(const TSettingsStore *settings, const QString &fileName,
                              std::shared_ptr<TCSVTable> &table, TCSVConfig &config,
                              QString *layoutKey = nullptr);
