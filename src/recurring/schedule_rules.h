#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The fifteen recurrence rules. A rule has a stored id (schedule.stype, part of the file
// format), a position in the list offered to the user and a translatable name.
namespace ScheduleRules {

constexpr int RandomId = 6;
constexpr int Count = 15;

// The date that follows an occurrence on `date` (cut to its day) by the rule with stored id
// `stype`; 0 when the rule computes no dates (Random, unknown ids). Always a whole day.
double GetNextScheduleDate(int stype, double date);

// Stored id at a list position; Random (6) for position 0 and any position outside 1..14.
int GetScheduleIdByIndex(int index);
// List position of a stored id; -1 for an id outside 0..14.
int GetScheduleIndexById(int stype);

// The text ids of the names in list order (30021..30035) and their English texts.
constexpr int FirstNameTextId = 30021;
QStringList EnglishNames();

} // namespace ScheduleRules

// The rule names in the current language, in list order.
class TScheduleTypes
{
public:
    // `text(id, english)` gives the current text of a TDM text id.
    using TextLookup = std::function<QString(int id, const QString &english)>;

    void LoadScheduleTypes(const TextLookup &text = {});
    const QStringList &names() const { return m_names; }

    QString GetScheduleNameByIndex(int index) const;
    // "#" and the id for an id without a position.
    QString GetScheduleNameById(int stype) const;

    // Texts of the recurring grid's columns. `typePrefix` is "Type #" in the current language.
    QString ScheduleColumnText(int atid, int stype, const QString &typePrefix) const;
    static QString NextDateColumnText(int stype, double next, double end);
    static QString EndDateColumnText(double end);
    static QString HoldColumnText(int hold);
    // "Expense" / "Income" as given, empty for other types.
    static QString TypeColumnText(int typeId, const QString &expense, const QString &income);

private:
    QStringList m_names;
};
