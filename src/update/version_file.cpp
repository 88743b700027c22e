/*
 * Parses the update server's name=value version file into a TVersionInfo, and rejects input that
 * is too long, holds a NUL byte or is not valid UTF-8. It also builds the exact byte message that
 * the release signature covers. Issue dates are read through IssuedFromText and written through
 * IssuedText, so a date that parses is written back in the same text form. ParseVersion turns a
 * dotted version into a list of numbers, and CompareVersions orders two such lists.
 */
#include "update/version_file.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

std::optional<TVersionInfo> ParseVersionFile(const QByteArray &data)
{
    // A NUL byte marks binary data, which is turned away before any decoding is tried.
    if (data.size() > MaxVersionFileSize || data.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    // An invalid UTF-8 sequence makes the decoder set its error flag, and the whole file is then
    // refused instead of being read with replacement characters.
    if (decoder.hasError())
        return std::nullopt;

    TVersionInfo info;
    bool seenVersion = false, seenDescription = false, seenSize = false, seenSha = false,
         seenSignature = false, seenIssued = false, seenUrl = false;
    // takeFirst is true only on the first call for a given flag. A repeated name therefore matches
    // no branch and is ignored, so the first line of each name wins.
    const auto takeFirst = [](bool &seen) {
        const bool first = !seen;
        seen = true;
        return first;
    };
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // An index of -1 means there is no '='. An index of 0 means the name is empty. Both kinds
        // of line are skipped.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("version") && takeFirst(seenVersion)) {
            info.Version = value;
        } else if (name == QLatin1String("description") && takeFirst(seenDescription)) {
            info.Description = value;
        } else if (name == QLatin1String("size") && takeFirst(seenSize)) {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            // The round trip through QString::number accepts only the plain form of a number. For
            // example, "007" converts to 7, but "7" != "007", so Size becomes -1.
            info.Size = ok && size >= 0 && value == QString::number(size) ? size : -1;
        } else if (name == QLatin1String("sha256") && takeFirst(seenSha)) {
            // Characters outside Latin-1 become '?' and fail the hex test. Only exactly 64 hex
            // digits pass, and they give 32 raw bytes.
            const QByteArray hex = value.toLatin1().toLower();
            const bool isHex = hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) {
                                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                               });
            info.Sha256 = isHex ? QByteArray::fromHex(hex) : QByteArray();
        } else if (name == QLatin1String("issued") && takeFirst(seenIssued)) {
            info.Issued = IssuedFromText(value);
        } else if (name == QLatin1String("url") && takeFirst(seenUrl)) {
            info.Url = value;
        } else if (name == QLatin1String("signature") && takeFirst(seenSignature)) {
            // With AbortOnBase64DecodingErrors, any character outside the alphabet makes the
            // result false. A valid 64-byte signature is 88 Base64 characters long.
            const auto decoded = QByteArray::fromBase64Encoding(
                value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            info.Signature =
                decoded && decoded.decoded.size() == 64 ? decoded.decoded : QByteArray();
        }
    }
    return info;
}

std::optional<QList<quint64>> ParseVersion(const QString &version)
{
    if (version.isEmpty())
        return std::nullopt;
    QList<quint64> parts;
    // split keeps empty parts, so "1..2" or "1." is refused at the empty part.
    for (const QString &part : version.split(QLatin1Char('.'))) {
        // Nine digits keep every part far from overflow; no release number needs more.
        if (part.isEmpty() || part.size() > 9 ||
            !std::all_of(part.begin(), part.end(),
                         [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            return std::nullopt;
        parts << part.toULongLong();
    }
    return parts;
}

int CompareVersions(const QList<quint64> &a, const QList<quint64> &b)
{
    // The shorter list is padded with zeros. "1.2" and "1.2.0" compare equal, and "1.10" is
    // greater than "1.9" because 10 > 9.
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 x = i < a.size() ? a.at(i) : 0;
        const quint64 y = i < b.size() ? b.at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QByteArray SignedReleaseMessage(const TVersionInfo &info)
{
    // The labels, their order and the newlines are exactly the signed bytes. Any change to them
    // stops old signatures from matching. A missing size is written as "-1", and a missing hash or
    // date is written as an empty value.
    return "penricot-release\nversion=" + info.Version.toUtf8() +
           "\nsize=" + QByteArray::number(info.Size) + "\nsha256=" + info.Sha256.toHex() +
           "\nissued=" + IssuedText(info.Issued).toUtf8() + "\nurl=" + info.Url.toUtf8() +
           "\ndescription=" + info.Description.toUtf8() + "\n";
}

QString IssuedText(const QDateTime &issued)
{
    // The time is converted to UTC first, so the same instant always gives the same text whatever
    // its time zone.
    return issued.isValid() ? issued.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
                            : QString();
}

QDateTime IssuedFromText(const QString &text)
{
    // The pattern checks only the shape of the text. QDate and QTime below turn away impossible
    // values such as month 13 or hour 25.
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    if (!form.match(text).hasMatch())
        return {};
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    // The text always ends in Z, so the date and time are taken as UTC.
    return QDateTime(date, time, Qt::UTC);
}
