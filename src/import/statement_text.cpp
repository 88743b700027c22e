#include "import/statement_text.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <uchardet.h>

#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Windows-1252 characters at 0x80..0x9F (0 where the code page leaves the byte undefined; such a
// byte is kept as the Latin-1 control character).
constexpr char16_t cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0x9F && cp1252High[b - 0x80] != 0)
            *out++ = QChar(cp1252High[b - 0x80]);
        else
            *out++ = QChar(b);
    }
    return text;
}

// Valid UTF-8 (no overlongs, no surrogates, nothing past U+10FFFF); `multiByte` tells whether a
// sequence of two or more bytes occurred.
bool isValidUtf8(QByteArrayView bytes, bool &multiByte)
{
    multiByte = false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned int code = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        } else {
            return false;
        }
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        multiByte = true;
        i += length;
    }
    return true;
}

enum class Declared
{
    None,
    Utf8,
    SingleByte,
    Utf16
};

Declared declaredEncoding(QByteArrayView bytes)
{
    // Declarations stand in the first lines: look at the start of the file only.
    const QByteArray head =
        bytes.first(std::min<qsizetype>(bytes.size(), 4096)).toByteArray().toUpper();
    static const QRegularExpression xmlEncoding(
        QStringLiteral("<\\?XML[^>]*ENCODING\\s*=\\s*[\"']([^\"']+)[\"']"));
    static const QRegularExpression charset(
        QStringLiteral("(?:^|[\\r\\n\\s])CHARSET\\s*:\\s*([A-Z0-9_.-]+)"));
    static const QRegularExpression encoding(
        QStringLiteral("(?:^|[\\r\\n\\s])ENCODING\\s*:\\s*([A-Z0-9_.-]+)"));
    const QString headText = QString::fromLatin1(head);
    auto classify = [](const QString &name) {
        if (name == QLatin1String("UTF-8") || name == QLatin1String("UTF8"))
            return Declared::Utf8;
        if (name.startsWith(QLatin1String("UTF-16")) || name == QLatin1String("UNICODE"))
            return Declared::Utf16;
        if (name == QLatin1String("1252") || name == QLatin1String("WINDOWS-1252") ||
            name == QLatin1String("CP1252") || name == QLatin1String("ISO-8859-1") ||
            name == QLatin1String("8859-1") || name == QLatin1String("LATIN1") ||
            name == QLatin1String("LATIN-1") || name == QLatin1String("ISO-8859-15") ||
            name == QLatin1String("ISO8859-1"))
            return Declared::SingleByte;
        return Declared::None;
    };
    QRegularExpressionMatch m = xmlEncoding.match(headText);
    if (m.hasMatch()) {
        const Declared d = classify(m.captured(1));
        if (d != Declared::None)
            return d;
    }
    // OFX 1.x: ENCODING:UTF-8 names the encoding; otherwise CHARSET names the code page.
    m = encoding.match(headText);
    if (m.hasMatch() && classify(m.captured(1)) == Declared::Utf8)
        return Declared::Utf8;
    m = charset.match(headText);
    if (m.hasMatch())
        return classify(m.captured(1));
    return Declared::None;
}

// What the detector makes of bytes that are not UTF-8: a charset name, or empty when it cannot
// tell. A sample of the start is enough and keeps big statements quick.
QByteArray detectedCharset(QByteArrayView bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector)
        return QByteArray();
    const QByteArrayView sample = bytes.first(std::min<qsizetype>(bytes.size(), 256 * 1024));
    if (uchardet_handle_data(detector.get(), sample.data(), size_t(sample.size())) != 0)
        return QByteArray();
    uchardet_data_end(detector.get());
    const char *name = uchardet_get_charset(detector.get());
    return name ? QByteArray(name).toUpper() : QByteArray();
}

// Decodes `bytes` from `charset` with the C library's converter; false when the converter does
// not know the charset or the bytes do not fit it.
bool decodeWithCharset(QByteArrayView bytes, const QByteArray &charset, QString &text)
{
    const iconv_t converter = iconv_open("UTF-8", charset.constData());
    if (converter == iconv_t(-1))
        return false;
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);
    // No charset turns one byte into more than four bytes of UTF-8.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    if (iconv(converter, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0)
        return false;
    if (iconv(converter, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1))
        return false;
    out.truncate(outPtr - out.data());
    text = QString::fromUtf8(out);
    return true;
}

