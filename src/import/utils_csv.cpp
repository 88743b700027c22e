#include "import/utils_csv.h"

#include "import/date_helper.h"
#include "import/statement_text.h"
#include "shell/date_utils.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

QString TCSVTable::text(size_t row, int column) const
{
    if (row >= rows.size() || column < 0)
        return QString();
    const QStringList &fields = rows[row];
    return column < fields.size() ? fields.at(column) : QString();
}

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
        fields.append(field.isEmpty() ? QString() : QString(field.constData(), field.size()));
        field.clear();
    };
    auto endRecord = [&]() {
        endField();
        // A line of nothing but separators and blanks is no row.
        const bool blank = std::all_of(fields.cbegin(), fields.cend(), [](const QString &f) {
            return QStringView(f).trimmed().isEmpty();
        });
        const qsizetype width = fields.size();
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
        if (c == separator) {
            endField();
            fieldStart = true;
            lineHasText = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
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
    endRecord();
    return records;
}

namespace {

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

} // namespace

std::unique_ptr<TCSVTable> CSVTableFromText(const QString &text, QChar separator)
{
    if (separator.isNull())
        separator = LocaleListSeparator();
    auto table = std::make_unique<TCSVTable>();
    table->rows = ParseCSVRecords(text, separator);
    if (table->rows.empty())
        return table;

    QStringList names = table->rows.front();
    for (QString &name : names)
        name = name.trimmed();
    qsizetype lastNamed = names.size() - 1;
    while (lastNamed >= 0 && names.at(lastNamed).isEmpty())
        --lastNamed;
    bool rejected = lastNamed < 0;
    for (qsizetype i = 0; i <= lastNamed && !rejected; ++i)
        rejected = names.at(i).isEmpty() || looksLikeValue(names.at(i));

    if (rejected) {
        names.clear();
        for (qsizetype i = 0; i < table->rows.front().size(); ++i)
            names.append(QStringLiteral("Field%1").arg(i + 1));
        table->hasHeader = false;
    } else {
        for (qsizetype i = lastNamed + 1; i < names.size(); ++i)
            names[i] = QStringLiteral("Field%1").arg(i + 1);
        // Keep names apart so each selector entry names one column.
        for (qsizetype i = 1; i < names.size(); ++i) {
            int copy = 1;
            const QString base = names.at(i);
            for (qsizetype k = 0; k < i; ++k) {
                if (names.at(k).compare(names.at(i), Qt::CaseInsensitive) == 0) {
                    names[i] = QStringLiteral("%1 (%2)").arg(base).arg(++copy);
                    k = -1; // check the new name from the start
                }
            }
        }
        table->hasHeader = true;
        table->rows.erase(table->rows.begin());
    }
    table->columns = names;
    return table;
}

std::unique_ptr<TCSVTable> OpenCSVTable(const QString &fileName, QChar separator)
{
    return CSVTableFromText(ReadStatementText(fileName), separator);
}

QChar LocaleListSeparator()
{
    return QLocale().decimalPoint() == QLatin1String(",") ? QLatin1Char(';') : QLatin1Char(',');
}

QStringList CSVSeparatorChoices()
{
    QStringList list = {QStringLiteral(","), QStringLiteral(";"), QStringLiteral("[Tab]"),
                        QStringLiteral(":"), QStringLiteral("@")};
    const QString own(LocaleListSeparator());
    if (!list.contains(own))
        list.prepend(own);
    return list;
}

QChar GetFieldSeparator(const QString &choice)
{
    if (choice == QLatin1String("[Tab]"))
        return QLatin1Char('\t');
    if (choice.isEmpty())
        return LocaleListSeparator();
    return choice.at(0);
}

namespace {

int findColumn(const QStringList &columns, const QStringList &keywords)
{
    for (const QString &keyword : keywords) {
        const QString upper = keyword.toUpper();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns.at(i).toUpper().contains(upper))
                return int(i);
        }
    }
    return -1;
}

} // namespace

TCSVConfig PreselectCSVColumns(const QStringList &columns)
{
    TCSVConfig config;
    config.DateField = findColumn(columns, {QStringLiteral("date")});
    config.AccountField = findColumn(columns, {QStringLiteral("account")});
    config.CheckNumField = findColumn(columns, {QStringLiteral("check"), QStringLiteral("cheque")});
    config.AmountOutField = findColumn(columns, {QStringLiteral("Debit")});
    if (config.AmountOutField >= 0) {
        config.TwoAmountFields = true;
        config.AmountInField = findColumn(columns, {QStringLiteral("Credit")});
    } else {
        config.AmountInField = findColumn(
            columns, {QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("CAD"),
                      QStringLiteral("AUD"), QStringLiteral("USD"), QStringLiteral("amount")});
    }
    config.Description1Field =
        findColumn(columns, {QStringLiteral("payee"), QStringLiteral("description"),
                             QStringLiteral("memo"), QStringLiteral("notes")});
    config.Description2Field = findColumn(columns, {QStringLiteral("description 2")});
    config.ReferenceField = findColumn(columns, {QStringLiteral("refer")});
    config.CategoryField =
        findColumn(columns, {QStringLiteral("Category"), QStringLiteral("payee")});
    return config;
}

