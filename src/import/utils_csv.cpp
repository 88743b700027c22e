/*
 * Turns a bank's CSV export into transactions. The text is split into records at a given or
 * detected separator, the preamble and header row are found, and the columns are named. The
 * columns holding the date, amounts, payee and the like are then preselected from those names and
 * from the rows' contents. A provider returns a TCSVConfig holding the table and the column
 * choice, and ReadCSVStatement walks its rows, skipping summary and foreign record types, and
 * hands each row on as a TParsedTransaction with a signed amount. A KEY=VALUE mapping text can
 * override or record the column choice, and TCSVTableModel shows a table in a Qt view. Column
 * indexes in a config count from 0, with -1 for none, and are checked against the column names,
 * not against each row's width.
 */
#include "import/utils_csv.h"

#include "import/date_helper.h"
#include "import/statement_text.h"
#include "shell/date_utils.h"
#include "shell/money.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

// Returns a null text for a row past the end, a negative column, or a column the row is too short
// to have, since rows may be narrower than the column names.
QString TCSVTable::text(size_t row, int column) const
{
    if (row >= rows.size() || column < 0)
        return QString();
    const QStringList &fields = rows[row];
    return column < fields.size() ? fields.at(column) : QString();
}

// Splits the text into records of fields in one pass. A double quote opens a quoted part only at a
// field's start; inside it a doubled quote stands for one quote, and separators and line breaks
// are kept as text. A quote anywhere else is an ordinary character. Characters after a closing
// quote join the same field, so "ab"c reads as abc.
std::vector<QStringList> ParseCSVRecords(const QString &text, QChar separator)
{
    std::vector<QStringList> records;
    QStringList fields;
    // The field's characters are gathered here and become one string when the field ends.
    QVarLengthArray<QChar, 256> field;
    bool quoted = false;      // inside a quoted part
    bool fieldStart = true;   // nothing of the field read yet
    bool lineHasText = false; // the record holds more than one empty field
    const QChar *p = text.constData();
    const qsizetype n = text.size();

    auto endField = [&]() {
        // An empty field becomes a null QString rather than an empty one.
        fields.append(field.isEmpty() ? QString() : QString(field.constData(), field.size()));
        field.clear();
    };
    auto endRecord = [&]() {
        endField();
        // A line of nothing but separators and blanks is no row.
        const bool blank = std::all_of(fields.cbegin(), fields.cend(), [](const QString &f) {
            return QStringView(f).trimmed().isEmpty();
        });
        // The next record is reserved as wide as this one, since the rows of a table mostly have
        // the same number of fields.
        const qsizetype width = fields.size();
        // Both tests drop an empty line. The blank test also drops lines of separators and spaces,
        // or of quoted empty fields such as "","".
        if (lineHasText && !blank)
            records.push_back(std::move(fields));
        fields = QStringList();
        fields.reserve(width);
        fieldStart = true;
        lineHasText = false;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted part is one literal quote, and the second
                // character is skipped.
                if (i + 1 < n && p[i + 1] == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        // Outside quotes a separator always ends the field, even right after a closing quote.
        if (c == separator) {
            endField();
            fieldStart = true;
            lineHasText = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break, so Windows line ends make no empty records; a lone CR
            // also ends a record.
            if (c == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
        } else if (c == QLatin1Char('"') && fieldStart) {
            quoted = true;
            fieldStart = false;
            lineHasText = true;
        } else {
            field.append(c);
            fieldStart = false;
            lineHasText = true;
        }
    }
    // Closes a last record that lacks a line break; when the text ends with a break, nothing was
    // read since, so no record is added.
    endRecord();
    return records;
}

namespace {

// Tells whether a header field reads as data: a number, or a date in the layout of date format
// index 0. The pattern needs a digit right after an optional sign, so "1,234.50" and "1'000" match
// it while "No. 1" does not.
bool looksLikeValue(const QString &name)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9., ']*$"));
    const QString trimmed = name.trimmed();
    if (number.match(trimmed).hasMatch())
        return true;
    double date = 0;
    QString layout = TDateHelper::GetDateFormatByIndex(0);
    return TDateHelper::ConvertDate(trimmed, date, layout);
}

// The record's fields trimmed, and whether they can name columns: none reads as a number or a
// date, and most are named (banks leave a column without a name now and then, as in
// "Account,,Date,Payee,Amount", but a header is mostly names).
bool acceptableNames(const QStringList &record, QStringList &names, qsizetype &lastNamed)
{
    names = record;
    for (QString &name : names)
        name = name.trimmed();
    // lastNamed is the last non-empty name. Trailing empty fields are left out of the counts below
    // but still come back in names.
    lastNamed = names.size() - 1;
    while (lastNamed >= 0 && names.at(lastNamed).isEmpty())
        --lastNamed;
    if (lastNamed < 0)
        return false;
    qsizetype empty = 0;
    for (qsizetype i = 0; i <= lastNamed; ++i) {
        if (names.at(i).isEmpty())
            ++empty;
        else if (looksLikeValue(names.at(i)))
            return false;
    }
    // Empty names may be at most a third of the fields up to the last named one, and only when
    // there are at least three such fields. For "Account,,Date,Payee,Amount" 1 of 5 is empty and 3
    // <= 5, so it passes. "A,,,B" has 2 of 4 empty and 6 > 4, so it fails. "A," passes because its
    // one field is named.
    return empty == 0 || (empty * 3 <= lastNamed + 1 && lastNamed >= 2);
}

// Counts the fields that hold more than blanks.
qsizetype filledFields(const QStringList &record)
{
    return std::count_if(record.cbegin(), record.cend(),
                         [](const QString &f) { return !QStringView(f).trimmed().isEmpty(); });
}

// The record that holds the column names: the first one as wide as most records and nearly as
// filled as the fullest of them, when its fields can name columns; else the first record.
size_t headerRecord(const std::vector<QStringList> &records)
{
    // Width and fill are judged on the first 200 records, but the header is looked for only among
    // the first 30.
    const size_t sample = std::min<size_t>(records.size(), 200);
    const size_t candidates = std::min<size_t>(records.size(), 30);
    QHash<qsizetype, int> widths;
    for (size_t i = 0; i < sample; ++i)
        ++widths[records[i].size()];
    qsizetype width = 0;
    int widthCount = 0;
    // Finds the most common field count. A tie goes to the larger width, so wide data rows win
    // over an equal number of narrow preamble lines.
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        if (it.value() > widthCount || (it.value() == widthCount && it.key() > width)) {
            width = it.key();
            widthCount = it.value();
        }
    }
    // The most filled fields in any record of that width; this is the bar a header must nearly
    // reach.
    qsizetype fullest = 0;
    for (size_t i = 0; i < sample; ++i) {
        if (records[i].size() == width)
            fullest = std::max(fullest, filledFields(records[i]));
    }
    // Example: with lines "Account 1234" and "Period,Jan" before "Date,Payee,Amount" and rows of 3
    // fields, the width is 3, both short lines fail the width test, and index 2 is returned.
    for (size_t i = 0; i < candidates; ++i) {
        // A candidate must be at least that wide and have at least four fifths as many filled
        // fields as the fullest. With fullest 10, a record with 8 filled passes (40 >= 40) and one
        // with 7 does not (35 < 40).
        if (records[i].size() < width || filledFields(records[i]) * 5 < fullest * 4)
            continue;
        if (i == 0)
            return 0;
        QStringList names;
        qsizetype lastNamed = 0;
        // Only the first record that passes is weighed. If its fields cannot name columns, 0 is
        // returned and no later record is tried.
        return acceptableNames(records[i], names, lastNamed) ? i : 0;
    }
    return 0;
}

// Separators a table is split at, in the order that decides a tie.
constexpr QChar separatorCandidates[] = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char('|'),
                                         QLatin1Char(',')};

} // namespace