// Bytes that are not UTF-8 and declare nothing: the charset the detector sees, where it sees
// one of the multi-byte or non-Western sets; Windows-1252 otherwise (Western text, and anything
// the detector or the converter cannot handle).
QString decodeUndeclared(QByteArrayView bytes)
{
    const QByteArray charset = detectedCharset(bytes);
    static const QByteArrayList western = {"",           "ASCII",       "UTF-8",
                                           "ISO-8859-1", "ISO-8859-15", "WINDOWS-1252"};
    QString text;
    if (!western.contains(charset) && decodeWithCharset(bytes, charset, text))
        return text;
    return decodeWindows1252(bytes);
}

// UTF-16 written without a byte-order mark: text of Latin letters, digits and separators has a
// NUL as every second byte (the high byte), at odd positions for little endian and at even ones
// for big endian, which no 8-bit statement has.
std::optional<QStringConverter::Encoding> undeclaredUtf16(QByteArrayView bytes)
{
    const qsizetype pairs = std::min<qsizetype>(bytes.size(), 4096) / 2;
    if (pairs < 2)
        return std::nullopt;
    qsizetype evenNul = 0, oddNul = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenNul += bytes.at(2 * i) == '\0';
        oddNul += bytes.at(2 * i + 1) == '\0';
    }
    if (oddNul * 10 >= pairs * 7 && evenNul * 10 < pairs)
        return QStringConverter::Utf16LE;
    if (evenNul * 10 >= pairs * 7 && oddNul * 10 < pairs)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

} // namespace

QString DecodeStatementText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(bytes).sliced(2));
    }
    if (const auto utf16 = undeclaredUtf16(bytes)) {
        QStringDecoder decoder(*utf16);
        return decoder.decode(bytes);
    }
    bool multiByte = false;
    const bool utf8 = isValidUtf8(bytes, multiByte);
    switch (declaredEncoding(bytes)) {
    case Declared::Utf8:
        return QString::fromUtf8(bytes);
    case Declared::SingleByte:
        return (utf8 && multiByte) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    case Declared::Utf16:
    case Declared::None:
        break;
    }
    return utf8 ? QString::fromUtf8(bytes) : decodeUndeclared(bytes);
}

QList<QStringView> SplitStatementLineViews(QStringView text)
{
    QList<QStringView> lines;
    const qsizetype n = text.size();
    const char16_t *data = text.utf16();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (c == u'\n' || c == u'\r') {
            lines.append(text.sliced(start, i - start));
            if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.sliced(start));
    return lines;
}

QStringView TStatementLines::next()
{
    if (m_list)
        return m_index < m_list->size() ? m_list->at(m_index++) : QStringView();
    const qsizetype n = m_text.size();
    const char16_t *data = m_text.utf16();
    const qsizetype start = m_pos;
    qsizetype i = start;
    while (i < n && data[i] != u'\n' && data[i] != u'\r')
        ++i;
    const QStringView line = m_text.sliced(start, i - start);
    if (i < n && data[i] == u'\r' && i + 1 < n && data[i + 1] == u'\n')
        ++i;
    m_pos = i < n ? i + 1 : n;
    return line;
}

QStringList SplitStatementLines(const QString &text)
{
    const QList<QStringView> views = SplitStatementLineViews(text);
    QStringList lines;
    lines.reserve(views.size());
    for (const QStringView line : views)
        lines.append(line.toString());
    return lines;
}

namespace {

// The memory this process can still take, in bytes: what the system has available, within the
// process's own address-space limit. -1 when it cannot be told.
qint64 availableMemory()
{
    qint64 available = -1;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = meminfo.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("MemAvailable:")) {
                bool ok = false;
                const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
                if (ok)
                    available = kb * 1024;
            }
        }
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        qint64 used = 0;
        if (statm.open(QIODevice::ReadOnly))
            used = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
        const qint64 left = std::max<qint64>(0, qint64(limit.rlim_cur) - used);
        available = available < 0 ? left : std::min(available, left);
    }
    return available;
}

} // namespace

qint64 StatementReadingMemory(qint64 fileSize)
{
    return fileSize * StatementMemoryFactor;
}

QString ReadStatementText(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    // A statement that does not fit is refused before reading starts, not half-read.
    const qint64 needed = StatementReadingMemory(file.size());
    const qint64 available = availableMemory();
    if (file.size() > std::numeric_limits<qsizetype>::max() / 4 ||
        (available >= 0 && needed > available)) {
        constexpr qint64 mb = 1024 * 1024;
        throw std::runtime_error(
            QStringLiteral("it is too large to read: reading %1 MB takes about %2 MB of memory, "
                           "and %3 MB are free")
                .arg((file.size() + mb - 1) / mb)
                .arg((needed + mb - 1) / mb)
                .arg(std::max<qint64>(0, available) / mb)
                .toStdString());
    }
    return DecodeStatementText(file.readAll());
}

QStringList ReadStatementLines(const QString &fileName)
{
    return SplitStatementLines(ReadStatementText(fileName));
}
