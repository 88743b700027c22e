/*
 * Builds the recurring-transactions page: a tool bar with delete, search and two process actions,
 * a grid over the data module's schedule model, and a context menu repeating those actions. The
 * constructor makes the widgets and binds the grid to the model. WireCommands must follow before
 * any action fires, because every handler goes through the stored host. New, edit and process hand
 * their outcome to the host, which updates the views. RefreshView rereads the schedules and
 * reports how many occurrences are due, while MonthStart and MonthEnd, set from outside, feed the
 * cell colouring.
 */
#include "ui/page_schedule.h"
#include "ui/page_parts.h"

#include "app/schedule_commands.h"
#include "data/data_module.h"
#include "ledger/transaction_store.h"
#include "recurring/schedule_store.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "ui/command_actions.h"
#include "ui/data_grid.h"
#include "ui/grid_commands.h"
#include "ui/grid_delegate.h"
#include "ui/main_texts.h"
#include "ui/page_host.h"
#include "ui/schedule_actions.h"
#include "ui/search_box.h"
#include "ui/view_flags.h"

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
    // The menu items reuse the tool bar icons but are separate actions; WireCommands binds each
    // pair to the same handler.
    mnProcess = pmSchedule->addAction(btProcess->icon(), QString());
    mnProcessToday = pmSchedule->addAction(btProcessToday->icon(), QString());
    mnDelete = pmSchedule->addAction(btDelete->icon(), QString());
    pmSchedule->addSeparator();
    mnChangeBackground = pmSchedule->addAction(QString());

    // Without a data module the page keeps its widgets, but the grid gets no source, swatch or
    // colouring.
    if (!dm)
        return;
    TScheduleModel &model = dm->Schedules().tmSchedule();
    // Each entry names a model field, its column width in pixels and its alignment.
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
    // Only the name column shows the category swatch.
    delegate->swatchColumn = TScheduleModel::colName;
    // These lambdas hold the model by reference and are called at paint time, so the model must
    // outlive the grid.
    delegate->swatch = [dm, &model, this](const QModelIndex &index) {
        const TScheduleRow *row = model.row(index.row());
        return row ? swatchOf(dm, row->catid, grSchedule->palette()) : std::nullopt;
    };
    delegate->cellStyle = [&model, this](const QModelIndex &index, bool selected) -> TCellStyle {
        const TScheduleRow *row = model.row(index.row());
        // MonthStart, MonthEnd and the current time are read at each paint, so new month bounds
        // show at the next repaint.
        return row ? ScheduleCellStyle(*row, index.column(), selected, MonthStart, MonthEnd, Now(),
                                       grSchedule->palette())
                   : TCellStyle();
    };
}

TPageSchedule::~TPageSchedule() = default;

void TPageSchedule::WireCommands(TPageHost &host)
{
    m_host = &host;
    m_actions = std::make_unique<TCommandActions>(host);
    TCommandActions &actions = *m_actions;
    // Lets the schedule dialogs add a category through the host, which returns its id or 0.
    const auto addCategory = [this](int kind) { return m_host->AddCategory(kind); };
    // New may first offer to open or create a budget file; edit below runs only when a file is
    // already open.
    btNew = actions.Add(tbSchedule, TMainTexts::idNew, "btNewSchedule", [this, addCategory] {
        if (m_host->EnsureBudgetFileOpen())
            m_host->ApplyRecurringOutcome(NewScheduleCommand(
                *m_host->Data(), RecurringTextsOf(m_host->Texts()), addCategory, m_host->Window()));
    });
    const auto edit = [this, addCategory] {
        if (m_host->Connected())
            m_host->ApplyRecurringOutcome(EditScheduleCommand(
                *m_host->Data(), RecurringTextsOf(m_host->Texts()), addCategory, m_host->Window()));
    };
    btEdit = actions.Add(tbSchedule, TMainTexts::idEdit, "btEditSchedule", edit);
    // Delete was the tool bar's first action, so New and Edit are moved ahead of it.
    tbSchedule->insertActions(tbSchedule->actions().value(0), {btNew, btEdit});
    // Activating a row runs the edit through RunCommand, so its errors are shown the same way as
    // those of the tool bar command.
    connect(grSchedule, &TDataGrid::activatedRow, this, [this, edit] { m_host->RunCommand(edit); });

    // The tool bar action and its menu copy share each handler, here and in the two loops below.
    for (QAction *action : {btDelete, mnDelete})
        actions.Bind(action, [this] { DeleteSelected(); });
    connect(grSchedule, &TDataGrid::deleteRequested, this,
            [this] { m_host->RunCommand([this] { DeleteSelected(); }); });
    for (QAction *action : {btProcess, mnProcess})
        actions.Bind(action, [this] { Process(false); });
    for (QAction *action : {btProcessToday, mnProcessToday})
        actions.Bind(action, [this] { Process(true); });
    GridCommands::PopupOnRequest(grSchedule, pmSchedule);
    // The menu's first item is Process at this point; New and Edit go before it, then a separator
    // between Edit and Process.
    QAction *menuFirst = pmSchedule->actions().value(0);
    pmSchedule->insertActions(menuFirst, {btNew, btEdit});
    pmSchedule->insertSeparator(menuFirst);
    actions.Bind(mnChangeBackground, [this] { m_host->ChangeGridBackground(grSchedule); });

    // The schedule search filters through the transaction store, using the schedule view entity.
    connect(edSearchSchedule, &TSearchBox::searchChanged, this, [this](const QString &text) {
        m_host->RunCommand([this, text] {
            if (m_host->Data())
                m_host->Data()->Transactions().SetViewFilter(TViewEntity::veSchedule, text);
        });
    });
    connect(edSearchSchedule, &TSearchBox::leaveToGrid, grSchedule,
            [this] { grSchedule->setFocus(); });
    // Keys typed into the grid go on into the search box.
    connect(grSchedule, &TDataGrid::typed, edSearchSchedule, &TSearchBox::TypeIn);
    connect(grSchedule, &TDataGrid::sortRequested, this, [this](int column, Qt::SortOrder order) {
        // Sorting is done in memory by the field under the clicked column, descending when the
        // header asks for it.
        m_host->RunCommand([&] {
            if (m_host->Data())
                m_host->Data()->Schedules().SortMemoryDatasetRecurring(
                    grSchedule->FieldOf(column), order == Qt::DescendingOrder);
        });
    });
}

