#pragma once

#include <QHash>
#include <QString>

// The texts of one translated section, by id, as the translator applied them. A text never
// applied reads as the English one the caller gives, so stores work before any language is set.
class TSectionTexts
{
public:
    QString Text(quint16 id, const QString &english) const { return FTexts.value(id, english); }
    void Set(quint16 id, const QString &value) { FTexts.insert(id, value); }

private:
    QHash<quint16, QString> FTexts;
};
