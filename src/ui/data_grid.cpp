/*
 * A table view that keeps its current row and a TCursorModel's position (RecNo) in step, in both
 * directions, and shows only the columns of a plan. SetSource connects the model's reset, row and
 * position signals to FollowModel, which moves the grid to the model's row; currentChanged writes
 * the user's row back with SetRecNo, and the shared m_following flag stops each direction from
 * echoing the other. applyColumns orders, sizes and hides columns once per new column count, and a
 * layout that RestoreLayout gets before the columns exist waits in m_pendingLayout until then. A
 * single title click sorts only after the double-click interval passes, while a double-click fits
 * the column instead.
 */
#include "ui/data_grid.h"

#include "ledger/cursor_model.h"
#include "ui/grid_delegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <set>

namespace {
// SaveLayout writes this value first and RestoreLayout refuses any byte array that does not start
// with it, before touching a column.
constexpr quint32 LayoutMagic = 0x504E4731; // "PNG1": a grid layout of ours
}

TDataGrid::TDataGrid(const QString &name, QWidget *parent)
    : QTableView(parent)
{
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the same fixed height: one font line plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *titles = horizontalHeader();
    titles->setSectionsClickable(true);
    titles->setSectionsMovable(true);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(true);
    titles->setSortIndicatorShown(false);
    titles->setResizeContentsPrecision(0); // the visible rows only
    // Single-shot and as long as the double-click interval, so a click sorts only if no
    // double-click on a title stops the timer first.
    m_titleClick = new QTimer(this);
    m_titleClick->setSingleShot(true);
    m_titleClick->setInterval(QApplication::doubleClickInterval());
    connect(m_titleClick, &QTimer::timeout, this, [this] { titleClicked(m_clickedTitle); });
    // Each click starts the timer again with the latest column, so only the last click of a quick
    // series reaches titleClicked.
    connect(titles, &QHeaderView::sectionClicked, this, [this](int column) {
        // The release that ends a double-click.
        if (m_sinceDoubleClick.isValid() &&
            m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval())
            return;
        m_clickedTitle = column;
        m_titleClick->start();
    });
    // A title or the divider right of it: that column fits its visible cells.
    const auto fit = [this](int column) {
        // Stopping the timer drops the pending sort of the double-click's first click; the elapsed
        // timer lets the click handler ignore the release that follows within the interval.
        m_titleClick->stop();
        m_sinceDoubleClick.start();
        FitColumn(column);
    };
    connect(titles, &QHeaderView::sectionDoubleClicked, this, fit);
    connect(titles, &QHeaderView::sectionHandleDoubleClicked, this, fit);
    // Holds the per-column alignments that applyColumns fills from the plan.
    m_delegate = new TGridDelegate(this);
    setItemDelegate(m_delegate);
    // An invalid colour selects the default alternate row colour.
    SetAlternateColor(QColor());
    // A double-click on a cell reports its row, as Enter does in keyPressEvent.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit activatedRow(index.row());
    });
}

// Calling applyColumns here and on every reset is cheap: it does nothing while the model's column
// count is the same as the one it last applied.
void TDataGrid::SetSource(TCursorModel *model, std::vector<TGridColumn> columns,
                          std::function<int(const QString &)> columnOf)
{
    m_model = model;
    m_columns = std::move(columns);
    m_columnOf = std::move(columnOf);
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        FollowModel();
    });
    // After rows are removed, the model's position may point at another row, so the grid follows
    // it.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { FollowModel(); });
    // Rows read page by page: the first ones arrive after the reset.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        // Only while there is no current row, so later pages of rows do not move the user's
        // selection.
        if (!currentIndex().isValid())
            FollowModel();
    });
    connect(model, &TCursorModel::currentRowChanged, this, [this] { FollowModel(); });
    // New title texts, for example in another language, may need wider columns.
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { fitTitles(); });
    applyColumns();
    FollowModel();
}

QString TDataGrid::FieldOf(int column) const
{
    // The first plan entry whose field maps to the column wins; columns outside the plan give an
    // empty name.
    for (const TGridColumn &c : m_columns)
        if (ColumnOf(c.field) == column)
            return c.field;
    return {};
}

void TDataGrid::applyColumns()
{
    if (!m_model)
        return;
    const int count = m_model->columnCount();
    // An unchanged count keeps the user's moved and resized columns across resets; 0 means the
    // model has no columns yet, so m_appliedColumnCount stays -1 and RestoreLayout keeps
    // deferring.
    if (count == m_appliedColumnCount || count == 0)
        return;
    m_appliedColumnCount = count;
    QHeaderView *titles = horizontalHeader();
    std::set<int> planned;
    int visual = 0;
    for (const TGridColumn &c : m_columns) {
        const int column = ColumnOf(c.field);
        if (column < 0 || column >= count)
            continue;
        planned.insert(column);
        m_delegate->alignments.insert(column, c.alignment);
        // Plan entries missing from the model take no visual place, so the shown columns line up
        // left to right in the plan's order. Width example: plan width 100 with a 16-pixel font
        // gives 100*16/13 = 123, kept if the title needs less; fonts under 13 pixels use 13, so
        // plan widths never shrink.
        titles->moveSection(titles->visualIndex(column), visual++);
        // Widths are given for a 13-pixel font; they grow with the system font and never cut
        // the column's title.
        if (c.width > 0)
            titles->resizeSection(
                column,
                std::max(c.width * std::max(13, fontMetrics().height()) / 13, titleWidth(column)));
    }
    // Every model column absent from the plan is hidden.
    for (int column = 0; column < count; ++column)
        setColumnHidden(column, planned.count(column) == 0);
    if (!m_pendingLayout.isEmpty()) {
        // Copied and cleared before the call so the deferred layout is applied only once.
        const QByteArray layout = m_pendingLayout;
        m_pendingLayout.clear();
        RestoreLayout(layout);
    }
}

