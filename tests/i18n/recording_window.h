#pragma once

#include "i18n/translator.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// A translatable stand-in for a window: records every text it is given, keeps the last text of
// each id as a window's captions would, and counts PostTranslate calls.
class RecordingWindow : public ITranslatable
{
public:
    explicit RecordingWindow(QString section, QStringList *log = nullptr)
        : m_section(std::move(section))
        , m_log(log)
    {}

    void Translate(quint16 iKey, const QString &value) override
    {
        applied.append(QString::number(iKey) + QLatin1Char(':') + value);
        texts.insert(iKey, value);
        if (onTranslate)
            onTranslate(iKey, value);
    }
    QString GetTranslateSectionName() const override { return m_section; }
    void PostTranslate() override
    {
        ++postTranslateCount;
        if (m_log)
            m_log->append(m_section);
    }

    // The pairs of the last pass, "id:text" joined by "|".
    QString lastPass() const { return applied.join(QLatin1Char('|')); }
    void clear() { applied.clear(); }

    QStringList applied;
    QMap<quint16, QString> texts;
    int postTranslateCount = 0;
    std::function<void(quint16, const QString &)> onTranslate;

private:
    QString m_section;
    QStringList *m_log;
};