// Picks the separator whose most common count per line is positive and holds on the most lines.
// Only the first 60 lines with text are read, and separators inside quotes are not counted. For
// "Date;Amount;Payee" followed by three lines like "01.02;1,50;Shop", ';' has count 2 on four
// lines and ',' count 1 on three, so ';' wins. Returns a null QChar when no candidate appears.
QChar DetectCSVSeparator(QStringView text)
{
    constexpr int candidateCount = int(std::size(separatorCandidates));
    // Holds one count per line with text for each candidate, in line order.
    std::vector<int> counts[candidateCount];
    int lines = 0;
    int perLine[candidateCount] = {};
    bool quoted = false;
    bool lineHasText = false;
    // Lines of blanks alone are not counted, tabs being blanks here, so they cannot pull every
    // candidate's mode to 0.
    auto endLine = [&] {
        if (lineHasText) {
            for (int k = 0; k < candidateCount; ++k)
                counts[k].push_back(perLine[k]);
            ++lines;
        }
        std::fill(std::begin(perLine), std::end(perLine), 0);
        lineHasText = false;
    };
    for (qsizetype i = 0; i < text.size() && lines < 60; ++i) {
        const QChar c = text.at(i);
        // A doubled quote toggles twice and so leaves the state as it was; a quote also marks the
        // line as having text.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            lineHasText = true;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            endLine();
        } else if (!quoted) {
            for (int k = 0; k < candidateCount; ++k) {
                if (c == separatorCandidates[k])
                    ++perLine[k];
            }
            if (!c.isSpace())
                lineHasText = true;
        }
    }
    // Counts the last line when the text does not end with a break. After the 60-line limit this
    // adds nothing, since the state was just reset.
    endLine();
    QChar best;
    int bestLines = 0;
    int bestCount = 0;
    for (int k = 0; k < candidateCount; ++k) {
        // The most common number of separators over the lines, and on how many lines it stands.
        std::vector<int> sorted = counts[k];
        std::sort(sorted.begin(), sorted.end());
        int mode = 0, modeLines = 0;
        for (size_t i = 0; i < sorted.size();) {
            size_t j = i;
            while (j < sorted.size() && sorted[j] == sorted[i])
                ++j;
            // Equally common counts go to the larger one: lines with 1, 1, 2 and 2 commas give
            // mode 2.
            if (int(j - i) > modeLines || (int(j - i) == modeLines && sorted[i] > mode)) {
                modeLines = int(j - i);
                mode = sorted[i];
            }
            i = j;
        }
        // A mode of 0 means the character is missing from most lines and cannot split them.
        if (mode <= 0)
            continue;
        // A tie on lines goes to the larger count, and a full tie to the earlier candidate, tab
        // first.
        if (modeLines > bestLines || (modeLines == bestLines && mode > bestCount)) {
            best = separatorCandidates[k];
            bestLines = modeLines;
            bestCount = mode;
        }
    }
    return best;
}

