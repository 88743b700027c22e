#pragma once

#include <QString>

#include <functional>

class QWidget;
class Tdm;

// The main window's category actions: the dialog or question, then the command of the command
// layer (its errors are thrown as TCommandError). Each returns what the window must do afterwards;
// the window refreshes its category combo boxes and marks its views (the masks are given below).

// Texts of the main window (section TfmMain) the commands show; English until the window gives
// the translated ones.
struct TCategoryCommandTexts
{
    QString ConfirmDelete = QStringLiteral("Delete \"%s\" category?"); // 29086
    QString NotExists = QStringLiteral("This category does not exist. Try to set existing category "
                                       "for transactions below"); // 29119
};

// "Add new...", the categories page's "New": the category editor for a new category of `kind`
// (1 expense, 2 income), again after each "Save && Add more". The id of the last category added,
// or -1. For a new id: refresh the combo boxes, mark mask 4 and locate the category.
int AddCategoryAction(Tdm &dm, int kind, QWidget *parent = nullptr);

// "Edit": the editor on category `id`. True when it was saved: refresh the combo boxes and mark
// mask 63. An id that is not a category (the totals row of uncategorised transactions) gets the
// NotExists message.
bool EditCategoryAction(Tdm &dm, int id,
                        const TCategoryCommandTexts &texts = TCategoryCommandTexts(),
                        QWidget *parent = nullptr);

struct TDeleteCategoryResult
{
    bool deleted = false;
    // The category the totals view moves to afterwards (-1: stay where it is).
    int locateId = -1;
};

// "Delete": a used category is moved to the category chosen in "Delete Category" and deleted
// in one command (a progress window shows while a large one runs); an unused one
// after a question. `neighbourId` is the totals view's neighbouring row when the categories
// page is active, else 0. Does nothing for ids of 0 or less. On `deleted`: refresh the combo
// boxes, mark mask 63 and locate `locateId` when it is 0 or more. `addCategory` serves "Add
// new..." in the drop-down (AddCategoryAction when empty). Engine errors are thrown.
TDeleteCategoryResult DeleteCategoryAction(
    Tdm &dm, int id, int neighbourId, const TCategoryCommandTexts &texts = TCategoryCommandTexts(),
    const std::function<int(int kind)> &addCategory = {}, QWidget *parent = nullptr);

// CheckEmptyCategories: offers the default set when the open budget file has no category.
// Tools / "Categories Setup" calls Commands::SetUpCategories directly. True when
// categories were added: refresh the combo boxes and mark mask 4.
bool CheckEmptyCategories(Tdm &dm);
