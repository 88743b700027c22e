#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QMenu;
class TCategory;
class TCategoryStore;

// A category name as a menu or button text: an "&" is shown, not taken as a shortcut mark.
QString MenuText(const QString &name);

// The glyph of a category in a menu: a rounded square in its colours; a null icon for a category
// without colours of its own.
QIcon CategoryGlyph(const TCategory &category);

// Fills a "Change Category To..." menu anew: the categories of the list (1 and 3 expense, 2
// income, 0 all) without the special entries and without `leaveOut`, each choosing its id. When
// `addNew` is given, a separator (after a non-empty list) and "Add New Category" follow.
void FillCategoryMenu(QMenu *menu, const TCategoryStore &categories, int listType, int leaveOut,
                      const std::function<void(int catid)> &chosen,
                      const QString &addNewText = QString(),
                      const std::function<void(int listType)> &addNew = {});
