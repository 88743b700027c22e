/*
 * Shows the change history of the open file in a read-only table and lets the user undo down to a
 * chosen entry. Reload reads the entries through Commands::History, writes one row per entry with
 * the entry id and an undoable flag on every cell, and reselects the previously current entry by
 * its id. updateButtons enables "Undo to here" from that flag; the button passes the id to the
 * m_undoTo callback and then reloads so that the new states show.
 */
#include "ui/form_history.h"

#include "app/history_commands.h"
#include "data/data_module.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Ids of the translatable texts; the two state texts are stored for Reload rather than shown on a
// widget.
enum TextId : quint16
{
    idCaption = 35001,
    idTime = 35002,
    idChange = 35003,
    idRows = 35004,
    idUndone = 35005,
    idUndoTo = 35006,
    idClose = 35007,
    idListedOnly = 35008,
};
// The order must match the cells array built in Reload; ColumnCount sizes both the table and that
// array.
enum Column
{
    ColTime,
    ColChange,
    ColRows,
    ColState,
    ColumnCount
};
// Every cell holds the entry id and whether it can be undone; EntryIdOfRow and updateButtons read
// them from the Change column.
constexpr int EntryIdRole = Qt::UserRole;
constexpr int UndoableRole = Qt::UserRole + 1;
} // namespace

TfmHistory::TfmHistory(Tdm &dm, std::function<void(qint64)> undoTo, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_undoTo(std::move(undoTo))
{
    setObjectName(QStringLiteral("fmHistory"));
    resize(680, 420);
    grHistory = new QTableWidget(0, ColumnCount, this);
    grHistory->setObjectName(QStringLiteral("grHistory"));
    grHistory->verticalHeader()->hide();
    // Row height follows the font, with a few pixels of room.
    grHistory->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    grHistory->horizontalHeader()->setSectionResizeMode(ColTime, QHeaderView::ResizeToContents);
    grHistory->horizontalHeader()->setSectionResizeMode(ColChange, QHeaderView::Stretch);
    grHistory->horizontalHeader()->setSectionResizeMode(ColRows, QHeaderView::ResizeToContents);
    grHistory->horizontalHeader()->setSectionResizeMode(ColState, QHeaderView::ResizeToContents);
    grHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    grHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    grHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btUndoTo = new QPushButton(this);
    btUndoTo->setObjectName(QStringLiteral("btUndoTo"));
    // Enter triggers Close, the default button, rather than the undo.
    btUndoTo->setAutoDefault(false);
    btClose = new QPushButton(this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btUndoTo);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grHistory, 1);
    layout->addLayout(buttons);

    // English defaults, then whatever the translator holds.
    Translate(idCaption, QStringLiteral("History of changes"));
    Translate(idTime, QStringLiteral("Time"));
    Translate(idChange, QStringLiteral("Change"));
    Translate(idRows, QStringLiteral("Rows"));
    Translate(idUndone, QStringLiteral("Undone"));
    Translate(idUndoTo, QStringLiteral("&Undo to here"));
    Translate(idClose, QStringLiteral("&Close"));
    Translate(idListedOnly, QStringLiteral("Listed only"));
    Translator().Translate(this);

    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btUndoTo, &QPushButton::clicked, this, [this] {
        const qint64 id = EntryIdOfRow(grHistory->currentRow());
        // An id of 0 means no row or no item; without a callback the button does nothing.
        if (id <= 0 || !m_undoTo)
            return;
        m_undoTo(id);
        // Reload after the undo so the greyed and undone states match the file.
        Reload();
    });
    // Keeps the button state in step with the selected row.
    connect(grHistory, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    Reload();
}

TfmHistory::~TfmHistory()
{
    Translator().RemoveForm(this);
}

void TfmHistory::Translate(quint16 id, const QString &value)
{
    // Each call creates a fresh header item, replacing the one before.
    const auto header = [this](int column, const QString &text) {
        grHistory->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
    };
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idTime:
        header(ColTime, value);
        break;
    case idChange:
        header(ColChange, value);
        break;
    case idRows:
        header(ColRows, value);
        break;
    case idUndone:
        m_textUndone = value;
        break;
    case idUndoTo:
        btUndoTo->setText(value);
        break;
    case idClose:
        btClose->setText(value);
        break;
    case idListedOnly:
        m_textListedOnly = value;
        break;
    default:
        break;
    }
    // The state column has no title of its own; giving it an empty header item keeps the table's
    // default numbered label off it.
    if (id == idUndone || id == idListedOnly)
        header(ColState, QString());
}

void TfmHistory::Reload()
{
    // The selection is held by entry id, since an entry's row may move between reads.
    const qint64 current = EntryIdOfRow(grHistory->currentRow());
    std::vector<ChangeHistory::TEntry> entries;
    try {
        entries = Commands::History(m_dm);
    } catch (const TCommandError &) {
        // A file that cannot be read shows no history; the main window says why on its next
        // command.
    }
    const QLocale locale;
    // Greyed rows use the palette's disabled text colour.
    const QColor greyed = palette().color(QPalette::Disabled, QPalette::Text);
    grHistory->setRowCount(int(entries.size()));
    // The first row is chosen unless the former entry is still listed; an empty list selects
    // nothing.
    int select = entries.empty() ? -1 : 0;
    for (int row = 0; row < int(entries.size()); ++row) {
        const ChangeHistory::TEntry &e = entries[size_t(row)];
        // Only ordinary changes that are not undone can be undone; listed-only and undone entries
        // are greyed.
        const bool undoable = e.Kind == ChangeHistory::TKind::Change && !e.Undone;
        // A time that does not parse in this layout is shown as the stored text.
        const QDateTime time = QDateTime::fromString(e.Time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // File-level entries show the listed-only text, undone changes the undone text, the rest
        // nothing.
        const QString state = e.Kind == ChangeHistory::TKind::FileLevel ? m_textListedOnly
                              : e.Undone                                ? m_textUndone
                                                                        : QString();
        const QString cells[ColumnCount] = {
            time.isValid() ? locale.toString(time, QLocale::ShortFormat) : e.Time, e.Description,
            locale.toString(e.Count), state};
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            item->setData(EntryIdRole, e.Id);
            item->setData(UndoableRole, undoable);
            if (column == ColRows)
                item->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            if (!undoable)
                item->setForeground(greyed);
            grHistory->setItem(row, column, item);
        }
        if (e.Id == current)
            select = row;
    }
    // An empty list gives -1 and clears the current cell; updateButtons is called directly because
    // currentCellChanged may not fire when the same cell is chosen again.
    grHistory->setCurrentCell(select, ColChange);
    updateButtons();
}

qint64 TfmHistory::EntryIdOfRow(int row) const
{
    // A negative row or an empty cell gives 0, which the undo handler treats as no entry.
    const QTableWidgetItem *item = row >= 0 ? grHistory->item(row, ColChange) : nullptr;
    return item ? item->data(EntryIdRole).toLongLong() : 0;
}

void TfmHistory::updateButtons()
{
    // No current row leaves the button disabled.
    const QTableWidgetItem *item = grHistory->currentRow() >= 0
                                       ? grHistory->item(grHistory->currentRow(), ColChange)
                                       : nullptr;
    btUndoTo->setEnabled(item && item->data(UndoableRole).toBool());
}
