#pragma once

#include "i18n/translator.h"

#include <QHash>
#include <QString>

class Tdm;

// The report variables that are texts of the user interface: the main window's section
// ("TfmMain", 29xxx) and the data module's (30xxx). English until the language's texts are
// applied.
class TReportTexts final : public ITranslatable
{
public:
    TReportTexts();

    // The texts of the current language: the main window's section from the translator and the
    // data module's own texts.
    static TReportTexts ForLanguage(Tdm &dm);

    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmMain"); }

    // A variable's value; a null string for a name that is not a text variable.
    QString Variable(const QString &name) const;
    QString Text(quint16 id) const { return m_texts.value(id); }

    enum : quint16
    {
        idTransactions = 29075,
        idYearToDate = 29078,
        idSearchFor = 29081,
        idLast12Months = 29094,
        idTitleColor = 29095,
        idTitleCategories = 29096,
        idMonthlySummary = 29097,
        idType = 29123,
        idFiles = 29127,
        idTotal = 29130,
        idPage = 29131,
        idOf = 29132,
        idTotalByGroup = 29133,
        idTotalByType = 29134,
        idGrandTotal = 29135,
        idGroup = 29136,
        idCount = 29137,
        idDate = 30003,
        idCategory = 30004,
        idNotes = 30005,
        idIn = 30006,
        idOut = 30007,
        idYtdIn = 30043,
        idYtdNet = 30044,
        idYtdOut = 30045,
    };

private:
    QHash<quint16, QString> m_texts;
};
