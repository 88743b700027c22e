#pragma once

#include "app/command.h"

#include <QString>

class Tdm;

// The commands that change the learned import rules (patterns of statement notes and the
// category they file a line under). Each is one command (command.h); the in-memory rule list
// of the import store follows. Errors leave as TCommandError.
namespace Commands {

// A new rule for the text (upper-cased, trimmed). Refused when a rule of that text exists.
TCommandResult AddImportRule(Tdm &dm, const QString &text, int catid);
// The text is learned for the category: its rule moves there, or is made.
TCommandResult LearnImportRule(Tdm &dm, const QString &text, int catid);
// Rule `ruleId` files under `catid` from now on.
TCommandResult SetImportRuleCategory(Tdm &dm, int ruleId, int catid);
// Deletes rule `ruleId`.
TCommandResult DeleteImportRule(Tdm &dm, int ruleId);

} // namespace Commands
