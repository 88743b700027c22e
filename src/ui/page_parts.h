#pragma once

#include "ui/grid_delegate.h"

#include <QIcon>
#include <QStyle>

#include <optional>

class QToolBar;
class QAction;
class QVBoxLayout;
class QWidget;
class Tdm;

// What the main window's pages share: tool bars, icons, the category swatch of a row.
namespace PageParts {

constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Centre = Qt::AlignCenter;

QToolBar *toolBar(const QString &name, QWidget *parent);
QAction *toolAction(QToolBar *bar, const QString &name, const QIcon &icon);
// The desktop theme's icon, else the style's.
QIcon themed(const char *name, QStyle::StandardPixmap fallback, const QWidget *widget);
// The swatch of a category with colours of its own.
std::optional<TSwatch> swatchOf(Tdm *dm, int catid, const QPalette &palette);
QVBoxLayout *pageLayout(QWidget *page);

} // namespace PageParts
