#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <vector>

class TCursorModel;
class TGridDelegate;
class TSettingsStore;

// One column the grid shows: the model's field, its default width (0: the style's), alignment.
struct TGridColumn
{
    QString field;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A data grid of the main window over a model with a position (TCursorModel): whole rows are
// selected, the grid's current row and the model's position follow each other, titles sort,
// a double-click on a title fits its column, one wheel notch moves one row, typing a character
// hands it to the page's search box. Only the planned columns are shown, in the plan's order.
class TDataGrid : public QTableView
{
    Q_OBJECT

public:
    TDataGrid(const QString &name, QWidget *parent = nullptr);

    // The model, its column plan and how a field name maps to a model column (-1: none).
    void SetSource(TCursorModel *model, std::vector<TGridColumn> columns,
                   std::function<int(const QString &)> columnOf);
    TCursorModel *Source() const { return m_model; }
    TGridDelegate *Delegate() const { return m_delegate; }

    // The field shown in a model column, empty when none.
    QString FieldOf(int column) const;
    int ColumnOf(const QString &field) const { return m_columnOf ? m_columnOf(field) : -1; }

    // Alternate row colour (the user's choice or the default).
    QColor AlternateColor() const;
    void SetAlternateColor(const QColor &color);

    // Selected rows of the model, in ascending order.
    QList<int> SelectedRows() const;
    void ClearRowSelection();
    // The model's position into the grid.
    void FollowModel();

    // Column layout and sort as settings (validated on reading; garbage keeps the defaults).
    QByteArray SaveLayout() const;
    bool RestoreLayout(const QByteArray &layout);
    // "A"/"D" and the field name of the sort column; empty when unsorted.
    QStringList SortList() const;
    // The first usable entry is applied through sortRequested; unknown fields are skipped.
    void ApplySortList(const QStringList &entries);
    void ShowSortIndicator(int column, Qt::SortOrder order);

    // Fits a column to its visible cells, the title and the swatch (+4 pixels, at least 10).
    void FitColumn(int column);

signals:
    // A title was clicked: sort by that model column.
    void sortRequested(int column, Qt::SortOrder order);
    void deleteRequested();
    void activatedRow(int row);
    // A printable character typed into the grid, for the search box.
    void typed(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void applyColumns();
    // The width the column's title needs.
    int titleWidth(int column) const;
    void fitTitles();
    void titleClicked(int column);

    TCursorModel *m_model = nullptr;
    TGridDelegate *m_delegate = nullptr;
    std::vector<TGridColumn> m_columns;
    std::function<int(const QString &)> m_columnOf;
    int m_appliedColumnCount = -1;
    bool m_following = false;
    int m_wheelRemainder = 0;
    QByteArray m_pendingLayout;
    // A title click sorts once it is clear that it is not the start of a double-click (which
    // fits the column instead).
    QTimer *m_titleClick = nullptr;
    int m_clickedTitle = -1;
    QElapsedTimer m_sinceDoubleClick;
};
