/*
 * Reads a bank statement file into a TImportReview and lets the user check, categorise and edit
 * its lines before they are stored. TImportRowsModel shows the rows straight from the review, so
 * after any change to the review the form calls RowsChanged, or Reset once ShowFile has read a new
 * file. The raw text of the file goes to the Source tab. ShowForImport wires the edit and
 * add-category callbacks, restores the saved date layout, runs the dialog until the lines are
 * stored or the user cancels, and saves the layout if it changed.
 */
#include "ui/form_import_transactions.h"

#include "data/data_module.h"
#include "import/form_csv_config.h"
#include "import/form_import_loading.h"
#include "import/statement_text.h"
#include "ledger/category_colors.h"
#include "ledger/category_store.h"
#include "shell/date_utils.h"
#include "shell/ini_constants.h"
#include "shell/prompts.h"
#include "shell/settings_store.h"
#include "shell/utils.h"
#include "ui/category_menu.h"
#include "ui/form_import_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ids of the translatable texts. The ids from idAccount to idNotes are column titles indexed by id
// - idAccount: idAccount gives Titles[0] (Account) and idNotes, 5 above it, gives Titles[5]
// (Notes); idRemark is mapped on its own.
enum TextId : quint16
{
    idCaption = 21001,
    idDates = 21002,
    idProceed = 21003,
    idCancel = 21004,
    idSelectAll = 21005,
    idLearn = 21006,
    idMonthFirst = 21007,
    idDayFirst = 21008,
    idTip = 21009,
    idLoad = 21010,
    idAccount = 21011,
    idNotes = 21016,
    idFileTitle = 21017,
    idAlreadyImported = 21018,
    idPageTransactions = 21019,
    idPageSource = 21020,
    idRemark = 21021,
    idRules = 21022,
    idLikelyDuplicate = 21023,
    idRepeated = 21024,
    idCardPayment = 21025,
    idUnreadable = 21026,
    idAddCategory = 21027,
};

QString amountText(TMoney value)
{
    // Zero shows as a blank, as in the ledger's grids.
    return FormatAmount(value, true);
}

// A 16 x 16 swatch of a category's colours, or none for the default colours.
QIcon categoryGlyph(const TCategory &c)
{
    // Categories in the default text and window colours get no icon, so the menu shows no swatch
    // for them.
    if (c.FColor == CategoryColors::clWindowText && c.FBackColor == CategoryColors::clWindow)
        return QIcon();
    // The stored colours hold red in the low byte: 0x0000FF gives QColor(255, 0, 0). A negative
    // value takes the given fallback colour.
    const auto color = [](int bgr, const QColor &system) {
        if (bgr < 0)
            return system;
        const auto v = quint32(bgr);
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    };
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color(c.FColor, Qt::black));
    painter.setBrush(color(c.FBackColor, Qt::white));
    // The half-pixel offset puts the one-pixel pen on pixel centres, so the 15 x 15 outline stays
    // sharp inside the 16 x 16 pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 4, 4);
    return QIcon(pixmap);
}

} // namespace

// ---------------------------------------------------------------- TImportRowsModel

TImportRowsModel::TImportRowsModel(TImportReview &review, Tdm &dm, QObject *parent)
    : QAbstractTableModel(parent)
    , m_review(review)
    , m_dm(dm)
{
    // English defaults; the form's Translate replaces them by index.
    Titles = {QStringLiteral("Account"), QStringLiteral("Date"), QStringLiteral("Category"),
              QStringLiteral("In"),      QStringLiteral("Out"),  QStringLiteral("Notes"),
              QStringLiteral("Remark")};
}

int TImportRowsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_review.Rows().size());
}

int TImportRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TImportRowsModel::data(const QModelIndex &index, int role) const
{
    // Rows past the review's end give no data.
    if (!index.isValid() || index.row() >= int(m_review.Rows().size()))
        return {};
    const TReviewRow &row = m_review.Rows().at(size_t(index.row()));
    const TTransaction &t = *row.Transaction;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColAccount:
            return t.FAccountName;
        case ColDate:
            return QLocale().toString(DateFromDouble(DateOf(t.FDate)), QLocale::ShortFormat);
        case ColCategory:
            // A category id of 0 or below shows a blank cell.
            return t.FCategory > 0 ? m_dm.Categories().GetCategoryNameById(0, t.FCategory)
                                   : QString();
        case ColIn:
            return amountText(t.FAmountIn);
        case ColOut:
            return amountText(t.FAmountOut);
        case ColNotes:
            return t.FNotes;
        case ColRemark:
            return row.ReasonText;
        default:
            return {};
        }
    case Qt::CheckStateRole:
        // The checkbox lives in the Account column alone.
        if (index.column() == ColAccount)
            return row.Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        // The remark is the tooltip on every column of the row, so it can be read even when the
        // Remark column is narrow.
        return row.ReasonText.isEmpty() ? QVariant() : QVariant(row.ReasonText);
    case Qt::TextAlignmentRole:
        if (index.column() == ColIn || index.column() == ColOut)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        // Lines already in the budget file are greyed.
        if (t.FAlreadyAdded == 1)
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

bool TImportRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the checkbox of the Account column can be written here; everything else is changed
    // through the form.
    if (role != Qt::CheckStateRole || index.column() != ColAccount)
        return false;
    m_review.SetChecked(index.row(), value.toInt() == Qt::Checked);
    // The whole row, Account through Remark, is signalled, not just the checkbox cell.
    emit dataChanged(index, index.siblingAtColumn(ColRemark));
    return true;
}

Qt::ItemFlags TImportRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColAccount)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections past the titles fall back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < Titles.size())
        return Titles.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TImportRowsModel::Reset()
{
    // An empty reset still tells every view to drop its rows and ask the model again, which is
    // needed after the review has read a new file and its row count changed.
    beginResetModel();
    endResetModel();
}

