#pragma once

#include <QString>

// Keys of the settings file; a path without a backslash is a key of section "DM".
namespace Ini {
inline const QString Launches = QStringLiteral("launches");
inline const QString Language = QStringLiteral("language");
inline const QString DefaultBudgetFile = QStringLiteral("DB");
inline const QString BudgetFilesList = QStringLiteral("DBFiles");
inline const QString BudgetFileSection = QStringLiteral("BudgetFile");
inline const QString LastTransactionSuffix = QStringLiteral("_LastTransaction");
inline const QString BackupLocation = QStringLiteral("Backup\\Location");
inline const QString BackupSuffix = QStringLiteral("Backup\\Suffix");
inline const QString BackupHistories = QStringLiteral("Backup\\Histories");
inline const QString BackupHistoryList = QStringLiteral("Backup\\HistoryList\\");
inline const QString Maximized = QStringLiteral("Maximized");
inline const QString Netbook = QStringLiteral("Netbook");
inline const QString MainWindowSection = QStringLiteral("fmMain");
inline const QString SortSuffix = QStringLiteral("_sort");
inline const QString ImportDateFormat = QStringLiteral("Import/QIFDateFormat");
inline const QString LastUpdate = QStringLiteral("lastupdate");
inline const QString CheckUpdates = QStringLiteral("checkupdates");
// How many changes a budget file keeps in its history.
inline const QString HistoryKeep = QStringLiteral("History\\Keep");
inline const QString CheckUpdatesQuietly = QStringLiteral("checkupdatesquietly");
} // namespace Ini
