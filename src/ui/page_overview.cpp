#include "ui/page_overview.h"

#include "ui/main_texts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TPageOverview::TPageOverview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsTotal"));
    pcCharts = new QTabWidget(this);
    pcCharts->setObjectName(QStringLiteral("pcCharts"));
    tsTotalsOverview = new QWidget(pcCharts);
    tsTotalsOverview->setObjectName(QStringLiteral("tsTotalsOverview"));
    tsExpensesOverview = new QWidget(pcCharts);
    tsExpensesOverview->setObjectName(QStringLiteral("tsExpensesOverview"));
    pcCharts->addTab(tsTotalsOverview, QString());
    pcCharts->addTab(tsExpensesOverview, QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(pcCharts);
}

void TPageOverview::Retranslate(const TMainTexts &texts)
{
    pcCharts->setTabText(0, texts(TMainTexts::idTotalsOverview));
    pcCharts->setTabText(1, texts(TMainTexts::idExpensesOverview));
}
