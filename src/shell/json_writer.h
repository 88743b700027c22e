#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <string>
#include <vector>

// Writes indented JSON as it goes, byte for byte as QJsonDocument::Indented lays it out, without
// holding the document: the text is handed to the sink in pieces of about 64 KiB. Members are
// written in the order given (QJsonObject sorts them: callers that must match it give them
// sorted). Strings are UTF-8 with the same escapes as QJsonDocument.
class TJsonWriter
{
public:
    using Sink = std::function<void(const char *data, qsizetype size)>;
    explicit TJsonWriter(Sink sink);
    // Flushes what is left.
    ~TJsonWriter();
    TJsonWriter(const TJsonWriter &) = delete;
    TJsonWriter &operator=(const TJsonWriter &) = delete;

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next member of the current object.
    void Key(QLatin1StringView name);

    void String(QStringView text);
    // A string of plain ASCII that needs no escape (digits, signs, points).
    void AsciiString(const char *text, qsizetype size);
    void Integer(qint64 value);
    void Bool(bool value);
    void Null();
    // A number or literal already in JSON form.
    void Raw(const QByteArray &json);

    // Hands everything written so far to the sink (a finished document ends with a line break).
    void Flush();

private:
    void beforeValue();
    void indent(int depth);
    void maybeFlush();

    Sink m_sink;
    std::string m_buffer;
    // Per open container: whether it has an element yet.
    std::vector<bool> m_hasElements;
    bool m_afterKey = false;
};