// Takes the given separator, else the detected one, else the locale's list separator. The records
// before the header record are dropped and counted in preambleRecords. The header row, when its
// fields can name columns, becomes the column names and leaves rows. An empty text gives a table
// with no rows and no columns.
std::unique_ptr<TCSVTable> CSVTableFromText(const QString &text, QChar separator)
{
    if (separator.isNull())
        separator = DetectCSVSeparator(text);
    if (separator.isNull())
        separator = LocaleListSeparator();
    auto table = std::make_unique<TCSVTable>();
    table->rows = ParseCSVRecords(text, separator);
    if (table->rows.empty())
        return table;

    const size_t header = headerRecord(table->rows);
    if (header > 0) {
        table->rows.erase(table->rows.begin(), table->rows.begin() + qsizetype(header));
        table->preambleRecords = int(header);
    }
    QStringList names;
    qsizetype lastNamed = 0;
    // The first row is tested again here, because headerRecord returns 0 both for a header at the
    // top and when it found none.
    const bool rejected = !acceptableNames(table->rows.front(), names, lastNamed);

    if (rejected) {
        // Without names the columns are as many as the widest row has (a first record of
        // another kind may be narrower than the rest).
        qsizetype width = 0;
        for (const QStringList &row : table->rows)
            width = std::max(width, row.size());
        // The number of generated names is capped at 4096 even when a row is wider.
        width = std::min<qsizetype>(width, 4096);
        names.clear();
        for (qsizetype i = 0; i < width; ++i)
            names.append(QStringLiteral("Field%1").arg(i + 1));
        // Without a header, the first row stays a data row.
        table->hasHeader = false;
    } else {
        // names keeps every field of the record, trailing empty ones included, and each unnamed
        // one takes its position's name: an empty second field becomes "Field2".
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names.at(i).isEmpty())
                names[i] = QStringLiteral("Field%1").arg(i + 1);
        }
        // Keep names apart so each selector entry names one column: a repeated name gets the
        // next free " (n)". The names taken and the last number given per name keep this
        // linear however often a name repeats.
        QSet<QString> taken;
        QHash<QString, int> lastCopy;
        taken.reserve(names.size());
        for (QString &name : names) {
            // Names are compared case-folded, so "Amount" and "amount" count as the same name.
            const QString key = name.toCaseFolded();
            if (!taken.contains(key)) {
                taken.insert(key);
                continue;
            }
            // For "Amount", "amount", "AMOUNT", the second becomes "amount (2)" and the third
            // "AMOUNT (3)": the counter starts at 1 and is raised before use. A number already
            // taken, for example by a real column named "Amount (2)", is stepped over.
            int &copy = lastCopy[key];
            copy = std::max(copy, 1);
            QString candidate;
            do
                candidate = QStringLiteral("%1 (%2)").arg(name).arg(++copy);
            while (taken.contains(candidate.toCaseFolded()));
            name = candidate;
            taken.insert(candidate.toCaseFolded());
        }
        table->hasHeader = true;
        table->rows.erase(table->rows.begin());
    }
    table->columns = names;
    return table;
}

std::unique_ptr<TCSVTable> OpenCSVTable(const QString &fileName, QChar separator)
{
    // The whole file is read and decoded into one string before parsing.
    return CSVTableFromText(ReadStatementText(fileName), separator);
}

// Where the locale writes decimals with a comma, fields are split at semicolons so that amounts
// such as "1,50" stay whole; elsewhere they are split at commas.
QChar LocaleListSeparator()
{
    return QLocale().decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

// The separator choices offered, with the tab written as "[Tab]"; GetFieldSeparator turns a choice
// back into its character.
QStringList CSVSeparatorChoices()
{
    QStringList list = {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("[Tab]"),
                        QStringLiteral(":"), QStringLiteral("@")};
    const QString own(LocaleListSeparator());
    if (!list.contains(own))
        list.prepend(own);
    return list;
}

// "[Tab]" stands for a tab, an empty choice falls back to the locale's separator, and any other
// text stands for its first character.
QChar GetFieldSeparator(const QString &choice)
{
    if (choice == QLatin1String("[Tab]"))
        return QLatin1Char('\t');
    if (choice.isEmpty())
        return LocaleListSeparator();
    return choice.at(0);
}

namespace {

bool flagColumnName(const QString &name);

// The first column whose name holds one of the keywords; columns named as debit/credit flags
// ("Debit/Credit", "D/C") are skipped when `noFlags` is set.
int findColumn(const QStringList &columns, const QStringList &keywords, bool noFlags = false)
{
    // Keywords are tried in order, each over all columns, so an earlier keyword beats an earlier
    // column: with columns "Memo" and "Payee", the keywords payee, description, memo pick "Payee".
    // Matching is a case-insensitive substring test, so "Booking date" matches date.
    for (const QString &keyword : keywords) {
        const QString upper = keyword.toUpper();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i).toUpper().contains(upper) &&
                !(noFlags && flagColumnName(columns.at(i))))
                return int(i);
        }
    }
    return -1;
}

} // namespace

// Guesses each field's column from the header names alone, giving -1 where no name fits.
TCSVConfig PreselectCSVColumns(const QStringList &columns)
{
    TCSVConfig config;
    config.DateField = findColumn(columns, {QStringLiteral("date")});
    config.AccountField = findColumn(columns, {QStringLiteral("account")});
    config.CheckNumField = findColumn(columns, {QStringLiteral("check"), QStringLiteral("cheque")});
    // A "Debit/Credit" indicator column holds no amount.
    config.AmountOutField = findColumn(columns, {QStringLiteral("Debit")}, true);
    // A debit column means the amounts are split into money out and money in. Only then is a
    // credit column looked for, and it may stay -1.
    if (config.AmountOutField >= 0) {
        config.TwoAmountFields = true;
        config.AmountInField = findColumn(columns, {QStringLiteral("Credit")}, true);
    } else {
        // Otherwise the single amount column is one named with a currency code or "amount", with
        // the codes tried first.
        config.AmountInField = findColumn(
            columns, {QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("CAD"),
                      QStringLiteral("AUD"), QStringLiteral("USD"), QStringLiteral("amount")});
    }
    config.Description1Field =
        findColumn(columns, {QStringLiteral("payee"), QStringLiteral("description"),
                             QStringLiteral("memo"), QStringLiteral("notes")});
    config.Description2Field = findColumn(columns, {QStringLiteral("description 2")});
    config.ReferenceField = findColumn(columns, {QStringLiteral("refer")});
    // With no category column, the payee column is taken for the category too.
    config.CategoryField =
        findColumn(columns, {QStringLiteral("Category"), QStringLiteral("payee")});
    return config;
}

