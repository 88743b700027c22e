/*
 * Runs the dialog in which the user picks the field separator and the CSV column for each
 * statement field. GetCSVConfig builds it and calls PrepareView before exec, so a file that cannot
 * be opened ends the call early. PrepareView opens the table through openTable and preselects
 * columns by header name. On its first call only, it swaps in the mapping remembered for the same
 * header, reopening the file when that mapping used another separator. Each column selector holds
 * "Do not use" at index 0 and column i at index i + 1. Proceed hands the selections and the opened
 * table to m_result and remembers the mapping.
 */
#include "import/form_csv_config.h"

#include "import/csv_layouts.h"
#include "import/statement_text.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The ids run on from idCaption without gaps, and englishTexts is read at id - idCaption, so an id
// added here needs its English text at the same position there and a case in Translate.
enum TextId : int
{
    idCaption = 16001,
    idProceed,
    idCancel,
    idDate,
    idAccountNumber,
    idAmount,
    idDescription,
    idCheckNumber,
    idReference,
    idDoNotUse,
    idCategory,
    idDebitOut,
    idFieldSeparator,
    idCreditDebit,
    idCreditIn,
    idFlag,
    idRecordType,
};

const char *const englishTexts[] = {
    "Define CSV Structure", "&Proceed",      "&Cancel",      "Date:",
    "Account Number:",      "Amount:",       "Description:", "Check #:",
    "Reference:",           "Do not use",    "Category:",    "Debit (Out):",
    "Field Separator:",     "C&redit/Debit", "Credit (In)",  "Debit/Credit Flag:",
    "Record Type:",
};

// This is the inverse of the column + 1 in selectColumns: index 3 gives column 2.
int selectedColumn(const QComboBox *box)
{
    // Entry 0 is "Do not use" (-1); no selection gives -2.
    return box->currentIndex() < 0 ? -2 : box->currentIndex() - 1;
}

} // namespace

