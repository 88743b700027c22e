// The main window's stored settings: placement, netbook mode, grid colours, layouts and sorts.

#include "ui/main.h"

#include "data/data_module.h"
#include "shell/ini_constants.h"
#include "shell/settings_store.h"
#include "ui/data_grid.h"
#include "ui/grid_styles.h"
#include "ui/main_pages.h"
#include "ui/side_bar.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>

namespace {

// Prefix for window keys such as "fmMain\\Geometry". Ini::Netbook, Ini::Maximized and the sort
// keys are written without it.
const QString Section = QStringLiteral("fmMain\\");

QString key(const QString &name)
{
    return Section + name;
}

// Any text that is not valid base64 gives an empty array, which callers treat as nothing stored.
QByteArray readBytes(const TSettingsStore &settings, const QString &name)
{
    const QByteArray text = settings.ReadString(key(name)).toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

void writeBytes(TSettingsStore &settings, const QString &name, const QByteArray &bytes)
{
    settings.WriteString(key(name), QString::fromLatin1(bytes.toBase64()));
}

QRect workArea(const QWidget *window)
{
    // Uses the window's own screen, then the primary screen. Without any screen it falls back to a
    // fixed 1024x768 area.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

bool TfmMain::IsSmallScreen(int workAreaHeight)
{
    // 600 or fewer pixels of height count as small: 600 gives true, 601 gives false.
    return workAreaHeight < 601;
}

void TfmMain::SetNetbookMode(bool on)
{
    FNetbookMode = on;
    m_sideBar->SetNetbookMode(on);
    m_transactions->SetNetbookMode(on);
    if (mnNetbook)
        mnNetbook->setChecked(on);
    // The smaller minimum now, not at the next event: a resize that follows must not be
    // held to the taller layout.
    for (QWidget *w = m_sideBar; w; w = w->parentWidget())
        if (w->layout())
            w->layout()->activate();
}

QList<TDataGrid *> TfmMain::Grids() const
{
    // The same four grids that SuspendViews and the reload's Resume handle, and in the same order.
    return {m_transactions->grTransactions, m_schedule->grSchedule, m_categories->grCategories,
            m_categories->grTransCat};
}

void TfmMain::RestoreSettings()
{
    // A first start, and anything stored that cannot be used: a centred window of the default
    // size within the work area.
    const QRect area = workArea(this);
    // For example, a 1366x728 work area gives a 1000x680 window, and an 800x560 area gives
    // 800x560.
    const QSize size(std::min(1000, area.width()), std::min(680, area.height()));
    resize(size);
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    TSettingsStore *settings = m_dm ? m_dm->Settings() : nullptr;
    if (!settings) {
        SetNetbookMode(IsSmallScreen(area.height()));
        return;
    }
    // The side bar's panels first: they decide the smallest height the geometry may have.
    m_sideBar->SetHelpPanelClosed(settings->ReadInteger(key(QStringLiteral("HideHelpPanel")), 0) !=
                                  0);
    // -1 means the mode was never stored; the screen height then decides it after the geometry is
    // restored.
    const int netbook = settings->ReadInteger(Ini::Netbook, -1);
    if (netbook >= 0)
        SetNetbookMode(netbook == 1);
    const QByteArray geometry = readBytes(*settings, QStringLiteral("Geometry"));
    // When restoreGeometry fails, the centred default placement stays.
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
        // A stored placement that lies off every screen or is degenerate is not used.
        const QRect placed = frameGeometry();
        // A window smaller than 200x150, or one lying entirely outside the work area, is put back
        // to the default size and centred.
        if (placed.width() < 200 || placed.height() < 150 ||
            !area.intersects(placed.adjusted(0, 0, 0, 0))) {
            resize(size);
            move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    for (TDataGrid *grid : Grids()) {
        // Keys use the grid's objectName, so renaming a grid drops its stored layout, sort and
        // colour.
        grid->RestoreLayout(readBytes(*settings, grid->objectName() + QStringLiteral("_Columns")));
        grid->ApplySortList(settings->ReadStringList(grid->objectName() + Ini::SortSuffix));
        if (grid == m_categories->grCategories)
            continue; // its colour is not kept
        bool ok = false;
        const int stored =
            settings->ReadString(key(grid->objectName() + QStringLiteral("_AlternateRowColor")))
                .toInt(&ok);
        // A value that is not a number, or lies outside 0 to 0xFFFFFF, leaves the grid's current
        // colour.
        if (ok && stored >= 0 && stored <= 0xFFFFFF)
            grid->SetAlternateColor(GridColors::FromStored(stored, grid->palette()));
    }
    const int chart = settings->ReadInteger(key(QStringLiteral("Chart1_Width")), 178);
    const int bottom = settings->ReadInteger(key(QStringLiteral("paCategoriesBottom_Height")), 201);
    // Only the second pane's stored size is used. It is clamped: a stored chart width of 5000
    // becomes 2000, and a bottom height of 10 becomes 60.
    m_categories->spTransCat->setSizes(
        {600, std::clamp(chart, TPageCategories::TrendChartMinimumWidth, 2000)});
    m_categories->spCategories->setSizes({400, std::clamp(bottom, 60, 2000)});

    if (netbook < 0) {
        const bool small = IsSmallScreen(area.height());
        // On a small screen the window is also made to fit the work area's height and kept below
        // the top edge.
        if (small) {
            if (height() > area.height())
                resize(width(), area.height());
            if (y() < 0)
                move(x(), 0);
        }
        SetNetbookMode(small);
    }
    // Maximizing comes last, after the restored or default geometry is in place.
    if (settings->ReadBoolean(Ini::Maximized, false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmMain::SaveSettings()
{
    TSettingsStore *settings = m_dm ? m_dm->Settings() : nullptr;
    if (!settings)
        return;
    // One write of the file for all of them.
    const bool autoFlush = settings->AutoFlush;
    // Turned off so the many writes below are flushed once, by the Flush destructor. That
    // destructor also restores the old AutoFlush value on an early exit.
    settings->AutoFlush = false;
    struct Flush
    {
        TSettingsStore *settings;
        bool autoFlush;
        ~Flush()
        {
            settings->AutoFlush = autoFlush;
            settings->Flush();
        }
    } flush{settings, autoFlush};
    writeBytes(*settings, QStringLiteral("Geometry"), saveGeometry());
    for (TDataGrid *grid : Grids()) {
        writeBytes(*settings, grid->objectName() + QStringLiteral("_Columns"), grid->SaveLayout());
        settings->WriteStringList(grid->objectName() + Ini::SortSuffix, grid->SortList());
        // grCategories has no stored colour, matching RestoreSettings, which skips it.
        if (grid != m_categories->grCategories)
            settings->WriteString(key(grid->objectName() + QStringLiteral("_AlternateRowColor")),
                                  QString::number(GridColors::ToStored(grid->AlternateColor())));
    }
    const QList<int> chart = m_categories->spTransCat->sizes();
    // A collapsed pane (size 0) is not written, so the previously stored size is kept.
    if (chart.size() == 2 && chart.at(1) > 0)
        settings->WriteInteger(key(QStringLiteral("Chart1_Width")), chart.at(1));
    const QList<int> bottom = m_categories->spCategories->sizes();
    if (bottom.size() == 2 && bottom.at(1) > 0)
        settings->WriteInteger(key(QStringLiteral("paCategoriesBottom_Height")), bottom.at(1));
    // Always written as 0 or 1. After the first save, RestoreSettings no longer decides the mode
    // from the screen height.
    settings->WriteInteger(Ini::Netbook, FNetbookMode ? 1 : 0);
    settings->WriteBoolean(Ini::Maximized, isMaximized());
}
