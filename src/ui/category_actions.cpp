/*
 * Runs the main window's add, edit and delete category actions and the empty-file check, each a
 * dialog or question followed by one call into Commands. Add and edit show the category editor
 * with a budget field that starts at the month the window shows, and pass a budget entry on only
 * when the editor changed it. Delete takes one of two paths: a category that transactions or
 * recurring transactions use goes through the replacement dialog and is moved and deleted by a
 * single command, while an unused one is deleted after a yes/no question.
 */
#include "ui/category_actions.h"

#include "app/budget_commands.h"
#include "app/category_commands.h"
#include "data/data_module.h"
#include "ledger/budget_store.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ledger/form_category.h"
#include "ledger/form_replace_deleting_category.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "store/database.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

// Above this many rows a deletion shows a progress window while the engine works.
constexpr qint64 ProgressThreshold = 5000;

// Replaces only the first "%s"; a pattern without one comes back unchanged, so "Delete \"%s\"
// category?" with "Food" gives "Delete \"Food\" category?".
QString withName(QString pattern, const QString &name)
{
    const qsizetype at = pattern.indexOf(QLatin1String("%s"));
    if (at >= 0)
        pattern.replace(at, 2, name);
    return pattern;
}

} // namespace

namespace {

// The month the budget field starts from: the one the window shows.
QDate workingMonth(Tdm &dm)
{
    const QDate shown = DateFromDouble(DateOf(dm.FromDate));
    // An invalid shown date falls back to today; either way the day is dropped, so a mid-month
    // date becomes the first of its month.
    const QDate month = shown.isValid() ? shown : QDate::currentDate();
    return QDate(month.year(), month.month(), 1);
}

std::optional<TBudgetEntry> entryOf(const TCategoryBudget &budget)
{
    // An untouched budget field yields no entry, so the command is given nothing to write for the
    // budget.
    if (!budget.Changed)
        return std::nullopt;
    return TBudgetEntry{BudgetMonth::Of(budget.From), budget.Amount};
}

} // namespace

int AddCategoryAction(Tdm &dm, int kind, QWidget *parent)
{
    TCategoryStore &categories = dm.Categories();
    int lastId = -1;
    int result = TfmCategory::mrCancel;
    do {
        // A kind of 0 or less opens no editor and returns -1.
        if (kind <= 0)
            break;
        TCategory category;
        category.FColor = CategoryColors::clWindowText;
        category.FBackColor = CategoryColors::clWindow;
        category.FCategoryType = kind;
        TCategoryBudget budget;
        budget.From = workingMonth(dm);
        result = TfmCategory::GetCategory(category, categories.Categories(),
                                          categories.CategoryGroups(), true, parent, &budget);
        // After "Save && Add more" the loop opens a fresh editor; a later cancel still returns the
        // id saved in an earlier round.
        if (result == TfmCategory::mrSaved || result == TfmCategory::mrSaveAndAddMore)
            lastId =
                Commands::AddCategoryWithBudget(dm, category, entryOf(budget)).Ids.value(0, -1);
    } while (result == TfmCategory::mrSaveAndAddMore);
    return lastId;
}

bool EditCategoryAction(Tdm &dm, int id, const TCategoryCommandTexts &texts, QWidget *parent)
{
    TCategoryStore &categories = dm.Categories();
    const TCategory *stored = categories.GetCategoryById(0, id);
    if (!stored) {
        ShowMessageBox(texts.NotExists, Mb::Ok | Mb::IconInformation);
        return false;
    }
    // A copy: the lists the editor checks against point at the stored objects.
    TCategory category = *stored;
    TCategoryBudget budget;
    budget.From = workingMonth(dm);
    const int ym = BudgetMonth::Of(budget.From);
    // The field shows the amount in force at the working month, taken from this category's
    // recorded budget changes.
    budget.Amount = BudgetMath::At(dm.Budgets().ChangesOf(id), ym);
    if (TfmCategory::GetCategory(category, categories.Categories(), categories.CategoryGroups(),
                                 false, parent, &budget) != TfmCategory::mrSaved)
        return false;
    Commands::EditCategoryWithBudget(dm, category, entryOf(budget));
    return true;
}

TDeleteCategoryResult DeleteCategoryAction(Tdm &dm, int id, int neighbourId,
                                           const TCategoryCommandTexts &texts,
                                           const std::function<int(int kind)> &addCategory,
                                           QWidget *parent)
{
    TDeleteCategoryResult result;
    TCategoryStore &categories = dm.Categories();
    // Both early returns leave the result at deleted false and locateId -1.
    if (id <= 0 || !dm.CheckConnection())
        return result;
    const qint64 used =
        categories.Database()
            .GetOne(QStringLiteral("SELECT count(*) FROM transactions WHERE catid=:catid"),
                    QString(), {TParam::Integer(QStringLiteral("catid"), id)})
            .toLongLong();
    // Used either by stored transactions or by recurring ones: the rows must move to a replacement
    // before deletion.
    if (used > 0 || categories.CheckExistingRecurringTransactions(id)) {
        int newId = 0;
        const auto add = addCategory ? addCategory : [&dm, parent](int kind) {
            return AddCategoryAction(dm, kind, parent);
        };
        // The dialog sets newId; a cancel deletes nothing.
        if (!TfmReplaceDeletingCategory::ReplaceDeletingCategory(categories, id, newId, add,
                                                                 parent))
            return result;
        // One engine statement does the work; the window shows that it is busy meanwhile.
        std::unique_ptr<QProgressDialog> progress;
        if (used > ProgressThreshold) {
            progress = std::make_unique<QProgressDialog>(parent);
            progress->setWindowModality(Qt::WindowModal);
            progress->setLabelText(categories.GetCategoryNameById(0, id));
            progress->setCancelButton(nullptr);
            // A range of 0 to 0 makes the bar a busy indicator, since the single command reports
            // no progress.
            progress->setRange(0, 0);
            progress->setMinimumDuration(0);
            progress->show();
            // Lets the window paint before the blocking command starts, without accepting clicks
            // or keys.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor
        {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        Commands::DeleteCategory(dm, id, newId);
        result.deleted = true;
        // The view moves to the category that received the rows.
        result.locateId = newId;
        return result;
    }
    const QString name = categories.GetCategoryNameById(0, id);
    if (ShowMessageBox(withName(texts.ConfirmDelete, name), Mb::YesNo | Mb::IconQuestion) !=
        Id::Yes)
        return result;
    Commands::DeleteCategory(dm, id);
    result.deleted = true;
    result.locateId = neighbourId;
    return result;
}

bool CheckEmptyCategories(Tdm &dm)
{
    // A file with any category, or no connection, gets no offer and returns false.
    if (!dm.CheckConnection() || !dm.Categories().Categories().isEmpty())
        return false;
    return Commands::SetUpCategories(dm);
}
