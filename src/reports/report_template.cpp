/*
 * Turns a report template's JSON text into a TReportTemplate. Absent keys keep the struct's
 * defaults or read as empty, zero or false, while malformed entries throw TReportError naming the
 * template. LoadReportTemplate reads the named resource and passes its bytes to
 * ParseReportTemplate. That function fills the page and texts first, then the columns and groups
 * in the order their arrays give them.
 */
#include "reports/report_template.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An absent or empty format means Text; any other unknown word throws rather than falling back.
TReportTemplate::Format formatOf(const QString &text, const QString &name)
{
    if (text.isEmpty() || text == QLatin1String("text"))
        return TReportTemplate::Format::Text;
    if (text == QLatin1String("date"))
        return TReportTemplate::Format::Date;
    if (text == QLatin1String("amount"))
        return TReportTemplate::Format::Amount;
    if (text == QLatin1String("count"))
        return TReportTemplate::Format::Count;
    throw TReportError(
        QStringLiteral("Report template %1: unknown format \"%2\".").arg(name, text));
}

} // namespace

TReportTemplate ParseReportTemplate(const QByteArray &text, const QString &name)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw TReportError(
            QStringLiteral("Report template %1 does not load: %2.").arg(name, error.errorString()));
    const QJsonObject o = doc.object();
    TReportTemplate t;
    t.name = name;
    const QJsonObject page = o.value(QLatin1String("page")).toObject();
    // A missing width or height keeps the default page size of 215.9 by 279.4 mm.
    t.pageWidthMm = page.value(QLatin1String("width")).toDouble(t.pageWidthMm);
    t.pageHeightMm = page.value(QLatin1String("height")).toDouble(t.pageHeightMm);
    const QJsonArray margins = page.value(QLatin1String("margins")).toArray();
    // Margins apply only as a full set of four, in the order left, top, right, bottom; any other
    // count keeps all four defaults.
    if (margins.size() == 4) {
        t.marginLeftMm = margins[0].toDouble();
        t.marginTopMm = margins[1].toDouble();
        t.marginRightMm = margins[2].toDouble();
        t.marginBottomMm = margins[3].toDouble();
    }
    t.title = o.value(QLatin1String("title")).toString();
    t.period = o.value(QLatin1String("period")).toString();
    t.detailIndent = o.value(QLatin1String("indent")).toDouble();
    t.bodyPixels = o.value(QLatin1String("body")).toInt(12);
    t.columnTitlesOnEveryPage = o.value(QLatin1String("columnTitlesOnEveryPage")).toBool();
    t.summary = o.value(QLatin1String("summary")).toString();
    // An entry that is not an object reads as an empty object and so fails the value check below.
    for (const QJsonValue &v : o.value(QLatin1String("columns")).toArray()) {
        const QJsonObject c = v.toObject();
        TReportTemplate::Column column;
        column.title = c.value(QLatin1String("title")).toString();
        // The value splits on "-": the first term is added and the rest subtracted, so "In - Out"
        // gives plus [In] and minus [Out]. An empty term throws, which catches an absent value and
        // a leading or doubled "-".
        const QStringList terms =
            c.value(QLatin1String("value")).toString().split(QLatin1Char('-'));
        for (qsizetype i = 0; i < terms.size(); ++i) {
            const QString term = terms[i].trimmed();
            if (term.isEmpty())
                throw TReportError(
                    QStringLiteral("Report template %1: a column without a value.").arg(name));
            (i == 0 ? column.plus : column.minus).append(term);
        }
        column.width = c.value(QLatin1String("width")).toDouble();
        column.format = formatOf(c.value(QLatin1String("format")).toString(), name);
        column.right = c.value(QLatin1String("align")).toString() == QLatin1String("right");
        column.wrap = c.value(QLatin1String("wrap")).toBool();
        column.sum = c.value(QLatin1String("sum")).toBool();
        // Checked after the whole column is read, so an unknown format is reported before a
        // missing width.
        if (column.width <= 0)
            throw TReportError(
                QStringLiteral("Report template %1: a column without a width.").arg(name));
        t.columns.push_back(column);
    }
    for (const QJsonValue &v : o.value(QLatin1String("groups")).toArray()) {
        const QJsonObject g = v.toObject();
        TReportTemplate::Group group;
        group.key = g.value(QLatin1String("key")).toString();
        group.header = g.value(QLatin1String("header")).toString();
        group.indent = g.value(QLatin1String("indent")).toDouble();
        group.rule = g.value(QLatin1String("rule")).toBool();
        group.columnTitles = g.value(QLatin1String("columnTitles")).toBool();
        group.colorShape = g.value(QLatin1String("colorShape")).toBool();
        group.footer = g.value(QLatin1String("footer")).toString();
        // Only the key is required; the other group fields may be absent.
        if (group.key.isEmpty())
            throw TReportError(
                QStringLiteral("Report template %1: a group without a key.").arg(name));
        t.groups.push_back(group);
    }
    // Checked last, so a template without columns throws only after its groups have parsed.
    if (t.columns.empty())
        throw TReportError(QStringLiteral("Report template %1 has no columns.").arg(name));
    return t;
}

TReportTemplate LoadReportTemplate(const QString &name)
{
    QFile file(QStringLiteral(":/reports/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw TReportError(QStringLiteral("The report template %1 is missing.").arg(name));
    return ParseReportTemplate(file.readAll(), name);
}
