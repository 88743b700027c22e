/*
 * Implements the commands that change learned import rules. Each body runs inside Run and returns
 * a TCommandResult holding a name, the ids touched and a count. ruleById finds a rule in the
 * import store's in-memory list by id. The adding and editing paths check the category with
 * RequireCategory before anything is stored.
 */
#include "app/import_commands.h"

#include "app/transaction_commands.h"
#include "data/data_module.h"
#include "import/import_store.h"

namespace Commands {

namespace {

// Linear search of the store's in-memory rule list. It returns a pointer into that list, or
// nullptr when no rule has the id.
TCategoryImportPattern *ruleById(TImportStore &store, int ruleId)
{
    for (int i = 0; i < store.CategoryImportPatterns.Count(); ++i)
        if (store.CategoryImportPatterns[i].FId == ruleId)
            return &store.CategoryImportPatterns[i];
    return nullptr;
}

} // namespace

TCommandResult AddImportRule(Tdm &dm, const QString &text, int catid)
{
    return Run(dm, [&] {
        // Text that normalises to nothing is refused before the store is touched.
        if (PatternText(text).isEmpty())
            throw TCommandError(QStringLiteral("An import rule needs a text."));
        RequireCategory(dm, catid);
        TImportStore &store = dm.Imports();
        store.LoadCategoryImportPatterns(); // another window may have learned it meanwhile
        // The duplicate check runs only after the reload above, so a rule stored elsewhere also
        // counts as existing.
        if (store.FindCategoryImportPattern(0, text))
            throw TCommandError(
                QStringLiteral("A rule for \"%1\" exists already.").arg(PatternText(text)));
        const int id = store.AddCategoryImportPattern(0, text, catid).FId;
        // The name uses the normalised text, so "  shop " and "SHOP" give the same command name.
        return TCommandResult{QStringLiteral("Add import rule %1").arg(PatternText(text)), {id}, 1};
    });
}

TCommandResult LearnImportRule(Tdm &dm, const QString &text, int catid)
{
    return Run(dm, [&] {
        RequireCategory(dm, catid);
        TImportStore &store = dm.Imports();
        store.LearnImportPattern(text, catid);
        // LearnImportPattern returns nothing that is used here, so the rule is looked up again
        // afterwards. When it is not found, id 0 is reported.
        const TCategoryImportPattern *rule = store.FindCategoryImportPattern(0, text);
        return TCommandResult{QStringLiteral("Learn import rule %1").arg(PatternText(text)),
                              {rule ? rule->FId : 0},
                              1};
    });
}

TCommandResult SetImportRuleCategory(Tdm &dm, int ruleId, int catid)
{
    return Run(dm, [&] {
        RequireCategory(dm, catid);
        TImportStore &store = dm.Imports();
        TCategoryImportPattern *rule = ruleById(store, ruleId);
        if (!rule)
            throw TCommandError(QStringLiteral("The import rule no longer exists."));
        // The in-memory rule is changed before the write. On any exception the old category is put
        // back and the exception rethrown, so the list keeps matching what is stored.
        const int old = rule->FCategory;
        rule->FCategory = catid;
        try {
            store.UpdateCategoryImportPatternToDB(*rule);
        } catch (...) {
            rule->FCategory = old;
            throw;
        }
        return TCommandResult{
            QStringLiteral("Edit import rule %1").arg(rule->FPattern), {ruleId}, 1};
    });
}

TCommandResult DeleteImportRule(Tdm &dm, int ruleId)
{
    return Run(dm, [&] {
        TImportStore &store = dm.Imports();
        const TCategoryImportPattern *rule = ruleById(store, ruleId);
        // The name is taken before the delete, while the pointer still refers to a live entry. An
        // unknown id gives an empty name, but the delete is still called.
        const QString name = rule ? rule->FPattern : QString();
        store.DeleteCategoryImportPattern(ruleId);
        return TCommandResult{QStringLiteral("Delete import rule %1").arg(name), {ruleId}, 1};
    });
}

} // namespace Commands