namespace {

// Texts of flag columns, upper case. Several languages write the same short letters.
const QHash<QString, int> &flagWords()
{
    // Built once, on first use. Lookups use the whole trimmed, upper-cased text, so "dr" matches
    // "DR" but "DR." matches nothing.
    static const QHash<QString, int> words = [] {
        QHash<QString, int> w;
        for (const char *debit :
             {"D",         "DR",     "DB",         "DEB",        "DEBIT",        "DEBITS",
              "DEBET",     "DÉBIT",  "DEBITO",     "DÉBITO",     "ADDEBITO",     "S",
              "SOLL",      "AF",     "CARGO",      "O",          "OUT",          "-",
              "BELASTUNG", "UTGIFT", "OBCIĄŻENIE", "WITHDRAWAL", "DEBIT/CHARGE", "VELOITUS",
              "TERHELÉS",  "BORÇ"})
            w.insert(QString::fromUtf8(debit), -1);
        for (const char *credit :
             {"C",       "CR",        "CRED",     "CREDIT", "CREDITS",    "CRÉDIT",  "CREDITO",
              "CRÉDITO", "ACCREDITO", "KREDIT",   "K",      "H",          "HABEN",   "BIJ",
              "ABONO",   "I",         "IN",       "+",      "GUTSCHRIFT", "INKOMST", "UZNANIE",
              "DEPOSIT", "HYVITYS",   "JÓVÁÍRÁS", "ALACAK"})
            w.insert(QString::fromUtf8(credit), 1);
        return w;
    }();
    return words;
}

// Header names of flag columns.
bool flagColumnName(const QString &name)
{
    // Matches the whole trimmed name without regard to case: paired words like "Soll/Haben" or
    // "DebitCredit", and any name ending in INDICATOR, FLAG or VORZEICHEN, such as "Credit Debit
    // Indicator".
    static const QRegularExpression pattern(
        QStringLiteral("^(D/C|C/D|DR/CR|CR/DR|DC|CD|S/H|H/S|AF[ /]?BIJ|BIJ[ /]?AF|SOLL[ /]?HABEN|"
                       "DEBIT[ /]?CREDIT|CREDIT[ /]?DEBIT|DÉBIT[ /]?CRÉDIT|CRÉDIT[ /]?DÉBIT|"
                       "CARGO[ /]?ABONO|.*INDICATOR|.*FLAG|.*VORZEICHEN|SIGN)$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name.trimmed()).hasMatch();
}

// A column whose texts are debit and credit words: both kinds seen, or a name that says so.
int findFlagColumn(const TCSVTable &table)
{
    // Only the first 50 rows are sampled. Columns are tried from left to right, and the first that
    // qualifies is returned.
    const size_t sample = std::min<size_t>(table.rows.size(), 50);
    for (int column = 0; column < table.columns.size(); ++column) {
        int values = 0, flags = 0;
        bool debit = false, credit = false;
        for (size_t row = 0; row < sample; ++row) {
            const QString text = table.text(row, column).trimmed();
            if (text.isEmpty())
                continue;
            ++values;
            const int sign = CSVFlagSign(text);
            if (sign != 0)
                ++flags;
            debit = debit || sign < 0;
            credit = credit || sign > 0;
        }
        // At least nine tenths of the non-empty texts must be flag words: with 20 values, 18 flags
        // pass and 17 do not. A column with no text is never a flag.
        if (values == 0 || flags * 10 < values * 9)
            continue;
        // A column of one kind only, such as "D" in every row, also needs a header name that says
        // it is a flag.
        if ((debit && credit) || (table.hasHeader && flagColumnName(table.columns.at(column))))
            return column;
    }
    return -1;
}

// The remaining text of an amount after symbols, codes and marks around it are gone, with the
// sign those said: -1 for a trailing minus or "DR", 1 for "CR", 0 for nothing said.
QString amountCore(QStringView text, int &sign)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        // Right-to-left and other invisible marks, and currency symbols wherever they stand.
        if (c.category() == QChar::Other_Format || c.category() == QChar::Symbol_Currency)
            continue;
        // The minus sign U+2212 becomes '-', and no-break and thin spaces become plain spaces, so
        // the later steps and the parser see one form.
        if (c == QChar(0x2212))
            plain.append(QLatin1Char('-'));
        else if (c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009))
            plain.append(QLatin1Char(' '));
        else
            plain.append(c);
    }
    auto aside = [](QChar c) { return c.isLetter() || c.isSpace() || c == QLatin1Char('*'); };
    // Abbreviations of currencies carry points and slashes ("Rs.", "S/.", "лв.", "د.ا."): those
    // go with the letters they follow or lead.
    auto abbreviation = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('/'); };
    qsizetype start = 0;
    bool letter = false;
    // Leading letters, blanks and '*' are skipped, and so is a point or slash once a letter has
    // been seen. "Rs. 100" starts at "100" with "RS." before it, while ".50" keeps its point.
    while (start < plain.size() &&
           (aside(plain.at(start)) || (letter && abbreviation(plain.at(start))))) {
        letter = letter || plain.at(start).isLetter();
        ++start;
    }
    qsizetype end = plain.size();
    // Trailing letters, blanks, '*' and minus signs are cut, so "100.00-" ends before the minus,
    // which the sign check below reads.
    while (end > start && (aside(plain.at(end - 1)) || plain.at(end - 1) == QLatin1Char('-')))
        --end;
    // A trailing abbreviation: the run of letters, points and slashes at the end goes from its
    // first letter on.
    qsizetype firstLetter = -1;
    // Walks back over the trailing run of letters, blanks, '*', points and slashes; firstLetter
    // ends as the leftmost letter in it. For "12.50 Rs." the run is " Rs." and the core ends at
    // "12.50". A point with no letter after it, as in "100.", is left alone.
    for (qsizetype k = end; k > start && (aside(plain.at(k - 1)) || abbreviation(plain.at(k - 1)));
         --k) {
        if (plain.at(k - 1).isLetter())
            firstLetter = k - 1;
    }
    if (firstLetter >= 0) {
        end = firstLetter;
        while (end > start && aside(plain.at(end - 1)))
            --end;
    }
    const QString before = plain.left(start).trimmed().toUpper();
    const QString after = plain.mid(end).trimmed().toUpper();
    sign = 0;
    // The text after the number is checked last, so a mark after the number outweighs one before
    // it.
    for (const QString &word : {before, after}) {
        if (word == QLatin1String("DR") || word == QLatin1String("D") ||
            word == QLatin1String("DB") || word == QLatin1String("DEBIT"))
            sign = -1;
        else if (word == QLatin1String("CR") || word == QLatin1String("C") ||
                 word == QLatin1String("CREDIT"))
            sign = 1;
    }
    // A minus anywhere after the number makes it a debit, even over a "CR" there.
    if (after.contains(QLatin1Char('-')))
        sign = -1;
    // A leading minus is never cut, so "-12.50 EUR" keeps its sign in the core.
    return plain.sliced(start, end - start);
}

} // namespace