QColor TDataGrid::AlternateColor() const
{
    return palette().color(QPalette::AlternateBase);
}

void TDataGrid::SetAlternateColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, color.isValid() ? color : GridColors::DefaultAlternateRow);
    setPalette(p);
}

QList<int> TDataGrid::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorted so callers get ascending rows whatever order the selection model reports them in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TDataGrid::ClearRowSelection()
{
    if (selectionModel())
        selectionModel()->clearSelection();
    // FollowModel then selects the model's current row again, since it is no longer selected:
    // clearing leaves exactly that row selected.
    FollowModel();
}

void TDataGrid::FollowModel()
{
    // m_following blocks re-entry: setCurrentIndex calls currentChanged, which would call
    // SetRecNo, whose position signal would call FollowModel again.
    if (!m_model || !selectionModel() || m_following)
        return;
    m_following = true;
    const int row = m_model->RecNo();
    if (row >= 0 && row < m_model->RecordCount()) {
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        // A hidden or missing current column falls back to the leftmost visible column; std::max
        // below turns the -1 of an empty header into column 0.
        if (column < 0 || isColumnHidden(column))
            column = horizontalHeader()->logicalIndex(0);
        const QModelIndex target = m_model->index(row, std::max(column, 0));
        // A selection is replaced only when needed, so a multi-row selection that already holds
        // the current row survives.
        if (currentIndex().row() != row || !selectionModel()->isRowSelected(row, QModelIndex())) {
            selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        }
        scrollTo(target);
    } else {
        // An out-of-range position, such as -1 or any row of an empty model, leaves no current row
        // but keeps the selection.
        selectionModel()->clearCurrentIndex();
    }
    m_following = false;
}

void TDataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Changes caused by FollowModel are not written back to the model.
    if (m_following || !m_model || !current.isValid())
        return;
    m_following = true;
    m_model->SetRecNo(current.row());
    m_following = false;
}

