#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns a statement file's bytes into text. Banks send Windows-1252, Latin-1 or UTF-8, often
// with a header that says which: the byte-order mark decides first, then what the file declares
// (OFX "CHARSET:"/"ENCODING:" header lines, an XML declaration's encoding), then UTF-8 when the
// bytes are valid UTF-8, else the charset a detector finds in the bytes (Windows-1250, EUC-JP,
// Shift-JIS...), and Windows-1252 where it finds none or a Western one. A declared single-byte set
// is overruled when the bytes are valid UTF-8 with multi-byte sequences: such a file was written as
// UTF-8 whatever its header says, and reading it as Windows-1252 would garble every accented
// letter.
QString DecodeStatementText(const QByteArray &bytes);

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList SplitStatementLines(const QString &text);
// The same lines as views into `text`, which must outlive them: the readers take these, so a
// statement's text is not copied line by line.
QList<QStringView> SplitStatementLineViews(QStringView text);

// The lines of a statement, one after the other: over lines already split, or over a text that
// is split as the lines are asked for (no list of every line is made). Views stay valid as long
// as the text or the list they come from.
class TStatementLines
{
public:
    explicit TStatementLines(const QList<QStringView> &lines)
        : m_list(&lines)
    {}
    explicit TStatementLines(QStringView text)
        : m_text(text)
    {}

    bool atEnd() const { return m_list ? m_index >= m_list->size() : m_pos >= m_text.size(); }
    // The next line; empty at the end.
    QStringView next();
    // Back to the first line.
    void rewind()
    {
        m_index = 0;
        m_pos = 0;
    }

private:
    const QList<QStringView> *m_list = nullptr;
    qsizetype m_index = 0;
    QStringView m_text;
    qsizetype m_pos = 0;
};

// The most memory reading a statement takes, as a multiple of the file's size: the file's bytes
// and its text while it is decoded, then the text, the reader's records and the lines delivered.
// Each line costs about a kilobyte however short its text, so dense files cost the most: a CSV
// file of 53 bytes a line takes 19 times its size (bench/bench_statement_memory).
constexpr qint64 StatementMemoryFactor = 20;
// The memory reading a statement file of `fileSize` bytes takes at most.
qint64 StatementReadingMemory(qint64 fileSize);

// Reads the file's lines. Throws std::runtime_error with the system's message when the file
// cannot be read, and with a message that says so when reading it would take more memory than
// is free.
QStringList ReadStatementLines(const QString &fileName);
QString ReadStatementText(const QString &fileName);
