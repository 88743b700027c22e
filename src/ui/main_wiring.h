#pragma once

#include "ui/main.h"

#include <QList>
#include <QPair>

class QAction;
class QMenu;
class TAddRecurringPanel;
class TCategoryTrendChart;
class TExpensesPieChart;
class TQuickEntryPanel;
class TTotalsOverviewChart;

// The windows the main window opens its commands in, and the captions of those commands.
struct TfmMain::TWiring
{
    TQuickEntryPanel *panel = nullptr;
    TAddRecurringPanel *recurringPanel = nullptr;
    TTotalsOverviewChart *overview = nullptr;
    TExpensesPieChart *pie = nullptr;
    TCategoryTrendChart *trend = nullptr;
    // Actions and the TfmMain text id of their caption.
    QList<QPair<QAction *, quint16>> captions;
    QMenu *helpMenu = nullptr;
    QMenu *categoriesPrint = nullptr;
    QMenu *categoriesNew = nullptr;
};