void TImportRowsModel::RowsChanged()
{
    // Repaints all cells without changing the row count; an empty model has no cell to signal.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

// ---------------------------------------------------------------- TfmImportTransactions

// Longer than most: it builds the widgets in the order they are laid out, so the window reads
// top to bottom in one place.
TfmImportTransactions::TfmImportTransactions(Tdm &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_review(dm)
{
    setObjectName(QStringLiteral("fmImportTransactions"));
    resize(860, 540);
    edFileName = new QLineEdit(this);
    btBrowse = new QToolButton(this);
    btBrowse->setText(QStringLiteral("..."));
    btReadFile = new QPushButton(this);
    btReadFile->setAutoDefault(false);
    laTip = new QLabel(this);
    laTip->setWordWrap(true);
    QPalette tipPalette = laTip->palette();
    tipPalette.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    laTip->setPalette(tipPalette);

    // Created before the Translate calls below, whose default branch writes into m_model->Titles.
    // The unique_ptr owns the model; the view only refers to it.
    m_model = std::make_unique<TImportRowsModel>(m_review, dm);
    lvImport = new QTableView(this);
    lvImport->setObjectName(QStringLiteral("lvImport"));
    lvImport->setModel(m_model.get());
    lvImport->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvImport->setSelectionMode(QAbstractItemView::SingleSelection);
    lvImport->setAlternatingRowColors(true);
    lvImport->setContextMenuPolicy(Qt::CustomContextMenu);
    lvImport->verticalHeader()->hide();
    lvImport->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    lvImport->horizontalHeader()->setStretchLastSection(true);
    meFileSource = new QPlainTextEdit(this);
    meFileSource->setReadOnly(true);
    meFileSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    pcImport = new QTabWidget(this);
    pcImport->addTab(lvImport, QString());
    pcImport->addTab(meFileSource, QString());

    ckSelectAll = new QCheckBox(this);
    // Both boxes start checked; their toggled signals are connected later, so these initial states
    // reach the review only when ShowFile reads them.
    ckSelectAll->setChecked(true);
    ckLearn = new QCheckBox(this);
    ckLearn->setChecked(true);
    laQIFDateFormat = new QLabel(this);
    cbQIFDateFormat = new QComboBox(this);
    // Two blank items, filled by Translate: index 0 is month first and index 1 day first, the same
    // index m_review.DateLayoutIndex holds.
    cbQIFDateFormat->addItems({QString(), QString()});
    laQIFDateFormat->setBuddy(cbQIFDateFormat);
    // Hidden until ShowFile reads a QIF or CSV file.
    laQIFDateFormat->hide();
    cbQIFDateFormat->hide();
    btRules = new QPushButton(this);
    btRules->setAutoDefault(false);
    btProceed = new QPushButton(this);
    btProceed->setDefault(true);
    btCancel = new QPushButton(this);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edFileName, 1);
    fileRow->addWidget(btBrowse);
    fileRow->addWidget(btReadFile);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ckSelectAll);
    bottom->addWidget(ckLearn);
    bottom->addWidget(laQIFDateFormat);
    bottom->addWidget(cbQIFDateFormat);
    bottom->addWidget(btRules);
    bottom->addStretch();
    bottom->addWidget(btProceed);
    bottom->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(laTip);
    layout->addWidget(pcImport, 1);
    layout->addLayout(bottom);

    Translate(idCaption, QStringLiteral("Import Transactions"));
    Translate(idDates, QStringLiteral("QIF/CSV Dates:"));
    Translate(idProceed, QStringLiteral("Proceed"));
    Translate(idCancel, QStringLiteral("Cancel"));
    Translate(idSelectAll, QStringLiteral("Select All"));
    Translate(idLearn, QStringLiteral("Learn"));
    Translate(idMonthFirst, QStringLiteral("MM/DD/YYYY"));
    Translate(idDayFirst, QStringLiteral("DD/MM/YYYY"));
    Translate(idTip, QStringLiteral("Tip: Select Category for unknown transaction by right click "
                                    "or double click. Uncheck unwanted transactions."));
    Translate(idLoad, QStringLiteral("Load"));
    Translate(idPageTransactions, QStringLiteral("Transactions"));
    Translate(idPageSource, QStringLiteral("Source"));
    Translate(idRules, QStringLiteral("Learned Rules..."));
    Translator().Translate(this);

    // The default asks through the CSV configuration dialog with the file's settings; CsvConfig is
    // a member, so it can be replaced before a file is read.
    CsvConfig = [this](const QString &fileName) {
        return TfmCSVConfig::GetCSVConfig(fileName, m_dm.Settings());
    };
    connect(btBrowse, &QToolButton::clicked, this, &TfmImportTransactions::browse);
    connect(btReadFile, &QPushButton::clicked, this, [this] { ShowFile(edFileName->text()); });
    // Every row's check follows the box, then all cells are repainted.
    connect(ckSelectAll, &QCheckBox::toggled, this, [this](bool on) {
        m_review.SelectAll(on);
        m_model->RowsChanged();
    });
    connect(ckLearn, &QCheckBox::toggled, this, [this](bool on) { m_review.Learn = on; });
    // Only stored in the review; the rows are not read again here.
    connect(cbQIFDateFormat, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_review.DateLayoutIndex = index; });
    connect(lvImport, &QTableView::customContextMenuRequested, this,
            &TfmImportTransactions::showCategoryMenu);
    connect(lvImport, &QTableView::doubleClicked, this, &TfmImportTransactions::editRow);
    connect(btRules, &QPushButton::clicked, this, [this] {
        TfmImportRules::ShowRules(m_dm, this);
        // Rules edited in the dialog are applied again to the rows already read.
        m_review.ApplyRules();
        m_model->RowsChanged();
    });
    // Accept only closes the dialog; ShowForImport stores the lines through Proceed.
    connect(btProceed, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmImportTransactions::~TfmImportTransactions()
{
    Translator().RemoveForm(this);
}

void TfmImportTransactions::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idDates:
        laQIFDateFormat->setText(value);
        break;
    case idProceed:
        btProceed->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    case idSelectAll:
        ckSelectAll->setText(value);
        break;
    case idLearn:
        ckLearn->setText(value);
        break;
    case idMonthFirst:
        cbQIFDateFormat->setItemText(0, value);
        break;
    case idDayFirst:
        cbQIFDateFormat->setItemText(1, value);
        break;
    case idTip:
        laTip->setText(value);
        break;
    case idLoad:
        btReadFile->setText(value);
        break;
    case idFileTitle:
        m_textFileTitle = value;
        break;
    case idAlreadyImported:
        m_review.Texts.AlreadyImported = value;
        break;
    case idPageTransactions:
        pcImport->setTabText(0, value);
        break;
    case idPageSource:
        pcImport->setTabText(1, value);
        break;
    case idRules:
        btRules->setText(value);
        break;
    case idLikelyDuplicate:
        m_review.Texts.LikelyDuplicate = value;
        break;
    case idRepeated:
        m_review.Texts.RepeatedInFile = value;
        break;
    case idCardPayment:
        m_review.Texts.CardPayment = value;
        break;
    case idUnreadable:
        m_review.Texts.Unreadable = value;
        break;
    case idAddCategory:
        m_textAddCategory = value;
        break;
    default:
        if (id >= idAccount && id <= idNotes)
            m_model->Titles[id - idAccount] = value;
        else if (id == idRemark)
            m_model->Titles[TImportRowsModel::ColRemark] = value;
        break;
    }
}

