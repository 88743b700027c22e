/*
 * Holds the commands that work on a transaction grid's selected rows, or its current row when
 * fewer than two rows are selected: deleting after a question, moving to a category, and opening a
 * context menu. Both commands collect transaction ids from the grid's cursor model and note a
 * neighbour id with GetNeighbor before changing anything. They then run a command on the data,
 * mark every view of the host dirty and relocate the grid. The views then follow to the remaining
 * or moved transaction.
 */
#include "ui/grid_commands.h"

#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "ledger/cursor_model.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "ui/data_grid.h"
#include "ui/main_texts.h"
#include "ui/page_host.h"
#include "ui/view_flags.h"

#include <QMenu>
#include <QSet>

namespace GridCommands {

namespace {

int currentTid(TDataGrid *grid)
{
    TCursorModel *rows = grid->Source();
    // This is the current record's tid, or 0 when the grid has no source.
    return rows ? rows->FieldValue(QStringLiteral("tid")).toInt() : 0;
}

} // namespace

bool DeleteSelectedTransactions(TPageHost &host, TDataGrid *grid)
{
    if (!host.Connected() || !grid || !grid->Source())
        return false;
    TCursorModel &rows = *grid->Source();
    const int tid = currentTid(grid);
    double lastDate = rows.FieldValue(QStringLiteral("tdate")).toDouble();
    const QList<int> selected = grid->SelectedRows();
    // Nothing is done when at most one row is selected and the current row holds no transaction.
    if (selected.size() <= 1 && tid <= 0)
        return false;
    if (ShowMessageBox(host.Texts()(TMainTexts::idDeleteSelectedTransactions),
                       Mb::YesNo | Mb::IconQuestion) != Id::Yes)
        return false;
    bool deleted = false;
    int neighbour = 0;
    // The views follow also when the deletion fails half-way through its checks.
    struct Refresh
    {
        TPageHost &host;
        int &neighbour;
        TDataGrid *grid;
        ~Refresh()
        {
            try {
                host.MarkDirty(ViewMask::Everything);
                if (neighbour > 0 && grid->Source())
                    grid->Source()->Locate(QStringLiteral("tid"), neighbour);
            } catch (const std::exception &) {
                // The deletion's own error, if any, is the one reported.
            }
        }
    } refresh{host, neighbour, grid};
    // The rows to delete, read before the position moves.
    QList<std::pair<int, double>> victims;
    // With several rows selected, each row's tid and date is read first; then the position moves
    // to the last selected row, so GetNeighbor looks from there.
    if (selected.size() < 2) {
        victims.append({tid, lastDate});
    } else {
        for (const int row : selected)
            victims.append({rows.FieldValueAt(row, QStringLiteral("tid")).toInt(),
                            rows.FieldValueAt(row, QStringLiteral("tdate")).toDouble()});
        rows.SetRecNo(selected.last());
    }
    neighbour = GetNeighbor(rows, QStringLiteral("tid"));
    // A neighbour that is itself being deleted is no place to return to.
    for (const auto &[victim, date] : victims)
        if (victim == neighbour)
            neighbour = 0;
    // If the neighbour is unusable, the row above the first selected one is used: with rows 4 to 6
    // selected, row 3.
    if (neighbour == 0 && selected.size() >= 2 && selected.first() > 0)
        neighbour = rows.FieldValueAt(selected.first() - 1, QStringLiteral("tid")).toInt();
    QList<int> tids;
    for (const auto &[victim, date] : victims)
        if (victim > 0)
            tids.append(victim);
    const TCommandResult result = Commands::DeleteTransactions(*host.Data(), tids);
    // Only the ids the command reports as deleted count; lastDate becomes the date of the last
    // such victim in victims order.
    const QSet<int> gone(result.Ids.cbegin(), result.Ids.cend());
    for (const auto &[victim, date] : victims) {
        if (gone.contains(victim)) {
            deleted = true;
            lastDate = date;
        }
    }
    if (deleted && lastDate > 0)
        host.FollowDate(lastDate);
    return deleted;
}

void SetCategoryOfSelected(TPageHost &host, TDataGrid *grid, int catid)
{
    if (catid <= 0 || !host.Connected() || !grid || !grid->Source())
        return;
    TCursorModel &rows = *grid->Source();
    const QList<int> selected = grid->SelectedRows();
    const int tid = currentTid(grid);
    if (selected.size() <= 1 && tid <= 0)
        return;
    QList<int> tids;
    if (selected.size() < 2)
        tids.append(tid);
    else
        for (const int row : selected)
            tids.append(rows.FieldValueAt(row, QStringLiteral("tid")).toInt());
    // The neighbour is taken before the move, while the current row is still at its place.
    const int neighbour = GetNeighbor(rows, QStringLiteral("tid"));
    Commands::MoveTransactions(*host.Data(), tids, catid);
    host.MarkDirty(ViewMask::Everything);
    TCursorModel *after = grid->Source();
    // If the current transaction is no longer at the position, the grid looks for it, and only
    // when it cannot be found does it go to the neighbour.
    if (tid > 0 && after->FieldValue(QStringLiteral("tid")).toInt() != tid &&
        !after->Locate(QStringLiteral("tid"), tid) && neighbour > 0)
        after->Locate(QStringLiteral("tid"), neighbour);
}

void PopupOnRequest(TDataGrid *grid, QMenu *menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The Menu key asks at the current row (the grid's input cursor), a click at the pointer.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](QPoint at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

} // namespace GridCommands
