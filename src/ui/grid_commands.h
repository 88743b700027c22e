#pragma once

class QMenu;
class TDataGrid;
class TPageHost;

// Commands on the rows of a transaction grid, shared by the Transactions page and the
// transactions-by-category grid of the Categories page.
namespace GridCommands {

// Deletes the selected rows (or the current one) after asking; true when something was
// deleted. The grid returns to the nearest row that is left.
bool DeleteSelectedTransactions(TPageHost &host, TDataGrid *grid);
// Re-files the selected rows (or the current one) to the category.
void SetCategoryOfSelected(TPageHost &host, TDataGrid *grid, int catid);
// The grid's context menu opens at the pointer, or at the current row for the Menu key.
void PopupOnRequest(TDataGrid *grid, QMenu *menu);

} // namespace GridCommands