void TfmImportTransactions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The file dialog opens at once on the first showing.
    if (!m_activated) {
        m_activated = true;
        // Only when no file is named yet; the zero-delay timer opens the file dialog after the
        // window is on screen instead of inside the show event.
        if (edFileName->text().isEmpty())
            QTimer::singleShot(0, this, &TfmImportTransactions::browse);
    }
}

void TfmImportTransactions::browse()
{
    // Starts at the named file, and the last filter, "* (*)", lets any file be tried.
    const QString fileName = QFileDialog::getOpenFileName(
        this, m_textFileTitle, edFileName->text(),
        QStringLiteral("Quicken, MSMoney, CSV (*.qfx *.ofx *.qif *.qbo *.ofc *.csv *.QFX *.OFX "
                       "*.QIF *.QBO *.OFC *.CSV);;CAMT.053, MT940 (*.xml *.camt *.sta *.mt940 "
                       "*.940 *.XML *.CAMT *.STA *.MT940);;Text, XML (*.txt *.xml *.sgml *.tsv "
                       "*.ssv *.TXT *.XML *.SGML *.TSV *.SSV);;* (*)"));
    // A cancelled dialog leaves the field and the rows as they were.
    if (fileName.isEmpty())
        return;
    edFileName->setText(fileName);
    ShowFile(fileName);
}

