#pragma once

#include <QString>

// Budget files protected by earlier builds (SQLCipher 3: neither a plain SQLite header nor the
// header of a sealed file). Such a file is converted once, when it is opened, by the `sqlcipher`
// program run as a child process (its library is never linked in): the program exports a copy,
// which is written anew as a sealed file in place of the original; the original is kept beside
// it as "<file>.sqlcipher".
namespace LegacyFile {

// Could the file be one (a whole number of pages, no header of ours or the engine's)?
bool IsCandidate(const QString &fileName);
// The converting program, or an empty text when it is not installed.
QString ConverterProgram();
// Converts the file with its password. Throws TDatabaseError: PasswordFailed for a wrong or
// missing password, and a message naming the package to install when the program is missing.
// The file is left as it was on every failure. Returns where the original is kept.
QString Convert(const QString &fileName, const QString &password);

} // namespace LegacyFile
