#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The update server's version file: lines of name=value. Besides the release's version and
// description it names the download's size, SHA-256 and address and the time the offer was
// issued, and carries an Ed25519 signature over all of them: an old offer served again is told
// by its date, a download from elsewhere by its address.
struct TVersionInfo
{
    QString Version;
    QString Description;
    qint64 Size = -1;     // bytes of the download, -1 when not given or not a number
    QByteArray Sha256;    // 32 raw bytes, empty when not given or malformed
    QDateTime Issued;     // "issued=YYYY-MM-DDTHH:MM:SSZ" (UTC); invalid when missing or other
    QString Url;          // "url=": the download's address
    QByteArray Signature; // 64 raw bytes, empty when not given or malformed
};

// The largest version file accepted; a longer answer is not a version file.
inline constexpr qint64 MaxVersionFileSize = 64 * 1024;

// Reads a version file. Names are compared without regard to case, the first line of a name
// counts, a missing name reads as empty. Nothing (not a version file) for binary data, text
// that is not UTF-8 or an answer longer than MaxVersionFileSize.
std::optional<TVersionInfo> ParseVersionFile(const QByteArray &data);

// The numbers of a version text "1.10.0.0"; nothing when it is empty or a part is not a
// plain number.
std::optional<QList<quint64>> ParseVersion(const QString &version);

// Compares two valid versions number by number, missing parts counting as 0: <0, 0 or >0.
int CompareVersions(const QList<quint64> &a, const QList<quint64> &b);

// The exact bytes the release signature covers.
QByteArray SignedReleaseMessage(const TVersionInfo &info);
// The one text form of an issue date: "2026-12-13T09:30:00Z".
QString IssuedText(const QDateTime &issued);
// Reads exactly that form; an invalid QDateTime for anything else.
QDateTime IssuedFromText(const QString &text);