bool TfmImportTransactions::ShowFile(const QString &fileName)
{
    // The Restore object below pops this cursor on every exit from the method, exceptions
    // included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore
    {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    QFile source(fileName);
    // At most the first 4 MiB of the file is shown as text; a file that cannot be opened gives an
    // empty Source tab.
    meFileSource->setPlainText(source.open(QIODevice::ReadOnly)
                                   ? DecodeStatementText(source.read(4 * 1024 * 1024))
                                   : QString());
    // The review takes the current box and combo states before reading, since their initial states
    // never came through their signals.
    m_review.Learn = ckLearn->isChecked();
    m_review.DateLayoutIndex = cbQIFDateFormat->currentIndex();
    QString error;
    // The progress callback shows the loading window; error receives the message when reading
    // fails.
    const bool read = m_review.ShowFile(
        fileName, CsvConfig,
        [](int mode, int progress) { return TfmImportLoading::Loading(mode, progress); }, &error);
    {
        // The review may change the layout index while reading; writing it back with signals
        // blocked keeps the combo's handler from storing it again.
        const QSignalBlocker block(cbQIFDateFormat);
        cbQIFDateFormat->setCurrentIndex(m_review.DateLayoutIndex);
    }
    // Only QIF and CSV dates leave the layout open.
    const bool datesMatter =
        m_review.Format == StatementFormat::QIF || m_review.Format == StatementFormat::CSV;
    laQIFDateFormat->setVisible(datesMatter);
    cbQIFDateFormat->setVisible(datesMatter);
    // Reset after the review holds its new rows, so the view asks for the new count.
    m_model->Reset();
    lvImport->resizeColumnsToContents();
    // Room for a category chosen later and for amounts of any size.
    for (const int column : {int(TImportRowsModel::ColCategory), int(TImportRowsModel::ColIn),
                             int(TImportRowsModel::ColOut), int(TImportRowsModel::ColDate)}) {
        // Widths are raised to at least 119 pixels for Category and 90 for the others, and never
        // lowered.
        const int least = column == TImportRowsModel::ColCategory ? 119 : 90;
        if (lvImport->columnWidth(column) < least)
            lvImport->setColumnWidth(column, least);
    }
    if (!read) {
        // Override cursors stack: the wait cursor is popped for the message box and pushed again
        // so that Restore's pop still balances.
        QApplication::restoreOverrideCursor();
        ShowMessageBox(error, Mb::Ok | Mb::IconError);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    return read;
}

int TfmImportTransactions::selectedRow() const
{
    const QModelIndex current = lvImport->currentIndex();
    // -1 when no cell is current.
    return current.isValid() ? current.row() : -1;
}

void TfmImportTransactions::ChooseCategory(int catid)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The review sets the row's category, then all cells are repainted.
    m_review.ChooseCategory(row, catid);
    m_model->RowsChanged();
}

void TfmImportTransactions::showCategoryMenu(const QPoint &pos)
{
    if (selectedRow() < 0)
        return;
    QMenu menu(this);
    TCategoryStore &categories = m_dm.Categories();
    // Expense categories, then income ones, each list followed by a separator; ids of 0 or below
    // are left out.
    for (const TCategoryList *list :
         {&categories.CategoriesExpense(), &categories.CategoriesIncome()}) {
        for (const TCategory *c : *list) {
            if (c->FId <= 0)
                continue;
            const int id = c->FId;
            // Each action captures the category id by value and applies it to whichever row is
            // current.
            menu.addAction(categoryGlyph(*c), MenuText(c->FName), this,
                           [this, id] { ChooseCategory(id); });
        }
        menu.addSeparator();
    }
    // Offered only when a callback was given; an id of 0 or below from it means nothing was added,
    // and the row keeps its category.
    if (AddCategory) {
        menu.addAction(m_textAddCategory, this, [this] {
            const int id = AddCategory(1);
            if (id > 0)
                ChooseCategory(id);
        });
    }
    // The signal gives the position in viewport coordinates, so it is mapped from the viewport.
    menu.exec(lvImport->viewport()->mapToGlobal(pos));
}

void TfmImportTransactions::editRow(const QModelIndex &index)
{
    if (!index.isValid() || !EditTransaction)
        return;
    // The callback edits the review's transaction in place; a false result means nothing changed,
    // and the row is left alone.
    TTransaction &t = *m_review.Rows().at(size_t(index.row())).Transaction;
    if (!EditTransaction(t))
        return;
    // The review is told of the edit before the cells are repainted.
    m_review.RowEdited(index.row());
    m_model->RowsChanged();
}

QList<int> TfmImportTransactions::Proceed()
{
    // ShowForImport keeps the last element of this list as its result.
    return m_review.AddImportedTransactions();
}

int TfmImportTransactions::ShowForImport(Tdm &dm, const TEditTransaction &edit,
                                         const TAddCategory &addCategory, QWidget *parent)
{
    TfmImportTransactions dialog(dm, parent);
    dialog.EditTransaction = edit;
    dialog.AddCategory = addCategory;
    TSettingsStore *settings = dm.Settings();
    const int stored = settings ? settings->ReadInteger(Ini::ImportDateFormat, 0) : 0;
    // A nonzero stored setting selects day first (index 1); zero, or no settings, selects month
    // first.
    dialog.cbQIFDateFormat->setCurrentIndex(stored != 0 ? 1 : 0);
    int last = 0;
    // A failing Proceed shows its error and opens the dialog again with the same rows; Cancel ends
    // the loop with 0.
    while (dialog.exec() == QDialog::Accepted) {
        try {
            const QList<int> stored = dialog.Proceed();
            // An empty list gives 0, the same as a cancelled import.
            last = stored.isEmpty() ? 0 : stored.last();
            break;
        } catch (const std::exception &e) {
            // Nothing was stored; the rows stay for another try.
            ShowMessageBox(QString::fromUtf8(e.what()), Mb::Ok | Mb::IconError);
        }
    }
    // The setting is written only when the chosen index differs from the one read, as 0 or 1.
    if (settings && dialog.cbQIFDateFormat->currentIndex() != (stored != 0 ? 1 : 0))
        settings->WriteInteger(Ini::ImportDateFormat, dialog.cbQIFDateFormat->currentIndex());
    return last;
}