// Returns 1 for a credit word, -1 for a debit word, and 0 for an empty or unknown text.
int CSVFlagSign(QStringView text)
{
    const QString word = text.trimmed().toString().toUpper();
    return flagWords().value(word, 0);
}

// A text names a summary row when it holds one of the words anywhere, without regard to case;
// "Opening balance" and "Summe Umsätze" do. Short words such as TOTAL must stand alone, so
// "Totalizer" does not match.
bool IsCSVSummaryType(QStringView text)
{
    static const QRegularExpression summary(
        QStringLiteral("BALANCE|SALDO|SOLDE|KONTOSTAND|TURNOVER|UMSATZSUMME|SUMME|\\bSUMA\\b|"
                       "\\bTOTALE?\\b|SUBTOTAL|OPENING|CLOSING|BROUGHT FORWARD|CARRIED FORWARD|"
                       "\\bOMZET\\b|\\bOBRAT|\\bOBROTY\\b|\\bB/F\\b|\\bC/F\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QString upper = text.trimmed().toString();
    // A transfer of a balance is a transaction of its own.
    if (upper.contains(QLatin1String("TRANSFER"), Qt::CaseInsensitive))
        return false;
    return summary.match(upper).hasMatch();
}

// Plain amounts are read as they are. Only when that fails is the text stripped by amountCore and
// read again, and then its mark sets the sign whatever the number's own: "-40.00 CR" gives 40 and
// "40.00 DR" gives -40. A text with nothing left once its marks are gone, such as "EUR", is not an
// amount.
bool TryParseCSVAmount(QStringView text, double &value)
{
    if (TryParseAmount(text, value))
        return true;
    int sign = 0;
    const QString core = amountCore(text, sign);
    if (core.trimmed().isEmpty() || !TryParseAmount(core, value))
        return false;
    if (sign < 0)
        value = -std::abs(value);
    else if (sign > 0)
        value = std::abs(value);
    return true;
}

// Adds a debit/credit flag column, found from the rows' texts, to the choice made from the names.
TCSVConfig PreselectCSVColumns(const TCSVTable &table)
{
    TCSVConfig config = PreselectCSVColumns(table.columns);
    config.FlagField = findFlagColumn(table);
    if (config.FlagField < 0)
        return config;
    // A column named "Debit/Credit" holds the flag, not the money out.
    if (config.AmountOutField == config.FlagField || config.AmountInField == config.FlagField) {
        // The flag column's name is blanked and the names are weighed again, so its keyword cannot
        // claim an amount column. For "Date", "Debit or credit", "Amount" with D/C texts in the
        // middle, the first pass takes the middle column as both debit and credit; the second
        // picks "Amount" as the single amount.
        QStringList others = table.columns;
        others[config.FlagField] = QString();
        const TCSVConfig named = PreselectCSVColumns(others);
        config.TwoAmountFields = named.TwoAmountFields;
        config.AmountInField = named.AmountInField;
        config.AmountOutField = named.AmountOutField;
    }
    // With a flag, a lone debit or lone credit column is the unsigned amount and the flag gives
    // the direction: columns "Date", "Debit", "Type" with D/C types become a single amount in
    // column 1.
    if (config.TwoAmountFields && (config.AmountInField < 0 || config.AmountOutField < 0)) {
        // One amount column and a flag: the amount stands alone.
        config.AmountInField = std::max(config.AmountInField, config.AmountOutField);
        config.AmountOutField = -1;
        config.TwoAmountFields = false;
    }
    return config;
}

// Reads a mapping such as "sep=semicolon,date=#1,amount=Betrag,payee=none". Items are split at
// commas, empty ones skipped, and each is split at its first '=' into a trimmed key, matched
// without regard to case, and a trimmed value. A comma separator must be written by name, since
// "sep=," leaves an empty value. On failure, error holds the reason and spec keeps the items read
// before it.
bool ParseCSVMapSpec(const QString &text, TCSVMapSpec &spec, QString &error)
{
    static const QStringList keys = {
        QStringLiteral("sep"),   QStringLiteral("date"),     QStringLiteral("account"),
        QStringLiteral("check"), QStringLiteral("amount"),   QStringLiteral("credit"),
        QStringLiteral("debit"), QStringLiteral("payee"),    QStringLiteral("memo"),
        QStringLiteral("ref"),   QStringLiteral("category"), QStringLiteral("flag"),
        QStringLiteral("type")};
    spec = TCSVMapSpec();
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 when the key is empty; both are errors.
        if (eq <= 0) {
            error = QStringLiteral("expected KEY=VALUE, got \"%1\"").arg(item);
            return false;
        }
        const QString key = item.left(eq).trimmed().toLower();
        const QString value = item.mid(eq + 1).trimmed();
        if (!keys.contains(key)) {
            error = QStringLiteral("unknown key \"%1\"").arg(key);
            return false;
        }
        // sep takes a name or any single character. Other values stay text here and are resolved
        // against a table by ApplyCSVMapSpec.
        if (key == QLatin1String("sep")) {
            static const QHash<QString, QChar> names = {
                {QStringLiteral("comma"), QLatin1Char(',')},
                {QStringLiteral("semicolon"), QLatin1Char(';')},
                {QStringLiteral("tab"), QLatin1Char('\t')},
                {QStringLiteral("colon"), QLatin1Char(':')},
                {QStringLiteral("at"), QLatin1Char('@')},
                {QStringLiteral("pipe"), QLatin1Char('|')}};
            if (names.contains(value.toLower()))
                spec.separator = names.value(value.toLower());
            else if (value.size() == 1)
                spec.separator = value.at(0);
            else {
                error = QStringLiteral("unknown separator \"%1\"").arg(value);
                return false;
            }
            continue;
        }
        if (value.isEmpty()) {
            error = QStringLiteral("no column for \"%1\"").arg(key);
            return false;
        }
        // Assignments keep their order, which ApplyCSVMapSpec relies on when amount meets credit
        // and debit.
        spec.assignments.append({key, value});
    }
    return true;
}

// Starts from the table's preselection and applies each assignment in turn. A value is "none" for
// no column, "#n" for the n-th column counting from 1, or a column name matched whole, without
// regard to case, against the table's names, including renamed ones like "Amount (2)". On an
// unknown column it fails with error set, and config keeps the assignments made before it.
bool ApplyCSVMapSpec(const TCSVMapSpec &spec, const TCSVTable &table, TCSVConfig &config,
                     QString &error)
{
    config = PreselectCSVColumns(table);
    bool creditOrDebit = false;
    bool amountNamed = false;
    // Credit or debit named over a preselected single amount column: that column is not the
    // credit column unless the mapping names it.
    const auto twoColumns = [&] {
        // Over a preselected single amount column, "debit=#4" alone leaves credit at -1. With
        // "amount=#3" named before it, column 3 stays as the credit column, and either order of
        // the two gives credit #3 and debit #4. When the preselection already splits amounts, its
        // credit column is kept.
        if (!config.TwoAmountFields && !amountNamed)
            config.AmountInField = -1;
        config.TwoAmountFields = true;
        creditOrDebit = true;
    };
    for (const auto &[key, value] : spec.assignments) {
        int column = -1;
        // "none" is tested first, so a column actually named none can be chosen only by number.
        if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            column = -1;
        } else if (value.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const int number = value.mid(1).toInt(&ok);
            // The number must lie between 1 and the number of column names, so "#0" or "#x" fail.
            if (!ok || number < 1 || number > table.columns.size()) {
                error = QStringLiteral("no column %1").arg(value);
                return false;
            }
            column = number - 1;
        } else {
            column = -1;
            for (qsizetype i = 0; i < table.columns.size(); ++i) {
                if (table.columns.at(i).compare(value, Qt::CaseInsensitive) == 0) {
                    column = int(i);
                    break;
                }
            }
            if (column < 0) {
                error = QStringLiteral("no column named \"%1\" (columns: %2)")
                            .arg(value, table.columns.join(QStringLiteral(", ")));
                return false;
            }
        }
        if (key == QLatin1String("date"))
            config.DateField = column;
        else if (key == QLatin1String("account"))
            config.AccountField = column;
        else if (key == QLatin1String("check"))
            config.CheckNumField = column;
        else if (key == QLatin1String("amount")) {
            config.AmountInField = column;
            amountNamed = true;
            // An amount named after credit or debit becomes the credit column of the pair instead
            // of undoing it.
            if (!creditOrDebit) {
                config.TwoAmountFields = false;
                config.AmountOutField = -1;
            }
        } else if (key == QLatin1String("credit")) {
            twoColumns();
            config.AmountInField = column;
        } else if (key == QLatin1String("debit")) {
            twoColumns();
            config.AmountOutField = column;
        } else if (key == QLatin1String("payee"))
            config.Description1Field = column;
        else if (key == QLatin1String("memo"))
            config.Description2Field = column;
        else if (key == QLatin1String("ref"))
            config.ReferenceField = column;
        else if (key == QLatin1String("category"))
            config.CategoryField = column;
        else if (key == QLatin1String("flag"))
            config.FlagField = column;
        else if (key == QLatin1String("type"))
            config.TypeField = column;
    }
    return true;
}

