/*
 * Small helpers that build what the pages share: a tool bar with text beside 16-pixel icons, a
 * named action on it, a theme icon with a style fallback, and a page layout with 2-pixel margins
 * and spacing. They also give the colour swatch of a row's category. Each builder returns a new Qt
 * object parented to its argument.
 */
#include "ui/page_parts.h"

#include "data/data_module.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "ui/grid_styles.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace PageParts {

QToolBar *toolBar(const QString &name, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

QAction *toolAction(QToolBar *bar, const QString &name, const QIcon &icon)
{
    // The action starts without text; the pages set it in Retranslate.
    QAction *action = bar->addAction(icon, QString());
    action->setObjectName(name);
    return action;
}

QIcon themed(const char *name, QStyle::StandardPixmap fallback, const QWidget *widget)
{
    return QIcon::fromTheme(QLatin1String(name), widget->style()->standardIcon(fallback));
}

// The category swatch of a row whose category has colours of its own.
std::optional<TSwatch> swatchOf(Tdm *dm, int catid, const QPalette &palette)
{
    // No swatch without a data module or when the category id is 0 or negative.
    if (!dm || catid <= 0)
        return std::nullopt;
    const TCategory *category = dm->Categories().GetCategoryById(0, catid);
    // A missing category, or one using the default window text and window colours, gets no swatch.
    if (!category || (category->FColor == CategoryColors::clWindowText &&
                      category->FBackColor == CategoryColors::clWindow))
        return std::nullopt;
    return TSwatch{GridColors::FromStored(category->FBackColor, palette),
                   GridColors::FromStored(category->FColor, palette)};
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}

} // namespace PageParts
