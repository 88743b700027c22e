#pragma once

#include "i18n/translator.h"
#include "reports/chart_data.h"

#include <QChartView>
#include <QDate>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;
class Tdm;

// A chart that can be printed (with a preview) or saved as a PNG or SVG picture from its
// context menu, and that follows the light or dark palette of the desktop.
class TChartView : public QChartView
{
    Q_OBJECT

public:
    explicit TChartView(QWidget *parent = nullptr);

    void PrintPreview();
    // Background, titles, legend and axes in the colours of the current palette.
    void ApplyTheme();
    // Writes the chart as PNG or SVG (by the name's extension); false with `error` set when the
    // file could not be written (the old file, if any, stays).
    bool SaveImage(const QString &fileName, QString *error = nullptr);
    // Title bar texts of the context menu and the file dialog.
    QString TextPrint = QStringLiteral("Print...");
    QString TextSaveImage = QStringLiteral("Save as Image...");

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// "Totals Overview": actual plus expected income and expenses of the twelve months ending with
// the calendar's month, with their net and the running balance.
class TTotalsOverviewChart : public QWidget
{
    Q_OBJECT

public:
    explicit TTotalsOverviewChart(QWidget *parent = nullptr);

    // Draws for the month of the date; also redrawn when a check box changes.
    void DrawTotalsOverview(Tdm &dm, const QDate &calendarDate);
    void SetTexts(const TChartTexts &texts);

    QCheckBox *ckIncome = nullptr;
    QCheckBox *ckExpenses = nullptr;
    QCheckBox *ckNetIncome = nullptr;
    QCheckBox *ckRunningTotal = nullptr;
    QPushButton *btPrint = nullptr;
    TChartView *Chart2 = nullptr;

private:
    void redraw();

    TChartTexts m_texts;
    Tdm *m_dm = nullptr;
    QDate m_date;
};

// "Expenses Overview": the pie of the expenses of the month, the year to date or the last twelve
// months, by category or by group.
class TExpensesPieChart : public QWidget, public ITranslatable
{
    Q_OBJECT

public:
    explicit TExpensesPieChart(QWidget *parent = nullptr);
    ~TExpensesPieChart() override;
    // The choices and the print buttons of both overview pages (section TfmCharts).
    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmCharts"); }
    // The overview page's print button takes the same caption.
    QPushButton *OtherPrint = nullptr;

    void DrawExpensesPie(Tdm &dm, const QDate &calendarDate);
    void SetTexts(const TChartTexts &texts, const QStringList &choiceCaptions);

    TPiePeriod Period() const;
    bool ByGroups() const;
    bool All() const;

    QRadioButton *rbCurrentMonth = nullptr;
    QRadioButton *rbYearToDate = nullptr;
    QRadioButton *rbLast12Months = nullptr;
    QRadioButton *rbCategories = nullptr;
    QRadioButton *rbGroups = nullptr;
    QRadioButton *rbTop10 = nullptr;
    QRadioButton *rbAll = nullptr;
    QPushButton *btPrint = nullptr;
    TChartView *PieChartExpenses = nullptr;

private:
    void redraw();

    TChartTexts m_texts;
    Tdm *m_dm = nullptr;
    QDate m_date;
};

// The six-month trend of the category of the current totals row (Categories page).
class TCategoryTrendChart : public TChartView
{
    Q_OBJECT

public:
    explicit TCategoryTrendChart(QWidget *parent = nullptr);
    // A negative id (or no budget file) only clears the chart.
    void DrawCategoryTrend(Tdm &dm, int catid, const QDate &calendarDate);
};