// Writes a config back as mapping text that ParseCSVMapSpec reads. Every field is given by column
// number or none, so the text follows column positions rather than names. A null separator writes
// no sep item.
QString CSVMapSpecText(const TCSVConfig &config, QChar separator)
{
    static const QHash<QChar, QString> names = {{QLatin1Char(','), QStringLiteral("comma")},
                                                {QLatin1Char(';'), QStringLiteral("semicolon")},
                                                {QLatin1Char('\t'), QStringLiteral("tab")},
                                                {QLatin1Char(':'), QStringLiteral("colon")},
                                                {QLatin1Char('@'), QStringLiteral("at")},
                                                {QLatin1Char('|'), QStringLiteral("pipe")}};
    QStringList items;
    // Other separators are written as the character itself: a comma would split the item, and
    // whitespace would be trimmed to nothing when read back.
    if (!separator.isNull()) {
        // A separator the mapping text cannot hold is left to be found again.
        if (names.contains(separator))
            items.append(QStringLiteral("sep=") + names.value(separator));
        else if (separator != QLatin1Char(',') && separator != QLatin1Char('=') &&
                 !separator.isSpace())
            items.append(QStringLiteral("sep=") + separator);
    }
    // A config with the date in column 0, one amount in column 2 and the rest -1 becomes
    // "date=#1,account=none,check=none,amount=#3,payee=none,..." in this order.
    auto add = [&](const char *key, int column) {
        items.append(QStringLiteral("%1=%2").arg(QLatin1String(key),
                                                 column >= 0 ? QStringLiteral("#%1").arg(column + 1)
                                                             : QStringLiteral("none")));
    };
    add("date", config.DateField);
    add("account", config.AccountField);
    add("check", config.CheckNumField);
    // Two amount fields are written as credit and debit, which ApplyCSVMapSpec turns back into a
    // pair; a single one is written as amount.
    if (config.TwoAmountFields) {
        add("credit", config.AmountInField);
        add("debit", config.AmountOutField);
    } else {
        add("amount", config.AmountInField);
    }
    add("payee", config.Description1Field);
    add("memo", config.Description2Field);
    add("ref", config.ReferenceField);
    add("category", config.CategoryField);
    add("flag", config.FlagField);
    add("type", config.TypeField);
    return items.join(QLatin1Char(','));
}

