#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The update server's version file: lines of name=value. Besides the release's version and
// description it names the download's size and SHA-256 and carries an Ed25519 signature over
// those four values.
struct TVersionInfo
{
    QString Version;
    QString Description;
    qint64 Size = -1;     // bytes of the download, -1 when not given or not a number
    QByteArray Sha256;    // 32 raw bytes, empty when not given or malformed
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
