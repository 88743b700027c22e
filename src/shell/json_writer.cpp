/*
 * Builds indented JSON in a std::string buffer and hands it to the sink once at least FlushAt
 * bytes are pending after a string or a closed container, on Flush, and from the destructor.
 * m_hasElements keeps one flag per open container: beforeValue and Key read the top flag to put
 * "\n" or ",\n" before each element, then indent by the nesting depth. m_afterKey lets a value
 * follow its key on the same line. Calls must nest: every End needs a matching Begin, and Key
 * needs an open container, because both work on m_hasElements.back() and pop_back.
 */
#include "shell/json_writer.h"

#include <charconv>

namespace {

constexpr qsizetype FlushAt = 64 * 1024;

void appendEscaped(std::string &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const auto escapeUnit = [&](char16_t u) {
        out += "\\u";
        out += hex[(u >> 12) & 0xF];
        out += hex[(u >> 8) & 0xF];
        out += hex[(u >> 4) & 0xF];
        out += hex[u & 0xF];
    };
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // A run of characters that stand for themselves goes in at once.
        qsizetype run = i;
        // With "a\"b", the run copies 'a' and stops at the quote, which the switch below escapes.
        while (run < n && p[run] >= 0x20 && p[run] < 0x80 && p[run] != u'"' && p[run] != u'\\')
            ++run;
        if (run > i) {
            const size_t at = out.size();
            out.resize(at + size_t(run - i));
            char *to = out.data() + at;
            for (qsizetype k = i; k < run; ++k)
                *to++ = char(p[k]);
            i = run;
            // A run that reaches the end leaves nothing to encode; otherwise p[i] is the unit that
            // stopped the run.
            if (i == n)
                break;
        }
        const char16_t u = p[i];
        if (u < 0x80) {
            switch (u) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\b':
                out += "\\b";
                break;
            case u'\f':
                out += "\\f";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                escapeUnit(u);
                break;
            }
        } else if (u < 0x800) {
            // Two bytes: U+00E9 becomes 0xC3 0xA9.
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
                   p[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; ++i consumes the
            // low half.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            escapeUnit(u); // a lone surrogate
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
}

} // namespace

TJsonWriter::TJsonWriter(Sink sink)
    : m_sink(std::move(sink))
{
    // Reserves room for FlushAt plus 4096 bytes, so the buffer can hold the value that crosses the
    // threshold without reallocating.
    m_buffer.reserve(size_t(FlushAt) + 4096);
}

TJsonWriter::~TJsonWriter()
{
    Flush();
}

void TJsonWriter::Flush()
{
    // Without a sink the pending text is dropped, because the buffer is cleared either way.
    if (!m_buffer.empty() && m_sink)
        m_sink(m_buffer.data(), qsizetype(m_buffer.size()));
    m_buffer.clear();
}

void TJsonWriter::maybeFlush()
{
    if (qsizetype(m_buffer.size()) >= FlushAt)
        Flush();
}

void TJsonWriter::indent(int depth)
{
    m_buffer.append(size_t(depth) * 4, ' ');
}

void TJsonWriter::beforeValue()
{
    // The value belongs to the preceding key, so no separator is written; clearing the flag keeps
    // the next array element from skipping its separator.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasElements.empty())
        return; // the document itself
    // An element of an array.
    m_buffer += m_hasElements.back() ? ",\n" : "\n";
    m_hasElements.back() = true;
    indent(int(m_hasElements.size()));
}

void TJsonWriter::Key(QLatin1StringView name)
{
    // Members use the same separator rule as array elements, one level deeper than the object's
    // brace.
    m_buffer += m_hasElements.back() ? ",\n" : "\n";
    m_hasElements.back() = true;
    indent(int(m_hasElements.size()));
    m_buffer += '"';
    m_buffer.append(name.data(), size_t(name.size()));
    m_buffer += "\": ";
    m_afterKey = true;
}

void TJsonWriter::BeginObject()
{
    beforeValue();
    m_buffer += '{';
    m_hasElements.push_back(false);
}

void TJsonWriter::EndObject()
{
    // The closing bracket goes on its own line at the parent's depth, so an empty top-level object
    // comes out as "{\n}\n".
    m_hasElements.pop_back();
    m_buffer += '\n';
    indent(int(m_hasElements.size()));
    m_buffer += '}';
    if (m_hasElements.empty())
        m_buffer += '\n';
    maybeFlush();
}

void TJsonWriter::BeginArray()
{
    beforeValue();
    m_buffer += '[';
    m_hasElements.push_back(false);
}

void TJsonWriter::EndArray()
{
    m_hasElements.pop_back();
    m_buffer += '\n';
    indent(int(m_hasElements.size()));
    m_buffer += ']';
    if (m_hasElements.empty())
        m_buffer += '\n';
    maybeFlush();
}

void TJsonWriter::String(QStringView text)
{
    beforeValue();
    m_buffer += '"';
    appendEscaped(m_buffer, text);
    m_buffer += '"';
    maybeFlush();
}

void TJsonWriter::AsciiString(const char *text, qsizetype size)
{
    beforeValue();
    m_buffer += '"';
    m_buffer.append(text, size_t(size));
    m_buffer += '"';
    maybeFlush();
}

// Integer, Bool, Null and Raw never call maybeFlush; their text waits for the next string,
// container close or Flush.
void TJsonWriter::Integer(qint64 value)
{
    beforeValue();
    char text[24];
    // 24 bytes hold any qint64 (at most 20 characters); the length is the end pointer to_chars
    // returns minus the start.
    m_buffer.append(text, size_t(std::to_chars(text, text + sizeof text, value).ptr - text));
}

void TJsonWriter::Bool(bool value)
{
    beforeValue();
    m_buffer += value ? "true" : "false";
}

void TJsonWriter::Null()
{
    beforeValue();
    m_buffer += "null";
}

void TJsonWriter::Raw(const QByteArray &json)
{
    beforeValue();
    // The bytes are copied verbatim, with no escaping or check.
    m_buffer.append(json.constData(), size_t(json.size()));
}