namespace {

// Reads an amount column's text; an empty text is 0 without a word, an unreadable one marks the
// record.
qint64 readAmount(QStringView text, TParsedTransaction &record)
{
    // A blank cell is a plain 0, so the empty half of a credit/debit pair raises no issue.
    if (text.trimmed().isEmpty())
        return 0;
    TMoney value;
    // Reads statement money first, giving TMoney units. The fallback converts its double into the
    // same units with MoneyFromDouble.
    if (MoneyGrammar::ReadMoney(text, MoneyGrammar::TForm::Statement, value))
        return value.Units();
    // Amounts written with a currency sign or code, or a debit/credit mark.
    double symbolic = 0;
    if (TryParseCSVAmount(text, symbolic))
        return MoneyFromDouble(symbolic);
    // An unreadable amount counts as 0 and is marked on the record; the row is not dropped.
    record.AddParseIssue(ParseIssue::AmountUnreadable);
    return 0;
}

bool validColumn(const TCSVTable &table, int column)
{
    // A column index is checked against the column names, not against a row's width; cell copes
    // with shorter rows.
    return column >= 0 && column < table.columns.size();
}

// The text of `column` in `row` without a copy; empty for a column the row does not have.
QStringView cell(const TCSVTable &table, size_t row, int column)
{
    // The view points into the table's row and stays valid as long as the table does.
    if (row >= table.rows.size() || column < 0)
        return QStringView();
    const QStringList &fields = table.rows[row];
    return column < fields.size() ? QStringView(fields.at(column)) : QStringView();
}

// The record type most rows have, leaving summary rows out.
QString commonRecordType(const TCSVTable &table, int typeField)
{
    QString common;
    QHash<QString, int> types;
    int most = 0;
    for (size_t row = 0; row < table.rows.size(); ++row) {
        // Types are compared trimmed and upper-cased, and an empty type counts as one more type.
        const QString type = table.text(row, typeField).trimmed().toUpper();
        if (IsCSVSummaryType(type))
            continue;
        const int seen = ++types[type];
        // The test is strictly greater, so among equally common types the one that reaches the
        // count first wins: with types A, B, A, B the result is A.
        if (seen > most) {
            most = seen;
            common = type;
        }
    }
    // Null when every row is a summary or the table is empty.
    return common;
}

// The row's amount with its direction: money in above 0. The amount and debit columns, then
// the debit/credit flag; a flag that cannot be read leaves the amount unknown.
qint64 signedAmount(const TCSVTable &table, size_t row, const TCSVConfig &config,
                    TParsedTransaction &t)
{
    // With no valid amount column the amount is 0.
    const QStringView amountText = validColumn(table, config.AmountInField)
                                       ? cell(table, row, config.AmountInField)
                                       : QStringView();
    const qint64 amount = readAmount(amountText, t);
    qint64 debit = 0;
    if (config.TwoAmountFields && validColumn(table, config.AmountOutField)) {
        // A debit column holds money out whether or not the bank writes a minus sign.
        debit = std::abs(readAmount(cell(table, row, config.AmountOutField), t));
    }
    // Money in minus money out: credit 100.00 with an empty debit gives +100.00, while an empty
    // credit with debit "25.00" or "-25.00" gives -25.00.
    qint64 d = amount - debit;
    if (validColumn(table, config.FlagField)) {
        const QStringView flag = cell(table, row, config.FlagField);
        const int sign = CSVFlagSign(flag);
        if (sign != 0) {
            // A readable flag keeps the size and sets the direction: amount "-40.00" with flag "C"
            // gives +40.00, and "40.00" with "D" gives -40.00. An empty flag leaves the amount's
            // own sign.
            d = sign * std::llabs(d);
        } else if (!flag.trimmed().isEmpty()) {
            // A flag we cannot read leaves the direction unknown: no guess at the sign.
            d = 0;
            t.AddParseIssue(ParseIssue::AmountUnreadable);
        }
    }
    return d;
}

} // namespace