int TPageSchedule::RefreshView()
{
    // Without a host or an open file the grid is only repainted and the due count is 0.
    const bool connected = m_host && m_host->Connected();
    if (connected)
        m_host->Data()->Schedules().RefreshRecurring();
    // The repaint also applies month bounds that changed since the last paint.
    grSchedule->viewport()->update();
    return connected ? m_host->Data()->Schedules().getDueScheduleCount() : 0;
}

void TPageSchedule::DeleteSelected()
{
    if (!m_host->Connected())
        return;
    Tdm &dm = *m_host->Data();
    TScheduleModel &rows = dm.Schedules().tmSchedule();
    const TScheduleRow *current = rows.CurrentRow();
    // Only a current row with a positive atid is deleted; otherwise nothing happens and nothing is
    // asked.
    if (!current || current->atid <= 0)
        return;
    const int atid = current->atid;
    if (ShowMessageBox(m_host->Texts()(TMainTexts::idDeleteSelectedItem),
                       Mb::YesNo | Mb::IconQuestion) != Id::Yes)
        return;
    // The neighbour's id is taken before the deletion, while the current row still exists, so the
    // cursor can move to it afterwards.
    const int neighbour = GetNeighbor(rows, QStringLiteral("atid"));
    // The views follow also when the deletion is refused.
    struct Refresh
    {
        TPageHost &host;
        TScheduleModel &rows;
        int neighbour;
        // Runs on every exit after this point, whether DeleteSchedule returns or throws. Its own
        // errors are swallowed, because a destructor that throws during unwinding ends the
        // program.
        ~Refresh()
        {
            try {
                host.MarkDirty(ViewMask::ScheduleDeleted);
                // The neighbour becomes current only if its id is positive and it is still in the
                // model; otherwise the current row is left alone.
                const int row = neighbour > 0 ? rows.rowOf(neighbour) : -1;
                if (row >= 0)
                    rows.SetRecNo(row);
            } catch (const std::exception &) {
            }
        }
    } refresh{*m_host, rows, neighbour};
    // Refresh is declared before this call so that its destructor runs after it.
    Commands::DeleteSchedule(dm, atid);
}

void TPageSchedule::Process(bool today)
{
    if (!m_host->Connected())
        return;
    TRecurringTexts texts = RecurringTextsOf(m_host->Texts());
    // The data module's text table may replace the "process as today" caption; the main texts'
    // caption is the default.
    texts.ProcessAsToday = m_host->Data()->Text(29110, texts.ProcessAsToday);
    // Process(false) and Process(true) differ only in the today flag handed to the command.
    m_host->ApplyRecurringOutcome(
        ProcessScheduleCommand(*m_host->Data(), today, texts, m_host->Window()));
}

void TPageSchedule::Retranslate(const TMainTexts &texts)
{
    // Retranslate may run before WireCommands, when there are no command actions yet.
    if (m_actions)
        m_actions->Retranslate(texts);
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
