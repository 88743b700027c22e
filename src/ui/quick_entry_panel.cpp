/*
 * Builds and runs the side bar's quick entry panel and the small Add Recurring panel. The
 * constructor lays out the three kind buttons and the four fields, each with a message line under
 * it, and wires clicks, Enter and field edits. Every add goes through btAddTransactionClick to
 * AddTransaction, which checks the input with TransactionEntry::Check, shows problems beside their
 * fields, asks about a zero amount and then stores the record. Translate receives texts by id,
 * both the English defaults at construction and those of the translator, and keeps the field
 * problem texts in m_messages.
 */
#include "ui/quick_entry_panel.h"

#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"
#include "ui/category_combo_box.h"
#include "ui/entry_fields.h"
#include "ui/transaction_commands.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using TransactionEntry::Problem;

namespace {

// Ids of section TfmMain the panels use.
enum TextId : quint16
{
    idCategory = 29013,
    idIncome = 29041,
    idDateOutOfRange = 29099,
    idNoCategory = 29100,
    idNotesTooLong = 29102,
    idAmountUnreadable = 29103,
    idAmountNegative = 29106,
    idAmountTooManyDecimals = 29107,
    idAmountTooLarge = 29108,
    idAddRecurring = 29112,
    idRecurringExplanation = 29113,
    idZeroAmount = 29118,
    idDate = 29120,
    idNotes = 29121,
    idAmount = 29122,
    idExpense = 29138,
    idRefund = 29139,
    idAddTransaction = 29140,
};

// Pairs a text id with the English text the panel is given before the translator applies its own.
struct EnglishText
{
    quint16 id;
    const char *text;
};

// Captions and the zero-amount question only; the problem texts are not listed here and reach
// m_messages through Translate.
const EnglishText panelTexts[] = {
    {idExpense, "Expense"},
    {idIncome, "Income"},
    {idRefund, "Refund"},
    {idDate, "Date:"},
    {idCategory, "Category"},
    {idNotes, "Notes:"},
    {idAmount, "Amount:"},
    {idAddTransaction, "Add Transaction"},
    {idZeroAmount, "The transaction amount was not set. Continue?"},
};

// Maps a problem text id to the problem it labels. Any id not listed falls to AmountTooLarge, so
// only the seven problem ids should be passed, as Translate does.
Problem problemOf(quint16 id)
{
    switch (id) {
    case idDateOutOfRange:
        return Problem::DateOutOfRange;
    case idNoCategory:
        return Problem::NoCategory;
    case idNotesTooLong:
        return Problem::NotesTooLong;
    case idAmountUnreadable:
        return Problem::AmountUnreadable;
    case idAmountNegative:
        return Problem::AmountNegative;
    case idAmountTooManyDecimals:
        return Problem::AmountTooManyDecimals;
    default:
        return Problem::AmountTooLarge;
    }
}

// True for Return or keypad Enter pressed without Alt or Shift; Ctrl and other modifiers still
// count. Every event that is not a key press is rejected before the cast.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           !(key->modifiers() & (Qt::AltModifier | Qt::ShiftModifier));
}

} // namespace

