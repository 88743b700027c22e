/*
 * Builds the month's totals display and chooses the colours of its figures. Each group is a framed
 * grid with a bold title row and rows of a caption and a value. Captions are collected by row
 * position into income, expense and net lists, so Retranslate can set all of them at once. The
 * side-bar place stacks the actual, expected and running groups vertically, and the bottom place
 * sets them side by side and adds a day group. The net, expected total and running figures are
 * drawn as rounded shapes whose background comes from TotalsColor.
 */
#include "ui/totals_panels.h"

#include "shell/date_utils.h"
#include "ui/grid_styles.h"
#include "ui/main_texts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

QColor TotalsColor(double p, double q)
{
    // A negative side moves to the other side as its opposite, so both sides end non-negative: p =
    // -20, q = 30 becomes p = 0, q = 50.
    if (p < 0) {
        q -= p;
        p = 0;
    }
    if (q < 0) {
        p -= q;
        q = 0;
    }
    int r = 255;
    int g = 255;
    const int b = 104;
    if (p == 0 && q == 0) {
        // pale yellow
    } else if (p > q) {
        // Red falls from 255 towards 102 as the surplus grows, and it reaches 102 once the surplus
        // is a third of p. For example, p = 100, q = 80 gives 255 - trunc(60 / 100 * 153) = 164,
        // and p = 100, q = 50 gives 102.
        r = (p - q) * 3 > p ? 102 : 255 - int(std::trunc((p - q) * 3 / p * 153));
    } else {
        // The mirror case lowers green in the same way. Equal non-zero sides give q - p = 0, so
        // green stays 255 and the colour is pale yellow.
        g = (q - p) * 3 > q ? 102 : 255 - int(std::trunc((q - p) * 3 / q * 153));
    }
    return QColor(r, g, b);
}

QColor TotalsColor(TMoneySum income, TMoneySum expense)
{
    return TotalsColor(income.ToDouble(), expense.ToDouble());
}

namespace {

QLabel *valueLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The expected net income's explanation: negative numbers in parentheses.
QString inParentheses(TMoneySum value)
{
    // A negative value shows its absolute amount in parentheses; whether the parentheses apply
    // depends on the rounded cents.
    const QString text = FormatAmount(value.IsNegative() ? -value : value);
    return value.RoundedCents() < 0 ? QStringLiteral("(") + text + QStringLiteral(")") : text;
}

} // namespace

TTotalsPanels::TTotalsPanels(Place place, QWidget *parent)
    : QWidget(parent)
    , m_place(place)
{
    setObjectName(place == Place::SideBar ? QStringLiteral("paTotals")
                                          : QStringLiteral("paBottomTotals"));
    // In the bottom place, widgets get a "Bottom" suffix on their object names, so the two
    // instances have different names.
    const QString twin = place == Place::Bottom ? QStringLiteral("Bottom") : QString();
    laIncome = valueLabel(QStringLiteral("laIncome") + twin, this);
    laExpenses = valueLabel(QStringLiteral("laExpenses") + twin, this);
    laNetIncome = valueLabel(QStringLiteral("laNetIncome") + twin, this);
    laExpectedIncome = valueLabel(QStringLiteral("laExpectedIncome") + twin, this);
    laExpectedExpense = valueLabel(QStringLiteral("laExpectedExpense") + twin, this);
    laExpectedTotal = valueLabel(QStringLiteral("laExpectedTotal") + twin, this);
    laRunningTotal = valueLabel(QStringLiteral("laRunningTotal") + twin, this);

    QWidget *actual = group(QStringLiteral("paActualTotals") + twin, m_actualTitle);
    QWidget *expected = group(QStringLiteral("paExpectedTotals") + twin, m_expectedTitle);
    QWidget *running = group(QStringLiteral("paRunningTotal") + twin, m_runningTitle);
    // The caption of row i joins the i-th caption list, so a group with two values fills only the
    // income and expense lists. The value labels move into the panel, below the title row.
    const auto rows = [this](QWidget *panel, const QList<QLabel *> &values) {
        auto *grid = static_cast<QGridLayout *>(panel->layout());
        const QList<QList<QLabel *> *> captions{&m_incomeCaptions, &m_expenseCaptions,
                                                &m_netCaptions};
        for (int i = 0; i < values.size(); ++i) {
            auto *caption = new QLabel(panel);
            caption->setBuddy(values[i]);
            captions[i]->append(caption);
            grid->addWidget(caption, i + 1, 0);
            values[i]->setParent(panel);
            grid->addWidget(values[i], i + 1, 1);
        }
    };
    rows(actual, {laIncome, laExpenses, laNetIncome});
    rows(expected, {laExpectedIncome, laExpectedExpense, laExpectedTotal});
    laRunningTotal->setParent(running);
    // The running total spans both columns and has no caption of its own.
    static_cast<QGridLayout *>(running->layout())->addWidget(laRunningTotal, 1, 0, 1, 2);

    QBoxLayout *layout = nullptr;
    if (place == Place::SideBar) {
        layout = new QVBoxLayout(this);
    } else {
        layout = new QHBoxLayout(this);
        QWidget *day = group(QStringLiteral("paTodayBottom"), m_dayTitle);
        laDayIncome = valueLabel(QStringLiteral("laDayIncomeBottom"), day);
        laDayExpense = valueLabel(QStringLiteral("laDayExpenseBottom"), day);
        rows(day, {laDayIncome, laDayExpense});
        layout->addWidget(actual);
        layout->addWidget(expected);
        layout->addWidget(running);
        layout->addWidget(day);
        layout->setContentsMargins(0, 0, 0, 0);
        // The bottom place sets the same starting shapes before it returns early.
        for (QLabel *label : {laNetIncome, laExpectedTotal, laRunningTotal})
            showOnShape(label, TMoneySum(), QColor(0xAA, 0xFF, 0xAA));
        return;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(actual);
    layout->addWidget(expected);
    layout->addWidget(running);
    // Light green until the first refresh.
    for (QLabel *label : {laNetIncome, laExpectedTotal, laRunningTotal})
        showOnShape(label, TMoneySum(), QColor(0xAA, 0xFF, 0xAA));
}

QWidget *TTotalsPanels::group(const QString &name, QLabel *&title)
{
    auto *panel = new QFrame(this);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    title = new QLabel(panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // The title spans both columns of row 0, and the caller's title pointer is filled here for
    // Retranslate.
    grid->addWidget(title, 0, 0, 1, 2);
    return panel;
}

void TTotalsPanels::showOnShape(QLabel *label, TMoneySum value, const QColor &color)
{
    label->setText(FormatAmount(value));
    // The data colour is fixed; its text is chosen to read on it in any theme.
    const QColor text = GridColors::ReadableOn(color, Qt::black);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; "
                                        "border-radius: 5px; padding: 1px 6px; }")
                             .arg(color.name(), text.name()));
}