void TDataGrid::keyPressEvent(QKeyEvent *event)
{
    // Delete alone asks for deletion; with any modifier it goes to the table.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deleteRequested();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        emit activatedRow(currentIndex().row());
        return;
    }
    const QString text = event->text();
    // Any Ctrl, Alt or Meta makes the key a shortcut; a space also goes to the table rather than
    // to the search box.
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !text.isEmpty() && text.at(0).unicode() >= 28 && text.at(0).isPrint() &&
        text.at(0) != QLatin1Char(' ')) {
        emit typed(text);
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDataGrid::wheelEvent(QWheelEvent *event)
{
    // One row per notch, as the Up and Down keys move it.
    m_wheelRemainder += event->angleDelta().y();
    // Deltas add up until a full notch of 120: three touchpad steps of 40 give 40, 80, then one
    // notch with remainder 0; -130 gives one notch down and keeps -10.
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder %= 120;
    // Accepted even with no rows, so the event does not scroll a parent widget.
    if (!m_model || m_model->RecordCount() == 0) {
        event->accept();
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (notches != 0) {
        const int from = currentIndex().isValid() ? currentIndex().row() : m_model->RecNo();
        // Wheel up (positive delta) moves to lower row numbers; clamped so row 0 scrolled up stays
        // at 0 and the last row scrolled down stays last.
        const int row = std::clamp(from - notches, 0, m_model->RecordCount() - 1);
        int column = currentIndex().isValid() ? currentIndex().column()
                                              : horizontalHeader()->logicalIndex(0);
        const QModelIndex target = m_model->index(row, std::max(column, 0));
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        scrollTo(target);
    }
    event->accept();
}

int TDataGrid::titleWidth(int column) const
{
    const QHeaderView *titles = horizontalHeader();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
    // The title's text width, the header margin on both sides and 4 pixels, plus the sort mark and
    // 6 more pixels when this column shows the sort indicator.
    int width = titles->fontMetrics().horizontalAdvance(
                    m_model->headerData(column, Qt::Horizontal).toString()) +
                2 * margin + 4;
    if (titles->isSortIndicatorShown() && titles->sortIndicatorSection() == column)
        width += style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, titles) + 6;
    return width;
}

void TDataGrid::fitTitles()
{
    // Another language's titles: a column too narrow for its new title grows, none shrinks.
    QHeaderView *titles = horizontalHeader();
    // Before applyColumns has run, m_appliedColumnCount is -1, so no column is touched.
    for (int column = 0; column < m_appliedColumnCount; ++column)
        if (!isColumnHidden(column) && titles->sectionSize(column) < titleWidth(column))
            titles->resizeSection(column, titleWidth(column));
}

void TDataGrid::FitColumn(int column)
{
    if (column < 0 || !m_model)
        return;
    QHeaderView *titles = horizontalHeader();
    // Less 4 because 4 is added back at the end: a column of short cells ends exactly at the
    // title's width.
    int width = titleWidth(column) - 4;
    const int first = std::max(0, rowAt(0));
    // rowAt gives -1 when the viewport reaches below the last row; then the model's last row ends
    // the range.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->rowCount() - 1;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row <= last && row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, column);
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // At least 10 pixels, the same minimum RestoreLayout accepts.
    titles->resizeSection(column, std::max(width + 4, 10));
}

void TDataGrid::titleClicked(int column)
{
    QHeaderView *titles = horizontalHeader();
    Qt::SortOrder order = Qt::AscendingOrder;
    // A click on the column already sorted flips its order; any other column starts ascending.
    if (titles->isSortIndicatorShown() && titles->sortIndicatorSection() == column)
        order = titles->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                   : Qt::AscendingOrder;
    ShowSortIndicator(column, order);
    emit sortRequested(column, order);
}

void TDataGrid::ShowSortIndicator(int column, Qt::SortOrder order)
{
    // A column of -1 hides the indicator.
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    horizontalHeader()->setSortIndicator(column, order);
}

QStringList TDataGrid::SortList() const
{
    const QHeaderView *titles = horizontalHeader();
    if (!titles->isSortIndicatorShown())
        return {};
    const QString field = FieldOf(titles->sortIndicatorSection());
    if (field.isEmpty())
        return {};
    return {(titles->sortIndicatorOrder() == Qt::DescendingOrder ? QStringLiteral("D")
                                                                 : QStringLiteral("A")) +
            field};
}

void TDataGrid::ApplySortList(const QStringList &entries)
{
    // The first character is the order and the rest is the field; any first character other than
    // 'D' means ascending, and only the first usable entry is applied.
    for (const QString &entry : entries) {
        if (entry.size() < 2)
            continue;
        const int column = ColumnOf(entry.mid(1));
        if (column < 0 || FieldOf(column).isEmpty())
            continue;
        const Qt::SortOrder order =
            entry.at(0) == QLatin1Char('D') ? Qt::DescendingOrder : Qt::AscendingOrder;
        ShowSortIndicator(column, order);
        emit sortRequested(column, order);
        return;
    }
}

QByteArray TDataGrid::SaveLayout() const
{
    QByteArray layout;
    QDataStream out(&layout, QIODevice::WriteOnly);
    out << LayoutMagic << qint32(m_appliedColumnCount);
    const QHeaderView *titles = horizontalHeader();
    for (int column = 0; column < titles->count(); ++column)
        out << qint32(titles->visualIndex(column)) << qint32(titles->sectionSize(column));
    return layout;
}

bool TDataGrid::RestoreLayout(const QByteArray &layout)
{
    QDataStream in(layout);
    quint32 magic = 0;
    qint32 count = 0;
    in >> magic >> count;
    // Counts outside 1 to 64 are refused.
    if (in.status() != QDataStream::Ok || magic != LayoutMagic || count <= 0 || count > 64)
        return false;
    // With no columns applied yet the whole array is kept, and applyColumns restores it once the
    // columns arrive.
    if (m_appliedColumnCount <= 0) {
        // The columns come with the first rows (a query model before it is opened).
        m_pendingLayout = layout;
        return true;
    }
    // A layout saved for another set of columns is refused.
    if (count != m_appliedColumnCount)
        return false;
    std::vector<std::pair<int, int>> columns(static_cast<size_t>(count));
    std::set<int> visuals;
    for (auto &[visual, size] : columns) {
        qint32 v = 0, s = 0;
        in >> v >> s;
        visual = v;
        size = s;
        // Each visual index must be in range and unused, so the count of pairs forms a
        // permutation; sizes must lie between 0 and 10000.
        if (in.status() != QDataStream::Ok || v < 0 || v >= count || s < 0 || s > 10000 ||
            !visuals.insert(v).second)
            return false;
    }
    QHeaderView *titles = horizontalHeader();
    // Visual order from left to right.
    for (int visual = 0; visual < count; ++visual) {
        // Visual places are filled from 0 upward; moving a column to place v shifts only places at
        // or after v, so places already filled stay put.
        for (int column = 0; column < count; ++column) {
            if (columns[size_t(column)].first == visual) {
                titles->moveSection(titles->visualIndex(column), visual);
                break;
            }
        }
    }
    // Hidden columns and widths under 10 keep their current size.
    for (int column = 0; column < count; ++column)
        if (!isColumnHidden(column) && columns[size_t(column)].second >= 10)
            titles->resizeSection(column, columns[size_t(column)].second);
    return true;
}
