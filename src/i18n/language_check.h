#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Checks a translation against the English language file: the same sections and ids, for each
// text the same placeholders in the same order, a keyboard accelerator where the English text
// has one, no "[" and no control character (NUL among them) inside a text, and valid UTF-8. Returns
// one line per problem ("[Section] id: what"); empty when the translation is complete.
QStringList CheckTranslation(const QByteArray &english, const QByteArray &translation);

// The placeholders of a text in order: "%s", "%d", "%1" ... ("%%" is a literal percent sign).
QStringList TextPlaceholders(const QString &text);
// The text marks a keyboard accelerator: a single "&" before a letter or digit ("&&" is a
// literal ampersand).
bool HasAccelerator(const QString &text);