void TTotalsPanels::ShowActual(TMoneySum totalIn, TMoneySum totalOut, TMoneySum netIncome,
                               TMoneySum runningTotal)
{
    laIncome->setText(FormatAmount(totalIn));
    laExpenses->setText(FormatAmount(totalOut));
    showOnShape(laNetIncome, netIncome, TotalsColor(totalIn, totalOut));
    // The running total is compared with zero, so any positive total is full green (r = 102) and
    // any negative one is full red (g = 102).
    showOnShape(laRunningTotal, runningTotal, TotalsColor(runningTotal, TMoneySum()));
}

void TTotalsPanels::ShowExpected(TMoneySum totalIn, TMoneySum totalOut, TMoneySum expectedIn,
                                 TMoneySum expectedOut)
{
    laExpectedIncome->setText(FormatAmount(expectedIn));
    laExpectedExpense->setText(FormatAmount(expectedOut));
    // With totalIn 500, totalOut 200, expectedIn 100 and expectedOut 300, the tooltip reads 300 +
    // 100 - 300 = 100, and the colour compares 600 with 500.
    const TMoneySum netIncome = totalIn - totalOut;
    const TMoneySum value = netIncome + expectedIn - expectedOut;
    showOnShape(laExpectedTotal, value, TotalsColor(totalIn + expectedIn, totalOut + expectedOut));
    const QString hint = QStringLiteral("%1 + %2 - %3 = %4")
                             .arg(inParentheses(netIncome), inParentheses(expectedIn),
                                  inParentheses(expectedOut), inParentheses(value));
    laExpectedTotal->setToolTip(hint);
}

void TTotalsPanels::ShowDay(const QString &label, TMoneySum income, TMoneySum expense)
{
    // Only the bottom place creates the day title, so in the side bar this call does nothing.
    if (!m_dayTitle)
        return;
    m_dayTitle->setText(label.trimmed());
    laDayIncome->setText(FormatAmount(income));
    laDayExpense->setText(FormatAmount(expense));
}

void TTotalsPanels::Retranslate(const TMainTexts &texts)
{
    // The side-bar running title uses the text with a colon and the bottom one uses the plain
    // text; the other titles are the same in both places.
    if (m_place == Place::SideBar) {
        m_actualTitle->setText(texts(TMainTexts::idActual));
        m_expectedTitle->setText(texts(TMainTexts::idExpected));
        m_runningTitle->setText(texts(TMainTexts::idRunningTotalColon));
    } else {
        m_actualTitle->setText(texts(TMainTexts::idActual));
        m_expectedTitle->setText(texts(TMainTexts::idExpected));
        m_runningTitle->setText(texts(TMainTexts::idRunningTotal));
    }
    // In the bottom place, these lists also hold the captions of the day group.
    for (QLabel *l : m_incomeCaptions)
        l->setText(texts(TMainTexts::idIncomeColon));
    for (QLabel *l : m_expenseCaptions)
        l->setText(texts(TMainTexts::idExpensesColon));
    for (QLabel *l : m_netCaptions)
        l->setText(texts(TMainTexts::idNetIncomeColon));
}