bool ParseCSVMapSpec(const QString &text, TCSVMapSpec &spec, QString &error)
{
    static const QStringList keys = {
        QStringLiteral("sep"),   QStringLiteral("date"),    QStringLiteral("account"),
        QStringLiteral("check"), QStringLiteral("amount"),  QStringLiteral("credit"),
        QStringLiteral("debit"), QStringLiteral("payee"),   QStringLiteral("memo"),
        QStringLiteral("ref"),   QStringLiteral("category")};
    spec = TCSVMapSpec();
    const QStringList items = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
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
        spec.assignments.append({key, value});
    }
    return true;
}

bool ApplyCSVMapSpec(const TCSVMapSpec &spec, const TCSVTable &table, TCSVConfig &config,
                     QString &error)
{
    config = PreselectCSVColumns(table.columns);
    bool creditOrDebit = false;
    bool amountNamed = false;
    // Credit or debit named over a preselected single amount column: that column is not the
    // credit column unless the mapping names it.
    const auto twoColumns = [&] {
        if (!config.TwoAmountFields && !amountNamed)
            config.AmountInField = -1;
        config.TwoAmountFields = true;
        creditOrDebit = true;
    };
    for (const auto &[key, value] : spec.assignments) {
        int column = -1;
        if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            column = -1;
        } else if (value.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const int number = value.mid(1).toInt(&ok);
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
    }
    return true;
}

namespace {

// Reads an amount column's text; an empty text is 0 without a word, an unreadable one marks the
// record.
qint64 readAmount(QStringView text, TParsedTransaction &record)
{
    qint64 value = 0;
    if (text.trimmed().isEmpty())
        return 0;
    if (!TryParseMoney(text, value)) {
        record.AddParseIssue(ParseIssue::AmountUnreadable);
        return 0;
    }
    return value;
}

bool validColumn(const TCSVTable &table, int column)
{
    return column >= 0 && column < table.columns.size();
}

// The text of `column` in `row` without a copy; empty for a column the row does not have.
QStringView cell(const TCSVTable &table, size_t row, int column)
{
    if (row >= table.rows.size() || column < 0)
        return QStringView();
    const QStringList &fields = table.rows[row];
    return column < fields.size() ? QStringView(fields.at(column)) : QStringView();
}

} // namespace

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
    CallLoad(LoadCallback, LoadMode::Start, 0);
    // The account stays for the whole reading, also across a restart.
    TParsedAccountHold account(TParsedAccount::Create(fileName));
    TDateLayoutDetector dates(dateFormat);
    int count = 0;
    const bool hasDate = validColumn(*table, config.DateField);
    for (size_t row = 0; row < table->rows.size();) {
        if (!CallLoad(LoadCallback, LoadMode::Progress, count))
            break;
        auto t = std::make_unique<TParsedTransaction>(account.get());
        if (hasDate) {
            double date = 0;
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
                t->SetDate(Today());
                t->AddParseIssue(ParseIssue::DateUnreadable);
                break;
            }
        } else {
            t->AddParseIssue(ParseIssue::DateUnreadable); // no date column: the date stays 0
        }

        const QStringView amountText = validColumn(*table, config.AmountInField)
                                           ? cell(*table, row, config.AmountInField)
                                           : QStringView();
        const qint64 amount = readAmount(amountText, *t);
        qint64 debit = 0;
        if (config.TwoAmountFields && validColumn(*table, config.AmountOutField)) {
            // A debit column holds money out whether or not the bank writes a minus sign.
            debit = std::abs(readAmount(cell(*table, row, config.AmountOutField), *t));
        }
        const qint64 d = amount - debit;
        if (d > 0) {
            t->SetAmountIn(MoneyToDouble(d));
            t->SetTransactionType(2);
        } else {
            t->SetAmountOut(d < 0 ? MoneyToDouble(-d) : 0.0);
            t->SetTransactionType(1);
        }
        auto column = [&](int field) {
            return validColumn(*table, field) ? table->text(row, field).trimmed() : QString();
        };
        t->SetPayee(column(config.Description1Field));
        t->SetMemo(column(config.Description2Field));
        t->SetCheckNum(column(config.CheckNumField));
        t->SetReference(column(config.ReferenceField));
        if (validColumn(*table, config.CategoryField))
            t->SetRawCategory(column(config.CategoryField));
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
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int TCSVTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_table)
        return 0;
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
    return m_table->text(size_t(index.row()), index.column());
}

QVariant TCSVTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_table)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_table->columns.size()
                   ? QVariant(m_table->columns.at(section))
                   : QVariant();
    return section + 1;
}