// Longer than most: it builds the widgets in the order they are laid out, so the window reads
// top to bottom in one place.
TfmCSVConfig::TfmCSVConfig(const QString &fileName, QWidget *parent, TSettingsStore *settings)
    : QDialog(parent)
    , CSVFileName(fileName)
    , Settings(settings)
{
    // Each selector is a fixed list, so its index alone says which column was picked.
    auto makeBox = [this] {
        auto *box = new QComboBox(this);
        box->setEditable(false);
        return box;
    };
    cbFieldSeparator = makeBox();
    cbDate = makeBox();
    cbAccountNumber = makeBox();
    cbCheckNumber = makeBox();
    ckTwoAmounts = new QCheckBox(this);
    laAmountIn = new QLabel(this);
    cbAmountIn = makeBox();
    laAmountOut = new QLabel(this);
    cbAmountOut = makeBox();
    cbDescription1 = makeBox();
    cbDescription2 = makeBox();
    cbReference = makeBox();
    laCategory = new QLabel(this);
    cbCategory = makeBox();
    cbFlag = makeBox();
    cbType = makeBox();

    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    int row = 0;
    // A null label leaves column 0 of its row empty, as for the check box and the second
    // description selector; only QLabel labels get the right alignment.
    auto addRow = [&](QWidget *label, QWidget *field) {
        if (auto *l = qobject_cast<QLabel *>(label))
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (label)
            grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    m_laDate = new QLabel(form);
    m_laAccountNumber = new QLabel(form);
    m_laCheckNumber = new QLabel(form);
    m_laDescription = new QLabel(form);
    m_laReference = new QLabel(form);
    m_laFieldSeparator = new QLabel(form);
    m_laFlag = new QLabel(form);
    m_laRecordType = new QLabel(form);
    addRow(m_laFieldSeparator, cbFieldSeparator);
    addRow(m_laDate, cbDate);
    addRow(m_laAccountNumber, cbAccountNumber);
    addRow(m_laCheckNumber, cbCheckNumber);
    addRow(nullptr, ckTwoAmounts);
    addRow(laAmountIn, cbAmountIn);
    addRow(laAmountOut, cbAmountOut);
    addRow(m_laDescription, cbDescription1);
    addRow(nullptr, cbDescription2);
    addRow(m_laReference, cbReference);
    addRow(laCategory, cbCategory);
    addRow(m_laFlag, cbFlag);
    addRow(m_laRecordType, cbType);
    // The stretch goes on the row after the last one, which keeps the fields packed at the top
    // when the dialog grows taller.
    grid->setRowStretch(row, 1);
    // The debit row shows only in two-amount mode; ckTwoAmountsClick switches it.
    laAmountOut->setVisible(false);
    cbAmountOut->setVisible(false);

    grCSV = new QTableView(this);
    m_model = new TCSVTableModel(this);
    grCSV->setModel(m_model);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(form);
    splitter->addWidget(grCSV);
    // Extra width goes to the grid of file data, not to the form.
    splitter->setStretchFactor(1, 1);

    btProceed = new QPushButton(this);
    btProceed->setDefault(true);
    btCancel = new QPushButton(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btProceed);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(820, 460);

    // Sets every text to its English default before handing the form to the translator. This must
    // come after all widgets exist, since Translate writes straight into them. The selectors are
    // still empty here, so idDoNotUse only stores its text for openTable.
    for (int id = idCaption; id <= idRecordType; ++id)
        Translate(quint16(id), QString::fromUtf8(englishTexts[id - idCaption]));
    Translator().Translate(this);

    cbFieldSeparator->addItems(CSVSeparatorChoices());
    // "|" is offered even when the choice list lacks it.
    if (cbFieldSeparator->findText(QStringLiteral("|")) < 0)
        cbFieldSeparator->addItem(QStringLiteral("|"));
    // The separator the file's lines show, else the locale's.
    QChar separator = LocaleListSeparator();
    try {
        const QChar found = DetectCSVSeparator(ReadStatementText(fileName));
        // A null result keeps the locale's list separator.
        if (!found.isNull())
            separator = found;
    } catch (const std::exception &) {
        // PrepareView says why the file cannot be read.
    }
    // A tab is listed as "[Tab]", the same spelling PrepareView uses for a remembered tab. Any
    // separator not yet listed is added, so that findText on the next lines finds it.
    const QString separatorText =
        separator == QLatin1Char('\t') ? QStringLiteral("[Tab]") : QString(separator);
    if (cbFieldSeparator->findText(separatorText) < 0)
        cbFieldSeparator->addItem(separatorText);
    cbFieldSeparator->setCurrentIndex(cbFieldSeparator->findText(separatorText));

    // These connections are made only after the initial separator is selected, so building the
    // dialog neither opens the file nor colours empty selectors; GetCSVConfig calls PrepareView
    // itself.
    for (QComboBox *box : columnSelectors())
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { colourSelector(box); });
    // A separator change reopens the table and preselects afresh; the remembered layout is not
    // consulted again, since m_firstView is false by then.
    connect(cbFieldSeparator, &QComboBox::currentIndexChanged, this, [this] { PrepareView(); });
    connect(ckTwoAmounts, &QCheckBox::toggled, this, [this] { ckTwoAmountsClick(); });
    connect(btProceed, &QPushButton::clicked, this, [this] { btProceedClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmCSVConfig::~TfmCSVConfig()
{
    Translator().RemoveForm(this);
}

QString TfmCSVConfig::GetTranslateSectionName() const
{
    return QStringLiteral("TfmCSVConfig");
}

void TfmCSVConfig::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idProceed:
        btProceed->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    case idDate:
        m_laDate->setText(value);
        break;
    case idAccountNumber:
        m_laAccountNumber->setText(value);
        break;
    case idAmount:
        // Both amount texts are kept and only the one matching the current mode is shown, so
        // ckTwoAmountsClick can switch labels later without the translator.
        m_amountText = value;
        if (!ckTwoAmounts->isChecked())
            laAmountIn->setText(value);
        break;
    case idDescription:
        m_laDescription->setText(value);
        break;
    case idCheckNumber:
        m_laCheckNumber->setText(value);
        break;
    case idReference:
        m_laReference->setText(value);
        break;
    case idDoNotUse:
        // Renames entry 0 of any selector already filled; openTable puts this text first whenever
        // it refills them.
        m_doNotUseText = value;
        for (QComboBox *box : columnSelectors()) {
            if (box->count() > 0)
                box->setItemText(0, value);
        }
        break;
    case idCategory:
        laCategory->setText(value);
        break;
    case idDebitOut:
        laAmountOut->setText(value);
        break;
    case idFieldSeparator:
        m_laFieldSeparator->setText(value);
        break;
    case idCreditDebit:
        ckTwoAmounts->setText(value);
        break;
    case idCreditIn:
        m_creditInText = value;
        if (ckTwoAmounts->isChecked())
            laAmountIn->setText(value);
        break;
    case idFlag:
        m_laFlag->setText(value);
        break;
    case idRecordType:
        m_laRecordType->setText(value);
        break;
    default:
        break;
    }
}

// These are the eleven selectors mapped to columns, used for colouring, translation and refilling;
// cbFieldSeparator is not among them.
QList<QComboBox *> TfmCSVConfig::columnSelectors() const
{
    return {cbDate,         cbAccountNumber, cbCheckNumber, cbAmountIn, cbAmountOut, cbDescription1,
            cbDescription2, cbReference,     cbCategory,    cbFlag,     cbType};
}

QChar TfmCSVConfig::GetFieldSeparator() const
{
    return ::GetFieldSeparator(cbFieldSeparator->currentText());
}

void TfmCSVConfig::colourSelector(QComboBox *box)
{
    QPalette palette = box->palette();
    // Index 0 ("Do not use") or -1 (no selection) shows in red; a chosen column shows in the
    // window's text colour.
    const QColor colour =
        box->currentIndex() <= 0 ? QColor(Qt::red) : this->palette().color(QPalette::WindowText);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    box->setPalette(palette);
}

bool TfmCSVConfig::openTable()
{
    // Both are cleared first, so after a failed open neither the grid nor CSVDataset holds the
    // previous table; btProceedClick then sees a null table.
    CSVDataset.reset();
    m_model->setTable(nullptr);
    try {
        CSVDataset = OpenCSVTable(CSVFileName, GetFieldSeparator());
    } catch (const std::exception &e) {
        ShowMessageBox(QString::fromUtf8(e.what()), Mb::IconError);
        return false;
    }
    m_model->setTable(CSVDataset);
    // Every column starts about twenty average characters wide.
    const int width = grCSV->fontMetrics().averageCharWidth() * 20;
    for (int i = 0; i < m_model->columnCount(); ++i)
        grCSV->setColumnWidth(i, width);

    // Header names with the "Do not use" text in front, which gives the +1 offset between selector
    // index and column.
    QStringList entries = CSVDataset->columns;
    entries.prepend(m_doNotUseText);
    for (QComboBox *box : columnSelectors()) {
        // Signals stay blocked while refilling, so colouring does not run for each intermediate
        // index; selectColumns colours every selector afterwards.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(entries);
    }
    return true;
}

bool TfmCSVConfig::PrepareView()
{
    if (!openTable())
        return false;
    TCSVConfig pre = PreselectCSVColumns(*CSVDataset);
    // This is reset on every call, so a later separator change clears the flag even if a
    // remembered mapping was shown before.
    LayoutRemembered = false;
    if (m_firstView) {
        // The layout is known by the table as first opened, with the separator the text shows.
        m_firstView = false;
        m_layoutKey = CSVLayoutKey(*CSVDataset);
        const QString specText = FindCSVLayout(Settings, m_layoutKey);
        TCSVMapSpec spec;
        QString error;
        // An empty text, or one that ParseCSVMapSpec rejects, leaves the header preselection in
        // place.
        if (!specText.isEmpty() && ParseCSVMapSpec(specText, spec, error)) {
            // A remembered separator that differs from the one detected switches the combo box and
            // reopens the file. pre is recomputed, so that if the mapping does not fit the
            // reopened table, the header preselection still matches that table.
            if (!spec.separator.isNull() && spec.separator != GetFieldSeparator()) {
                const QString text = spec.separator == QLatin1Char('\t') ? QStringLiteral("[Tab]")
                                                                         : QString(spec.separator);
                // Without the blocker, the index change would run PrepareView again from inside
                // this call.
                const QSignalBlocker block(cbFieldSeparator);
                if (cbFieldSeparator->findText(text) < 0)
                    cbFieldSeparator->addItem(text);
                cbFieldSeparator->setCurrentIndex(cbFieldSeparator->findText(text));
                // m_firstView is already false, so a failed reopen is not retried on a later call.
                if (!openTable())
                    return false;
                pre = PreselectCSVColumns(*CSVDataset);
            }
            TCSVConfig remembered;
            // Only a mapping that applies to this table replaces pre and sets LayoutRemembered.
            if (ApplyCSVMapSpec(spec, *CSVDataset, remembered, error)) {
                pre = remembered;
                LayoutRemembered = true;
            }
        }
    }
    selectColumns(pre);
    return true;
}

void TfmCSVConfig::selectColumns(const TCSVConfig &pre)
{
    // Column -1 selects index 0 ("Do not use"); column 2 selects index 3.
    auto select = [](QComboBox *box, int column) { box->setCurrentIndex(column + 1); };
    select(cbDate, pre.DateField);
    select(cbAccountNumber, pre.AccountField);
    select(cbCheckNumber, pre.CheckNumField);
    // cbAmountOut is set before the check box changes, so the debit selector already holds its
    // column when it becomes visible.
    select(cbAmountOut, pre.AmountOutField);
    ckTwoAmounts->setChecked(pre.TwoAmountFields);
    select(cbAmountIn, pre.AmountInField);
    select(cbDescription1, pre.Description1Field);
    select(cbDescription2, pre.Description2Field);
    select(cbReference, pre.ReferenceField);
    select(cbCategory, pre.CategoryField);
    select(cbFlag, pre.FlagField);
    select(cbType, pre.TypeField);
    // currentIndexChanged fires only on a change, and openTable left each selector at index 0 with
    // signals blocked. Without this loop, a selector kept at "Do not use" would stay uncoloured.
    for (QComboBox *box : columnSelectors())
        colourSelector(box);
    // setChecked emits toggled only when the state changes, so the labels and the debit row are
    // updated explicitly here.
    ckTwoAmountsClick();
}

void TfmCSVConfig::ckTwoAmountsClick()
{
    const bool two = ckTwoAmounts->isChecked();
    laAmountIn->setText(two ? m_creditInText : m_amountText);
    laAmountOut->setVisible(two);
    cbAmountOut->setVisible(two);
}

void TfmCSVConfig::btProceedClick()
{
    TCSVConfig config;
    config.DateField = selectedColumn(cbDate);
    config.AccountField = selectedColumn(cbAccountNumber);
    config.CheckNumField = selectedColumn(cbCheckNumber);
    config.TwoAmountFields = ckTwoAmounts->isChecked();
    config.AmountInField = selectedColumn(cbAmountIn);
    // cbAmountOut is read even while it is hidden; TwoAmountFields is stored beside it.
    config.AmountOutField = selectedColumn(cbAmountOut);
    config.Description1Field = selectedColumn(cbDescription1);
    config.Description2Field = selectedColumn(cbDescription2);
    config.ReferenceField = selectedColumn(cbReference);
    config.CategoryField = selectedColumn(cbCategory);
    config.FlagField = selectedColumn(cbFlag);
    config.TypeField = selectedColumn(cbType);
    config.CSVDataset = std::move(CSVDataset); // handed over to the reader
    // A null table, left by a failed reopen after a separator change, marks the result incomplete,
    // and nothing is remembered.
    config.complete = config.CSVDataset != nullptr;
    // The mapping is stored under the key from the first view, with the separator selected now, so
    // the next file with the same header gets it even if the user changed the separator.
    if (config.complete)
        RememberCSVLayout(Settings, m_layoutKey, CSVMapSpecText(config, GetFieldSeparator()));
    m_result = config;
    accept();
}

TCSVConfig TfmCSVConfig::GetCSVConfig(const QString &fileName, TSettingsStore *settings)
{
    // Each early return gives a default-constructed TCSVConfig; since PrepareView runs before
    // exec, a file that cannot be opened never shows the dialog.
    if (!QFileInfo::exists(fileName))
        return TCSVConfig();
    TfmCSVConfig dialog(fileName, nullptr, settings);
    if (!dialog.PrepareView())
        return TCSVConfig();
    if (dialog.exec() != QDialog::Accepted)
        return TCSVConfig();
    // Result copies m_result, which holds the table moved out of CSVDataset.
    return dialog.Result();
}
