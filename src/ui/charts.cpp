/*
 * Chart widgets of the overview pages. TChartView adds printing, image saving and palette colours
 * to a chart. TTotalsOverviewChart and TExpensesPieChart take their numbers from the chart data
 * functions, rebuild series and axes on every draw, and keep the data module and date so that a
 * changed check box or radio button can redraw. Until their draw method has run once, redraw does
 * nothing. TCategoryTrendChart is itself a chart view and draws one category's line. Every draw
 * ends with ApplyTheme, so that newly created axes take the palette's colours.
 */
#include "ui/charts.h"

#include "data/data_module.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString money(double value)
{
    // Two decimals with the user's locale separators, e.g. 1234.5 gives "1,234.50" in an English
    // locale.
    return QLocale().toString(value, 'f', 2);
}

bool paletteIsDark(const QPalette &palette)
{
    // Lightness runs 0 to 255; a window colour below 128 counts as dark and picks the dark chart
    // theme.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

// ---------------------------------------------------------------- TChartView

TChartView::TChartView(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setAnimationOptions(QChart::NoAnimation);
    // setTheme sets the chart's own background, title and axis colours, so ApplyTheme has to
    // follow it to override them.
    chart()->setTheme(paletteIsDark(palette()) ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    ApplyTheme();
}

void TChartView::ApplyTheme()
{
    // Only the data colours are fixed; the chart's own colours follow the desktop.
    const QPalette pal = palette();
    chart()->setBackgroundBrush(pal.color(QPalette::Base));
    chart()->setTitleBrush(pal.color(QPalette::Text));
    chart()->legend()->setLabelColor(pal.color(QPalette::Text));
    // Only the axes present now are coloured; each draw adds new axes and calls ApplyTheme again.
    for (QAbstractAxis *axis : chart()->axes()) {
        axis->setLabelsColor(pal.color(QPalette::Text));
        axis->setGridLineColor(pal.color(QPalette::Mid));
    }
}

void TChartView::changeEvent(QEvent *event)
{
    QChartView::changeEvent(event);
    // A palette change recolours through ApplyTheme; the light or dark theme chosen in the
    // constructor stays.
    if (event->type() == QEvent::PaletteChange)
        ApplyTheme();
}

void TChartView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(TextPrint, this, &TChartView::PrintPreview);
    menu.addAction(TextSaveImage, this, [this] {
        const QString fileName = QFileDialog::getSaveFileName(
            this, TextSaveImage, QString(), QStringLiteral("PNG (*.png);;SVG (*.svg)"));
        // An empty name means the dialog was cancelled.
        if (fileName.isEmpty())
            return;
        QString error;
        if (!SaveImage(fileName, &error))
            ShowMessageBox(error, Mb::Ok | Mb::IconError);
    });
    menu.exec(event->globalPos());
}

void TChartView::PrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) {
        QPainter painter(target);
        // The printer's painter starts at the printable area's corner, so the paint rectangle is
        // moved to the origin and the chart fills the whole printable area.
        render(
            &painter,
            target->pageLayout()
                .paintRectPixels(target->resolution())
                .translated(-target->pageLayout().paintRectPixels(target->resolution()).topLeft()));
    });
    preview.exec();
    update();
}

bool TChartView::SaveImage(const QString &fileName, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool written = false;
    // The extension is matched without case; any other name, even one without ".png", is written
    // as PNG.
    if (fileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size());
        // A view box equal to the widget's rectangle keeps the SVG coordinates in the widget's
        // pixels.
        svg.setViewBox(rect());
        svg.setTitle(chart()->title());
        QPainter painter(&svg);
        render(&painter);
        // end() reports whether painting into the SVG succeeded.
        written = painter.end();
    } else {
        written = grab().save(&file, "PNG");
    }
    if (!written || !file.commit()) {
        if (error)
            *error = file.errorString().isEmpty() ? fileName : file.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- TTotalsOverviewChart

TTotalsOverviewChart::TTotalsOverviewChart(QWidget *parent)
    : QWidget(parent)
{
    ckIncome = new QCheckBox(this);
    ckExpenses = new QCheckBox(this);
    ckNetIncome = new QCheckBox(this);
    ckRunningTotal = new QCheckBox(this);
    btPrint = new QPushButton(QStringLiteral("Print"), this);
    Chart2 = new TChartView(this);
    Chart2->setObjectName(QStringLiteral("Chart2"));
    auto *bar = new QHBoxLayout;
    // All four series start shown; toggling any box redraws from the stored data module and date.
    for (QCheckBox *box : {ckIncome, ckExpenses, ckNetIncome, ckRunningTotal}) {
        box->setChecked(true);
        bar->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TTotalsOverviewChart::redraw);
    }
    bar->addStretch();
    bar->addWidget(btPrint);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(Chart2, 1);
    connect(btPrint, &QPushButton::clicked, Chart2, &TChartView::PrintPreview);
    // SetTexts redraws, which does nothing here because no data module is stored yet.
    SetTexts(m_texts);
}