TQuickEntryPanel::TQuickEntryPanel(Tdm &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("tsAddTransaction"));
    // MakeEntryKinds creates the three kind buttons; rbOutFlowClick later reads each button's
    // "tag" property as the category list to show.
    MakeEntryKinds(this, rbOutFlow, rbInFlow, rbRefund);

    edDate = new TEntryDateEdit(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    cbCategory = new TCategoryComboBox(dm.Categories(), this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    edNotes = new TNotesEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edAmount = new TAmountEdit(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    btAddTransaction = new QPushButton(this);
    btAddTransaction->setObjectName(QStringLiteral("btAddTransaction"));
    laDate = new QLabel(this);
    laCategory = new QLabel(this);
    laNotes = new QLabel(this);
    laAmount = new QLabel(this);
    laDate->setBuddy(edDate);
    laCategory->setBuddy(cbCategory);
    laNotes->setBuddy(edNotes);
    laAmount->setBuddy(edAmount);
    laDateMessage = new TFieldMessage(this);
    laCategoryMessage = new TFieldMessage(this);
    laNotesMessage = new TFieldMessage(this);
    laAmountMessage = new TFieldMessage(this);

    // The kinds get their own grid so arrangeTypes can move Refund between row 0 column 2 and row
    // 1 column 0; the stretch on column 3 keeps the buttons to the left.
    m_types = new QGridLayout;
    m_types->setHorizontalSpacing(4);
    m_types->setVerticalSpacing(2);
    m_types->addWidget(rbOutFlow, 0, 0);
    m_types->addWidget(rbInFlow, 0, 1);
    m_types->addWidget(rbRefund, 0, 2);
    m_types->setColumnStretch(3, 1);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // row advances twice per field, once for label and field and once for the message under them,
    // so the four fields fill rows 0 to 7.
    int row = 0;
    const auto addField = [&](QLabel *label, QWidget *field, TFieldMessage *message,
                              Qt::Alignment labelAlign = Qt::AlignVCenter) {
        grid->addWidget(label, row, 0, Qt::AlignLeft | labelAlign);
        grid->addWidget(field, row++, 1);
        // The side bar is narrow: messages take its whole width.
        grid->addWidget(message, row++, 0, 1, 2);
    };
    addField(laDate, edDate, laDateMessage);
    addField(laCategory, cbCategory, laCategoryMessage);
    addField(laNotes, edNotes, laNotesMessage, Qt::AlignTop);
    addField(laAmount, edAmount, laAmountMessage);
    grid->setColumnStretch(1, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btAddTransaction);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(m_types);
    layout->addLayout(grid);
    layout->addLayout(buttonRow);
    layout->addStretch();

    setTabOrder(rbOutFlow, rbInFlow);
    setTabOrder(rbInFlow, rbRefund);
    setTabOrder(rbRefund, edDate);
    setTabOrder(edDate, cbCategory);
    setTabOrder(cbCategory, edNotes);
    setTabOrder(edNotes, edAmount);
    setTabOrder(edAmount, btAddTransaction);

    // The English defaults go through Translate first, so the panel has captions before the
    // translator's call below replaces whatever texts it holds.
    for (const EnglishText &t : panelTexts)
        Translate(t.id, QString::fromUtf8(t.text));
    Translator().Translate(this);

    for (QRadioButton *b : {rbOutFlow, rbInFlow, rbRefund})
        connect(b, &QRadioButton::clicked, this, [this, b] { rbOutFlowClick(b); });
    connect(btAddTransaction, &QPushButton::clicked, this, [this] { btAddTransactionClick(); });
    connect(edNotes, &TNotesEdit::enterPressed, this, [this] { btAddTransactionClick(); });
    // Enter in these three fields is handled in eventFilter; the notes field reports Enter through
    // its own enterPressed signal instead.
    for (QWidget *w : {static_cast<QWidget *>(edDate), static_cast<QWidget *>(cbCategory),
                       static_cast<QWidget *>(edAmount)})
        w->installEventFilter(this);
    // A field's message clears as soon as that field changes. The amount listens to textEdited,
    // which Qt emits for user edits only, not for the clear() after an add.
    connect(edDate, &QDateEdit::dateChanged, laDateMessage, &TFieldMessage::Clear);
    connect(cbCategory, &QComboBox::currentIndexChanged, laCategoryMessage, &TFieldMessage::Clear);
    connect(edNotes, &QPlainTextEdit::textChanged, laNotesMessage, &TFieldMessage::Clear);
    connect(edAmount, &QLineEdit::textEdited, laAmountMessage, &TFieldMessage::Clear);
    // Only an activated item whose category id is 0 or more is announced, and it is announced by
    // its shown text, which the grid uses to highlight rows.
    connect(cbCategory, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && cbCategory->SelectedCategoryId() >= 0)
            emit categoryChosen(cbCategory->currentText());
    });
    connect(cbCategory, &TCategoryComboBox::categoryAdded, this,
            &TQuickEntryPanel::categoryAddedFromList);
    // After the data module has given the categories their new names.
    connect(&Translator(), &TQuillonTranslator::LanguageSwitched, this,
            [this] { RefreshCategories(); });

    // Fills list type 1 with no forced id before any kind button has been clicked.
    cbCategory->ResetCategoryCombo(1, 0, 0);
}

TQuickEntryPanel::~TQuickEntryPanel()
{
    // Takes the panel off the translator's forms as it is destroyed.
    Translator().RemoveForm(this);
}

void TQuickEntryPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change whether the kinds fit on one row; arrangeTypes returns at once when
    // the answer is unchanged.
    arrangeTypes();
}

