#pragma once

#include <QString>

// Writes a checked budget file with `transactions` transactions spread evenly over the 20 years
// 2005-2024 (entered in date order), 60 categories (15 income, 45 expense, in 8 groups) and 30
// recurring transactions due around 2014. Amounts and categories come from a fixed seed, so the
// same arguments give the same file. The file's month totals are built.
// With `months` given, the transactions are spread over that many months from January 2005
// instead (1: all in one month).
void GenerateBudgetFile(const QString &fileName, int transactions, int months = 0);

// A generated file of that size in a temporary folder kept for the whole run; made once per
// prefix and size. With PENRICOT_BENCH_CACHE naming a folder, the files are kept there and
// reused by later runs.
QString CachedBudgetFile(const QString &prefix, int transactions, int months = 0);

// The generated period: first and last year.
constexpr int GeneratedFirstYear = 2005;
constexpr int GeneratedLastYear = 2024;