void TTotalsOverviewChart::SetTexts(const TChartTexts &texts)
{
    m_texts = texts;
    ckIncome->setText(texts.Income);
    ckExpenses->setText(texts.Expenses);
    ckNetIncome->setText(texts.NetIncome);
    ckRunningTotal->setText(texts.RunningTotal);
    redraw();
}

void TTotalsOverviewChart::redraw()
{
    if (m_dm)
        DrawTotalsOverview(*m_dm, m_date);
}

void TTotalsOverviewChart::DrawTotalsOverview(Tdm &dm, const QDate &calendarDate)
{
    m_dm = &dm;
    m_date = calendarDate;
    // The module and date are kept before the connection check, so a later redraw tries again with
    // them.
    if (!dm.CheckConnection())
        return;
    const TTotalsOverviewData data = TotalsOverviewData(dm, calendarDate);
    QChart *chart = Chart2->chart();
    chart->removeAllSeries();
    // A removed axis is handed back to us, not deleted.
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(m_texts.OverviewTitle);

    auto *axisX = new QBarCategoryAxis;
    axisX->append(data.Labels);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);

    // Both bounds start at 0, so the value axis always includes zero.
    double low = 0;
    double high = 0;
    const auto extend = [&](const QList<double> &values) {
        for (double v : values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    auto *bars = new QBarSeries;
    const auto addBars = [&](QCheckBox *box, const QString &name, const QColor &color,
                             const QList<double> &values) {
        if (!box->isChecked())
            return;
        auto *set = new QBarSet(name);
        set->setColor(color);
        set->setBorderColor(Qt::black);
        for (double v : values)
            *set << v;
        bars->append(set);
        extend(values);
    };
    // Bar colours are fixed: green for income, red for expenses.
    addBars(ckIncome, m_texts.Income, QColor(0x00, 0x80, 0x00), data.Income);
    addBars(ckExpenses, m_texts.Expenses, QColor(0xFF, 0x00, 0x00), data.Expenses);
    // With both bar boxes unchecked the empty series was never given to the chart, so it is
    // deleted here.
    if (bars->count() > 0) {
        chart->addSeries(bars);
        bars->attachAxis(axisX);
        bars->attachAxis(axisY);
    } else {
        delete bars;
    }
    const auto addLine = [&](QCheckBox *box, const QString &name, const QList<double> &values,
                             QScatterSeries::MarkerShape shape) {
        if (!box->isChecked())
            return;
        auto *line = new QLineSeries;
        line->setName(name);
        // Each point's x is the month's index, which the category axis places at that month's bar
        // group.
        for (int i = 0; i < values.size(); ++i)
            line->append(i, values.at(i));
        // The theme gives each line its colour as it joins the chart; only the width is ours.
        chart->addSeries(line);
        QPen pen = line->pen();
        pen.setWidth(3);
        line->setPen(pen);
        line->setPointsVisible(true);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
        // The running total gets a filled square in the colour the theme gave its line; the net
        // income keeps round markers.
        if (shape == QScatterSeries::MarkerShapeRectangle) {
            QImage square(8, 8, QImage::Format_ARGB32);
            square.fill(pen.color());
            line->setLightMarker(square);
            line->setMarkerSize(7);
        } else {
            line->setMarkerSize(8);
        }
        extend(values);
    };
    addLine(ckNetIncome, m_texts.NetIncome, data.NetIncome, QScatterSeries::MarkerShapeCircle);
    addLine(ckRunningTotal, m_texts.RunningTotal, data.RunningTotal,
            QScatterSeries::MarkerShapeRectangle);
    // The minimum span of 1 keeps an all-zero chart from getting an empty range. For example, low
    // -200 and high 1800 give span 2000 and a range of -300 to 1900 before rounding to nice
    // numbers.
    const double span = std::max(high - low, 1.0);
    axisY->setRange(low < 0 ? low - span * 0.05 : 0, high + span * 0.05);
    axisY->applyNiceNumbers();
    chart->legend()->setAlignment(Qt::AlignBottom);
    Chart2->ApplyTheme();
}

// ---------------------------------------------------------------- TExpensesPieChart

TExpensesPieChart::TExpensesPieChart(QWidget *parent)
    : QWidget(parent)
{
    // Builds a group box of two or three radio buttons in one exclusive button group and checks
    // the first. buttonToggled fires for the button turned off and for the one turned on, so
    // redrawing only on `on` draws once per switch.
    const auto group = [this](QRadioButton *&first, QRadioButton *&second, QRadioButton **third) {
        auto *box = new QGroupBox(this);
        auto *layout = new QHBoxLayout(box);
        auto *buttons = new QButtonGroup(box);
        first = new QRadioButton(box);
        second = new QRadioButton(box);
        for (QRadioButton *b : {first, second}) {
            layout->addWidget(b);
            buttons->addButton(b);
        }
        if (third) {
            *third = new QRadioButton(box);
            layout->addWidget(*third);
            buttons->addButton(*third);
        }
        first->setChecked(true);
        connect(buttons, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool on) {
            if (on)
                redraw();
        });
        return box;
    };
    // Two rows, so the page fits a small screen.
    auto *bar = new QHBoxLayout;
    bar->addWidget(group(rbCurrentMonth, rbYearToDate, &rbLast12Months));
    bar->addStretch();
    btPrint = new QPushButton(QStringLiteral("Print"), this);
    bar->addWidget(btPrint);
    auto *second = new QHBoxLayout;
    second->addWidget(group(rbCategories, rbGroups, nullptr));
    second->addWidget(group(rbTop10, rbAll, nullptr));
    second->addStretch();
    PieChartExpenses = new TChartView(this);
    PieChartExpenses->setObjectName(QStringLiteral("PieChartExpenses"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(second);
    layout->addWidget(PieChartExpenses, 1);
    connect(btPrint, &QPushButton::clicked, PieChartExpenses, &TChartView::PrintPreview);
    // English captions in the order of the seven buttons; the translator may replace them
    // afterwards.
    SetTexts(m_texts, {QStringLiteral("Current Month"), QStringLiteral("Year To Date"),
                       QStringLiteral("Last 12 Months"), QStringLiteral("Categories"),
                       QStringLiteral("Groups"), QStringLiteral("Top 10"), QStringLiteral("All")});
    // The destructor removes this page again with RemoveForm.
    Translator().Translate(this);
}

TExpensesPieChart::~TExpensesPieChart()
{
    Translator().RemoveForm(this);
}

void TExpensesPieChart::Translate(quint16 id, const QString &value)
{
    const QList<QAbstractButton *> choices{
        rbCurrentMonth, rbYearToDate, rbLast12Months, rbCategories, rbGroups, rbTop10, rbAll};
    // Ids 34001 to 34007 map in order to the seven choices, e.g. 34003 to "Last 12 Months"; 34008
    // captions this page's print button and the other page's.
    if (id >= 34001 && id < 34001 + choices.size()) {
        choices.at(id - 34001)->setText(value);
    } else if (id == 34008) {
        btPrint->setText(value);
        if (OtherPrint)
            OtherPrint->setText(value);
    }
}

void TExpensesPieChart::SetTexts(const TChartTexts &texts, const QStringList &choiceCaptions)
{
    m_texts = texts;
    const QList<QRadioButton *> buttons{rbCurrentMonth, rbYearToDate, rbLast12Months, rbCategories,
                                        rbGroups,       rbTop10,      rbAll};
    // Extra captions are ignored, and buttons without a caption keep their text.
    for (int i = 0; i < buttons.size() && i < choiceCaptions.size(); ++i)
        buttons.at(i)->setText(choiceCaptions.at(i));
    redraw();
}

TPiePeriod TExpensesPieChart::Period() const
{
    // Neither of the other two buttons checked means the current month.
    return rbYearToDate->isChecked()     ? TPiePeriod::YearToDate
           : rbLast12Months->isChecked() ? TPiePeriod::Last12Months
                                         : TPiePeriod::CurrentMonth;
}

bool TExpensesPieChart::ByGroups() const
{
    return rbGroups->isChecked();
}

bool TExpensesPieChart::All() const
{
    return rbAll->isChecked();
}

void TExpensesPieChart::redraw()
{
    if (m_dm)
        DrawExpensesPie(*m_dm, m_date);
}

void TExpensesPieChart::DrawExpensesPie(Tdm &dm, const QDate &calendarDate)
{
    m_dm = &dm;
    m_date = calendarDate;
    if (!dm.CheckConnection())
        return;
    const TExpensesPieData data =
        ExpensesPieData(dm, calendarDate, Period(), ByGroups(), All(), m_texts);
    QChart *chart = PieChartExpenses->chart();
    chart->removeAllSeries();
    chart->setTitle(data.Title);
    // The Base colour paints the Net Income slice, so it looks like an empty part of the pie, with
    // the text-coloured outline drawn around it.
    const QColor window = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::Text);

    const auto build = [&](const QList<TPieSlice> &slices, double size, bool percentages) {
        auto *pie = new QPieSeries;
        pie->setPieSize(size);
        double total = 0;
        for (const TPieSlice &s : slices)
            total += s.Value;
        QPieSlice *biggest = nullptr;
        QList<QColor> colors;
        for (int i = 0; i < slices.size(); ++i) {
            const TPieSlice &s = slices.at(i);
            auto *slice = pie->append(s.Name, s.Value);
            // The Net Income index refers only to the outer pie, the one built with percentages.
            const bool netIncome = percentages && i == data.NetIncomeSlice;
            colors.append(netIncome ? window : s.Color);
            const QString detail =
                percentages ? QLocale().toString(total > 0 ? s.Value * 100 / total : 0, 'f', 1) +
                                  QLatin1Char('%')
                            : money(s.Value);
            slice->setLabel(s.Name + QStringLiteral(" ") + detail);
            // Labels of thin slices would pile up on each other; the legend names them all.
            slice->setLabelVisible(total <= 0 || s.Value / total >= 0.03);
            slice->setLabelArmLengthFactor(0.12);
            // The largest slice is pulled out; on a tie the first one stays.
            if (!biggest || s.Value > biggest->value())
                biggest = slice;
        }
        if (biggest) {
            biggest->setExploded(true);
            biggest->setExplodeDistanceFactor(0.12);
        }
        chart->addSeries(pie);
        // The chart's theme dresses the slices as the series joins it: the data colours and the
        // outlines in the text colour (which shows the Net Income slice) come after.
        for (int i = 0; i < pie->count(); ++i) {
            QPieSlice *slice = pie->slices().at(i);
            slice->setColor(colors.at(i));
            slice->setBorderColor(text);
            slice->setLabelColor(text);
        }
        return pie;
    };
    // With an inner pie the outer one grows to 0.6 and the inner one takes 0.3 of the chart.
    build(data.Slices, data.Inner.isEmpty() ? 0.55 : 0.6, true);
    if (!data.Inner.isEmpty()) {
        QPieSeries *inner = build(data.Inner, 0.3, false);
        inner->setName(m_texts.Income);
        inner->setLabelsVisible(false);
        // A hole size of 0 draws the inner pie as a solid disc.
        inner->setHoleSize(0);
    }
    // The legend lists each slice with its value, the inner pie's after the expenses'.
    QList<TPieSlice> all = data.Slices;
    all += data.Inner;
    const QList<QLegendMarker *> markers = chart->legend()->markers();
    // Markers follow the series order and then the slice order, which matches the joined list; the
    // loop stops at the shorter of the two.
    for (int i = 0; i < markers.size() && i < all.size(); ++i)
        markers.at(i)->setLabel(all.at(i).Name + QStringLiteral(": ") + money(all.at(i).Value));
    chart->legend()->setAlignment(Qt::AlignRight);
    PieChartExpenses->ApplyTheme();
}

// ---------------------------------------------------------------- TCategoryTrendChart

TCategoryTrendChart::TCategoryTrendChart(QWidget *parent)
    : TChartView(parent)
{
    setObjectName(QStringLiteral("Chart1"));
    setMinimumWidth(50);
    // A single line needs no legend, and the small margins suit the narrow view.
    chart()->legend()->hide();
    chart()->setMargins(QMargins(2, 2, 2, 2));
}

void TCategoryTrendChart::DrawCategoryTrend(Tdm &dm, int catid, const QDate &calendarDate)
{
    QChart *c = chart();
    // The chart is cleared before the data is read, so a negative id or a closed budget file
    // leaves it empty.
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    const TCategoryTrendData data = CategoryTrendData(dm, catid, calendarDate);
    if (data.Values.isEmpty())
        return;
    auto *line = new QLineSeries;
    QPen pen(data.Color);
    pen.setWidth(3);
    line->setPen(pen);
    line->setPointsVisible(true);
    for (int i = 0; i < data.Values.size(); ++i)
        line->append(i, data.Values.at(i));
    // The chart is narrow: the months and their amounts are in its tooltip.
    auto *axisX = new QBarCategoryAxis;
    axisX->append(data.Labels);
    axisX->setLabelsVisible(false);
    QStringList tip;
    for (int i = 0; i < data.Values.size(); ++i)
        tip << data.Labels.at(i) + QStringLiteral(": ") + money(data.Values.at(i));
    setToolTip(tip.join(QLatin1Char('\n')));
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    // Values is not empty here, so both iterators are valid.
    const auto [low, high] = std::minmax_element(data.Values.cbegin(), data.Values.cend());
    // Zero is always on the axis. For example, values 50 to 400 give span 400 and a range of 0 to
    // 440; values -100 to 300 give a range of -100 to 340.
    const double span = std::max(*high - std::min(*low, 0.0), 1.0);
    axisY->setRange(std::min(*low, 0.0), *high + span * 0.1);
    axisY->applyNiceNumbers();
    c->addSeries(line);
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisY, Qt::AlignLeft);
    line->attachAxis(axisX);
    line->attachAxis(axisY);
    // The new axes take the palette's colours.
    ApplyTheme();
}