// The needed width is the side margins, plus two gaps, plus the three size hints. With margins
// 4+4, spacing 4 (two gaps make 8) and hints of 70, 60 and 65, that is 211, so a 200-pixel panel
// moves Refund under Expense. m_typesInOneRow starts true to match where the constructor placed
// Refund.
void TQuickEntryPanel::arrangeTypes()
{
    // Guards against a call before the constructor has made the kinds grid.
    if (!m_types)
        return;
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    int needed = margins.left() + margins.right() + 2 * m_types->horizontalSpacing();
    for (QRadioButton *b : {rbOutFlow, rbInFlow, rbRefund})
        needed += b->sizeHint().width();
    const bool oneRow = needed <= width();
    if (oneRow == m_typesInOneRow)
        return;
    m_typesInOneRow = oneRow;
    m_types->removeWidget(rbRefund);
    if (oneRow)
        m_types->addWidget(rbRefund, 0, 2);
    else
        m_types->addWidget(rbRefund, 1, 0);
}

// Captions go to their widgets, the category label gets a colon appended, the zero-amount question
// is kept for AddTransaction, and the seven problem ids fill m_messages; other ids are ignored.
void TQuickEntryPanel::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idExpense:
        rbOutFlow->setText(value);
        break;
    case idIncome:
        rbInFlow->setText(value);
        break;
    case idRefund:
        rbRefund->setText(value);
        // A new Refund caption changes the button's width, so the one-row decision is made again.
        arrangeTypes();
        break;
    case idDate:
        laDate->setText(value);
        break;
    case idCategory:
        laCategory->setText(value + QLatin1Char(':'));
        break;
    case idNotes:
        laNotes->setText(value);
        break;
    case idAmount:
        laAmount->setText(value);
        break;
    case idAddTransaction:
        btAddTransaction->setText(value);
        break;
    case idZeroAmount:
        m_zeroAmountQuestion = value;
        break;
    case idDateOutOfRange:
    case idNoCategory:
    case idNotesTooLong:
    case idAmountUnreadable:
    case idAmountNegative:
    case idAmountTooManyDecimals:
    case idAmountTooLarge:
        m_messages.Set(problemOf(id), value);
        break;
    default:
        break;
    }
}

