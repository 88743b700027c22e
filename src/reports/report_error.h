#pragma once

#include <QString>

#include <stdexcept>

// A report that cannot be made: a missing or unreadable template, an output file that cannot be
// written. The message is meant for the user.
class TReportError : public std::runtime_error
{
public:
    explicit TReportError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
