#pragma once

#include "app/command.h"

#include <QList>

class Tdm;
class TCategory;

// The commands that change categories. Each is one command (command.h) and reloads the
// category lists afterwards; errors leave as TCommandError.
namespace Commands {

// Stores a new category (its catid into FId). Refused when a category of that name exists.
TCommandResult AddCategory(Tdm &dm, TCategory &category);
// Stores several new categories at once (the default set); names that exist are skipped.
TCommandResult AddCategories(Tdm &dm, QList<TCategory> &categories);
// Rewrites the stored category FId. Refused when it no longer exists.
TCommandResult EditCategory(Tdm &dm, const TCategory &category);
// Deletes category `catid` and its budget rows. With `replacementId` 0 or more its transactions and
// recurring transactions move there first (stamped today; 0 leaves them uncategorised); without one
// (-1), a category still in use is refused. The result's Count is the number of transactions moved.
TCommandResult DeleteCategory(Tdm &dm, int catid, int replacementId = -1);

// The first-start set-up: asks for the default categories (through the prompts) and stores
// those chosen as one command. False when none were added.
bool SetUpCategories(Tdm &dm);

} // namespace Commands