bool TQuickEntryPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a field adds; in the open category list it only chooses.
    if (isEnter(event) && !(watched == cbCategory && cbCategory->view()->isVisible())) {
        btAddTransactionClick();
        // Returning true consumes the key, so the field itself never handles that Enter.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

int TQuickEntryPanel::SelectedTransactionType() const
{
    if (rbInFlow->isChecked())
        return ttIncome;
    if (rbRefund->isChecked())
        return ttRefund;
    return ttExpense;
}

void TQuickEntryPanel::SetDate(const QDate &date)
{
    if (date.isValid())
        edDate->setDate(date);
}

void TQuickEntryPanel::SetTransactionType(int type)
{
    // setChecked does not emit clicked, so the list refill a click would trigger is called
    // directly. Any type other than income or refund selects the expense button.
    QRadioButton *button = type == ttIncome ? rbInFlow : type == ttRefund ? rbRefund : rbOutFlow;
    button->setChecked(true);
    rbOutFlowClick(button);
}

bool TQuickEntryPanel::SelectCategory(int id)
{
    // Already chosen: returns true without asking the combo to select again.
    if (id == cbCategory->SelectedCategoryId())
        return true;
    return cbCategory->SelectCategoryId(id);
}

void TQuickEntryPanel::rbOutFlowClick(QRadioButton *button)
{
    // The current list type and position are read before Fill replaces the items. When the refill
    // leaves no current item, the old position is restored if the list type is the same, and index
    // 0 is used otherwise or when the old position is past the new list's end.
    const int oldList = cbCategory->ListType();
    const int oldPosition = cbCategory->currentIndex();
    const int newList = button->property("tag").toInt();
    cbCategory->Fill(newList);
    if (cbCategory->count() > 0 && cbCategory->currentIndex() < 0) {
        // Expense and refund share a list: the category stays.
        const int position = oldList == newList && oldPosition >= 0 ? oldPosition : 0;
        cbCategory->setCurrentIndex(position < cbCategory->count() ? position : 0);
    }
}

void TQuickEntryPanel::RefreshCategories(int newId)
{
    // Keeps the list type now shown; with newId 0, what is selected is left to ResetCategoryCombo.
    cbCategory->ResetCategoryCombo(cbCategory->ListType(), 0, newId);
}

void TQuickEntryPanel::SetAddCategoryHook(std::function<int(int)> hook)
{
    cbCategory->SetAddCategoryHook(std::move(hook));
}

void TQuickEntryPanel::categoryAddedFromList(int id)
{
    // A new category of the other kind switches the panel to it.
    const int kind = m_dm.Categories().GetCategoryTypeById(0, id);
    const int type = SelectedTransactionType();
    if (kind == ctIncomeCategory && type != ttIncome)
        SetTransactionType(ttIncome);
    else if (kind == ctExpenseCategory && type == ttIncome)
        SetTransactionType(ttExpense);
    // The list is rebuilt after any kind switch, so it is the list that holds id, and id is
    // selected in it.
    cbCategory->ResetCategoryCombo(cbCategory->ListType(), 0, id);
    emit categoryAdded(id);
}

void TQuickEntryPanel::clearMessages()
{
    for (TFieldMessage *m : {laDateMessage, laCategoryMessage, laNotesMessage, laAmountMessage})
        m->Clear();
}

// Steps run in order: open file and connection first, then old messages are cleared so only new
// problems show, then Check, then the zero-amount question, then the store. Any step that fails
// returns 0 and leaves the fields as they are.
int TQuickEntryPanel::AddTransaction()
{
    if (EnsureBudgetFileOpen && !EnsureBudgetFileOpen())
        return 0;
    if (!m_dm.CheckConnection())
        return 0;
    clearMessages();
    TransactionEntry::Input input;
    input.date = edDate->date();
    input.categoryId = cbCategory->SelectedCategoryId();
    input.notes = edNotes->Text();
    input.amountText = edAmount->text();
    qint64 amount = 0;
    // Check reads the amount text with the default locale and writes the parsed value to amount as
    // a qint64; MoneyToDouble turns it into the double used for the question and the record.
    const auto issues = TransactionEntry::Check(input, QLocale(), amount);
    if (ShowEntryIssues(issues, m_messages, input.notes,
                        {edDate, cbCategory, edNotes, edAmount, laDateMessage, laCategoryMessage,
                         laNotesMessage, laAmountMessage})) {
        return 0;
    }
    if (!TransactionCommands::ConfirmAmount(m_zeroAmountQuestion, QString(), MoneyToDouble(amount)))
        return 0;
    TTransaction t;
    // The category goes in as the combo's position, not its id.
    m_dm.Transactions().AssignTransaction(t, SelectedTransactionType(), input.notes,
                                          MoneyToDouble(amount), cbCategory->SelectedPosition(),
                                          DateToDouble(input.date));
    if (!TransactionCommands::AddTransaction(m_dm, t))
        return 0;
    // Date, kind and category stay for the next entry; only the amount and notes are emptied, and
    // focus goes back to the category.
    edAmount->clear();
    edNotes->clear();
    clearMessages();
    if (OnTransactionAdded)
        OnTransactionAdded(t);
    cbCategory->setFocus();
    return t.FId;
}

int TQuickEntryPanel::btAddTransactionClick()
{
    // Only std::exception is caught; after showing it, the call returns 0 like a refused add.
    try {
        return AddTransaction();
    } catch (const std::exception &error) {
        ShowMessageBox(QString::fromUtf8(error.what()), Mb::Ok | Mb::IconError);
        return 0;
    }
}

// --- Add Recurring

TAddRecurringPanel::TAddRecurringPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsAddSchedule"));
    laExplanation = new QLabel(this);
    laExplanation->setWordWrap(true);
    btAddRecurring = new QPushButton(this);
    btAddRecurring->setObjectName(QStringLiteral("btAddRecurring"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(laExplanation);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btAddRecurring);
    layout->addLayout(buttonRow);
    layout->addStretch();
    // English defaults first, then the translator's texts for the same ids.
    Translate(idRecurringExplanation,
              QStringLiteral("If you have a transaction that occurs on regular basis (i.e. "
                             "weekly, monthly or even randomly), use recurring transactions. "
                             "Recurring transactions become actual transactions when their "
                             "scheduled date comes or they are confirmed."));
    Translate(idAddRecurring, QStringLiteral("Add Recurring"));
    Translator().Translate(this);
    connect(btAddRecurring, &QPushButton::clicked, this, &TAddRecurringPanel::addRecurringClicked);
}

TAddRecurringPanel::~TAddRecurringPanel()
{
    Translator().RemoveForm(this);
}

// Ids other than these two are ignored.
void TAddRecurringPanel::Translate(quint16 id, const QString &value)
{
    if (id == idRecurringExplanation)
        laExplanation->setText(value);
    else if (id == idAddRecurring)
        btAddRecurring->setText(value);
}
