#pragma once

class QWidget;
class Tdm;

// Tools / "Export to CSV...": one save dialog whose file types are the two tables, "Transactions"
// (the working transactions as the grid shows them) and "Monthly Summary - Categories" (the
// category totals of the period's month); the category totals come first when the Categories
// page is active. The file name starts as the table's name and the month, in the Documents
// folder. A file that cannot be written gets a message; nothing is left half-written.
// True when a file was written.
bool ExportToCSV(Tdm &dm, QWidget *parent, bool categoriesFirst);