// Reads the transactions of a table the provider prepared for the file. It returns 0 when there is
// no provider, or when the config is not complete or has no table. The result is the number of
// transactions delivered since the last restart.
int ReadCSVStatement(const QString &fileName, const QString &dateFormat,
                     const TCSVConfigProvider &provider, const TImportResetCallback &ResetCallback,
                     const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    if (!provider)
        return 0;
    const TCSVConfig config = provider(fileName);
    if (!config.complete || !config.CSVDataset)
        return 0;
    const std::shared_ptr<TCSVTable> table = config.CSVDataset;

    TLoadEndGuard endGuard(LoadCallback);
    // LoadCallback gets Start here, then Progress with the running count before each row; a false
    // from Progress stops reading and returns the count so far.
    CallLoad(LoadCallback, LoadMode::Start, 0);
    // The account stays for the whole reading, also across a restart.
    TParsedAccountHold account(TParsedAccount::Create(fileName));
    TDateLayoutDetector dates(dateFormat);
    int count = 0;
    // A field counts only when its index lies within the column names.
    const bool hasDate = validColumn(*table, config.DateField);
    const bool hasType = validColumn(*table, config.TypeField);
    // The record type most rows have: the transactions'.
    const QString commonType = hasType ? commonRecordType(*table, config.TypeField) : QString();
    // A row of another record type that gives no date or no amount is no transaction.
    auto otherRecord = [&](size_t row) {
        // A row whose type reads as a summary is skipped, and a row of the common type is kept. A
        // row of any other type stays only when its date reads in the detector's current layout
        // (or there is no date column) and its amount or debit text reads as an amount.
        const QStringView type = cell(*table, row, config.TypeField).trimmed();
        if (IsCSVSummaryType(type))
            return true;
        if (type.compare(commonType, Qt::CaseInsensitive) == 0)
            return false;
        double value = 0;
        QString layout = dates.layout();
        const bool dated =
            !hasDate ||
            TDateHelper::ConvertDate(cell(*table, row, config.DateField).trimmed(), value, layout);
        const QStringView amountText = cell(*table, row, config.AmountInField).trimmed();
        const QStringView debitText = config.TwoAmountFields
                                          ? cell(*table, row, config.AmountOutField).trimmed()
                                          : QStringView();
        // value is scratch: only whether the texts parse matters here.
        const bool amount = (!amountText.isEmpty() && TryParseCSVAmount(amountText, value)) ||
                            (!debitText.isEmpty() && TryParseCSVAmount(debitText, value));
        return !dated || !amount;
    };
    // row advances inside the loop so that a restart can set it back to 0.
    for (size_t row = 0; row < table->rows.size();) {
        if (!CallLoad(LoadCallback, LoadMode::Progress, count))
            break;
        if (hasType && otherRecord(row)) {
            ++row;
            continue;
        }
        auto t = std::make_unique<TParsedTransaction>(account.get());
        if (hasDate) {
            double date = 0;
            // Restart discards the current row and sets count and row back to 0. ResetCallback
            // then lets the receiver drop the transactions it already got. The same detector
            // object is used when the rows are read again.
            switch (dates.convert(cell(*table, row, config.DateField).trimmed(), date)) {
            case TDateLayoutDetector::Result::Restart:
                t.reset();
                count = 0;
                row = 0;
                if (ResetCallback)
                    ResetCallback();
                continue;
            case TDateLayoutDetector::Result::Converted:
                t->SetDate(date);
                break;
            case TDateLayoutDetector::Result::Failed:
                // An unreadable date becomes today's date with an issue on the record, so the row
                // is still imported.
                t->SetDate(Today());
                t->AddParseIssue(ParseIssue::DateUnreadable);
                break;
            }
        } else {
            t->AddParseIssue(ParseIssue::DateUnreadable); // no date column: the date stays 0
        }

        const qint64 d = signedAmount(*table, row, config, *t);
        // Money in above 0 is type 2. Zero and money out are type 1, with a zero amount written as
        // 0 out.
        if (d > 0) {
            t->SetAmountIn(MoneyToDouble(d));
            t->SetTransactionType(2);
        } else {
            t->SetAmountOut(d < 0 ? MoneyToDouble(-d) : 0.0);
            t->SetTransactionType(1);
        }
        // Text fields are copied from the row and trimmed; a field with no valid column gets an
        // empty text.
        auto column = [&](int field) {
            return validColumn(*table, field) ? table->text(row, field).trimmed() : QString();
        };
        t->SetPayee(column(config.Description1Field));
        t->SetMemo(column(config.Description2Field));
        t->SetCheckNum(column(config.CheckNumField));
        t->SetReference(column(config.ReferenceField));
        // Unlike the other texts, the category is set only when a category column exists.
        if (validColumn(*table, config.CategoryField))
            t->SetRawCategory(column(config.CategoryField));
        // count grows even without an ItemCallback; then the transaction is destroyed at the end
        // of the iteration.
        ++count;
        if (ItemCallback)
            ItemCallback(std::move(t));
        ++row;
    }
    return count;
}

int ImportCSVFile(const QString &fileName, const QString &extension, int dateIndex,
                  const TCSVConfigProvider &provider, const TImportResetCallback &ResetCallback,
                  const TImportItemCallback &ItemCallback, const TLoadCallback &LoadCallback)
{
    // Only files that exist and whose extension is given as exactly "CSV", in upper case, are
    // read; dateIndex picks the date format passed on to the reader.
    if (extension != QLatin1String("CSV") || !QFileInfo::exists(fileName))
        return 0;
    return ReadCSVStatement(fileName, TDateHelper::GetDateFormatByIndex(dateIndex), provider,
                            ResetCallback, ItemCallback, LoadCallback);
}

TCSVTableModel::TCSVTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void TCSVTableModel::setTable(std::shared_ptr<TCSVTable> table)
{
    // The model reset tells attached views to drop their cached rows and columns before the new
    // table shows; a null table shows nothing.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int TCSVTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table)
        return 0;
    // Row counts beyond the int range of Qt's model API are clamped to it.
    return int(std::min<size_t>(m_table->rows.size(), size_t(std::numeric_limits<int>::max())));
}

int TCSVTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table)
        return 0;
    return int(m_table->columns.size());
}

QVariant TCSVTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_table || !index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    // Rows shorter than the column names show empty cells.
    return m_table->text(size_t(index.row()), index.column());
}

QVariant TCSVTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_table)
        return QVariant();
    // Column headers show the names. Rows are numbered from 1 within the table, after the preamble
    // and header were removed.
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_table->columns.size()
                   ? QVariant(m_table->columns.at(section))
                   : QVariant();
    return section + 1;
}
