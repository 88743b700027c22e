#include "ui/page_schedule.h"
#include "ui/page_parts.h"

#include "data/data_module.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "ui/data_grid.h"
#include "ui/grid_delegate.h"
#include "ui/main_texts.h"
#include "ui/search_box.h"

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

using namespace PageParts;

TPageSchedule::TPageSchedule(Tdm *dm, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsSchedule"));
    tbSchedule = toolBar(QStringLiteral("tbSchedule"), this);
    btDelete = toolAction(tbSchedule, QStringLiteral("btDeleteSchedule"),
                          themed("edit-delete", QStyle::SP_TrashIcon, this));
    tbSchedule->addSeparator();
    edSearchSchedule = new TSearchBox(QStringLiteral("edSearchSchedule"), 121, this);
    tbSchedule->addWidget(edSearchSchedule);
    tbSchedule->addSeparator();
    btProcess = toolAction(tbSchedule, QStringLiteral("btProcess"),
                           themed("media-playback-start", QStyle::SP_MediaPlay, this));
    btProcessToday = toolAction(tbSchedule, QStringLiteral("btProcessToday"),
                                themed("go-jump-today", QStyle::SP_MediaSeekForward, this));
    grSchedule = new TDataGrid(QStringLiteral("grSchedule"), this);
    QVBoxLayout *layout = pageLayout(this);
    layout->addWidget(tbSchedule);
    layout->addWidget(grSchedule, 1);

    pmSchedule = new QMenu(this);
    pmSchedule->setObjectName(QStringLiteral("pmSchedule"));
    mnProcess = pmSchedule->addAction(btProcess->icon(), QString());
    mnProcessToday = pmSchedule->addAction(btProcessToday->icon(), QString());
    mnDelete = pmSchedule->addAction(btDelete->icon(), QString());
    pmSchedule->addSeparator();
    mnChangeBackground = pmSchedule->addAction(QString());
    grSchedule->setContextMenuPolicy(Qt::CustomContextMenu);

    if (!dm)
        return;
    TScheduleModel &model = dm->Schedules().tmSchedule();
    grSchedule->SetSource(&model,
                          {{QStringLiteral("hold"), 33, Centre},
                           {QStringLiteral("typeid"), 60, Left},
                           {QStringLiteral("name"), 110, Left},
                           {QStringLiteral("stype"), 90, Left},
                           {QStringLiteral("tnext"), 80, Left},
                           {QStringLiteral("tend"), 80, Left},
                           {QStringLiteral("inflow"), 70, Right},
                           {QStringLiteral("outflow"), 70, Right},
                           {QStringLiteral("notes"), 150, Left}},
                          &TScheduleModel::ColumnOf);
    TGridDelegate *delegate = grSchedule->Delegate();
    delegate->swatchColumn = TScheduleModel::colName;
    delegate->swatch = [dm, &model, this](const QModelIndex &index) {
        const TScheduleRow *row = model.row(index.row());
        return row ? swatchOf(dm, row->catid, grSchedule->palette()) : std::nullopt;
    };
    delegate->cellStyle = [&model, this](const QModelIndex &index, bool selected) -> TCellStyle {
        const TScheduleRow *row = model.row(index.row());
        return row ? ScheduleCellStyle(*row, index.column(), selected, MonthStart, MonthEnd, Now(),
                                       grSchedule->palette())
                   : TCellStyle();
    };
}

void TPageSchedule::Retranslate(const TMainTexts &texts)
{
    btDelete->setText(texts(TMainTexts::idDelete));
    mnDelete->setText(texts(TMainTexts::idDelete));
    btProcess->setText(texts(TMainTexts::idProcess));
    mnProcess->setText(texts(TMainTexts::idProcess));
    btProcessToday->setText(texts(TMainTexts::idProcessToday));
    mnProcessToday->setText(texts(TMainTexts::idProcessToday));
    mnChangeBackground->setText(texts(TMainTexts::idChangeBackground));
    edSearchSchedule->SetPlaceholder(texts(TMainTexts::idSearch));
    edSearchSchedule->setToolTip(texts(TMainTexts::idSearchHint));
}
