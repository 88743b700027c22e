/*
 * Builds a modal dialog for one transaction: three type buttons, then date, category, notes and
 * amount fields, each with a message label under it. Load copies a record into the widgets.
 * btSaveClick checks the entries through TransactionEntry::Check, shows any problems next to the
 * fields, asks about a zero amount, keeps the parsed amount and accepts. Store then writes the
 * widgets back into a record through the transaction store. EditTransaction runs Load, exec and
 * Store in that order, and Translate routes text ids to captions and message texts.
 */
#include "ui/form_transaction.h"

#include "data/data_module.h"
#include "ledger/business_model.h"
#include "ledger/category_store.h"
#include "ledger/transaction_store.h"
#include "shell/date_edit.h"
#include "shell/date_utils.h"
#include "ui/category_combo_box.h"
#include "ui/entry_fields.h"
#include "ui/transaction_actions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using TransactionEntry::Problem;

namespace {

// The ids must stay in this order: englishTexts is indexed by id - idCaption, and Translate turns
// idDateOutOfRange..idAmountTooLarge into a Problem by offset, so those seven must follow the
// order of the Problem values they stand for.
enum TextId : quint16
{
    idCaption = 28001,
    idExpense,
    idIncome,
    idRefund,
    idDate,
    idCategory,
    idNotes,
    idAmount,
    idSave,
    idCancel,
    idDateOutOfRange,
    idNoCategory,
    idNotesTooLong,
    idAmountUnreadable,
    idAmountNegative,
    idAmountTooManyDecimals,
    idAmountTooLarge,
    idZeroAmount,
    idDateUnreadable,
};

// Ten texts, one for each id from idCaption to idCancel; the constructor reads them by offset, so
// an id added in that range needs a text here at the same place.
const char *const englishTexts[] = {"Transaction", "&Expense", "&Income",  "&Refund", "&Date:",
                                    "&Category:",  "&Notes:",  "&Amount:", "&Save",   "Cance&l"};

// The small lime-green rounded square at the top left.
class Decoration : public QWidget
{
public:
    explicit Decoration(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x33, 0x99, 0x33));
        p.setBrush(QColor(0x00, 0xFF, 0x00));
        // The rectangle is inset by one pixel on each side so the pen stroke stays inside the 14
        // by 14 widget.
        p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 3, 3);
    }
};

} // namespace

// Longer than most: it builds the widgets in the order they are laid out, so the window reads
// top to bottom in one place.
TfmTransaction::TfmTransaction(Tdm &dm, QWidget *parent, const std::function<int(int)> &addCategory)
    : QDialog(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("fmTransaction"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // rbOutFlowClick later reads each button's "tag" property as the kind of category list to
    // fill.
    MakeEntryKinds(this, rbOutFlow, rbInFlow, rbRefund);

    edDate = new TDateEdit(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    cbCategory = new TCategoryComboBox(dm.Categories(), this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setMaxVisibleItems(10);
    // An empty function is not passed on, so the combo box gets no hook.
    if (addCategory)
        cbCategory->SetAddCategoryHook(addCategory);
    edNotes = new TNotesEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edAmount = new TAmountEdit(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    btSave = new QPushButton(this);
    btSave->setDefault(true);
    btCancel = new QPushButton(this);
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

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new Decoration(this));
    typeRow->addSpacing(6);
    for (QRadioButton *b : {rbOutFlow, rbInFlow, rbRefund})
        typeRow->addWidget(b);
    typeRow->addStretch();
    auto *grid = new QGridLayout;
    int row = 0;
    // Each call takes two grid rows, field on the first and message under it: date uses rows 0 and
    // 1, category 2 and 3, notes 4 and 5, amount 6 and 7.
    const auto addField = [&](QLabel *label, QWidget *field, TFieldMessage *message,
                              Qt::Alignment labelAlign = Qt::AlignVCenter) {
        grid->addWidget(label, row, 0, Qt::AlignLeft | labelAlign);
        grid->addWidget(field, row++, 1);
        grid->addWidget(message, row++, 1);
    };
    addField(laDate, edDate, laDateMessage);
    addField(laCategory, cbCategory, laCategoryMessage);
    addField(laNotes, edNotes, laNotesMessage, Qt::AlignTop);
    addField(laAmount, edAmount, laAmountMessage);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(typeRow);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized, so the fixed notes width sets the
    // dialog width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edNotes->setFixedWidth(260);

    setTabOrder(rbOutFlow, rbInFlow);
    setTabOrder(rbInFlow, rbRefund);
    setTabOrder(rbRefund, edDate);
    setTabOrder(edDate, cbCategory);
    setTabOrder(cbCategory, edNotes);
    setTabOrder(edNotes, edAmount);
    setTabOrder(edAmount, btSave);
    setTabOrder(btSave, btCancel);

    // Only the first ten ids get English here; the message texts have none in this loop, and the
    // zero amount question is set directly below.
    for (int id = idCaption; id <= idCancel; ++id)
        Translate(quint16(id), QString::fromUtf8(englishTexts[id - idCaption]));
    m_zeroAmountQuestion = QStringLiteral("The transaction amount was not set. Continue?");
    Translator().Translate(this);

    for (QRadioButton *b : {rbOutFlow, rbInFlow, rbRefund})
        connect(b, &QRadioButton::clicked, this, [this, b] { rbOutFlowClick(b); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edNotes, &TNotesEdit::enterPressed, this, [this] { btSaveClick(); });
    // Changing a field clears its own message; the date clears on both a picked date and typed
    // text.
    connect(edDate, &TDateEdit::dateChanged, laDateMessage, &TFieldMessage::Clear);
    connect(edDate, &QLineEdit::textEdited, laDateMessage, &TFieldMessage::Clear);
    connect(cbCategory, &QComboBox::currentIndexChanged, laCategoryMessage, &TFieldMessage::Clear);
    connect(edNotes, &QPlainTextEdit::textChanged, laNotesMessage, &TFieldMessage::Clear);
    connect(edAmount, &QLineEdit::textEdited, laAmountMessage, &TFieldMessage::Clear);
    // Enter in the amount saves and then puts the focus on the category.
    connect(edAmount, &QLineEdit::returnPressed, this, [this] {
        if (!btSaveClick())
            return;
        cbCategory->setFocus();
    });

    // The dialog opens on list 1, the expense categories.
    cbCategory->Fill(1);
    edDate->setDate(QDate::currentDate());
}

TfmTransaction::~TfmTransaction()
{
    // Undoes the registration made by Translator().Translate(this) in the constructor.
    Translator().RemoveForm(this);
}

void TfmTransaction::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idExpense:
        rbOutFlow->setText(value);
        break;
    case idIncome:
        rbInFlow->setText(value);
        break;
    case idRefund:
        rbRefund->setText(value);
        break;
    case idDate:
        laDate->setText(value);
        break;
    case idCategory:
        laCategory->setText(value);
        break;
    case idNotes:
        laNotes->setText(value);
        break;
    case idAmount:
        laAmount->setText(value);
        break;
    case idSave:
        btSave->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    // idZeroAmount and idDateUnreadable come after idAmountTooLarge, so they lie outside the
    // offset range and are matched here.
    case idZeroAmount:
        m_zeroAmountQuestion = value;
        break;
    case idDateUnreadable:
        m_messages.Set(Problem::DateUnreadable, value);
        break;
    default:
        // For example idNotesTooLong (28013) minus idDateOutOfRange (28011) gives Problem(2); ids
        // that match no case are ignored.
        if (id >= idDateOutOfRange && id <= idAmountTooLarge)
            m_messages.Set(Problem(id - idDateOutOfRange), value);
        break;
    }
}

int TfmTransaction::getTransactionType() const
{
    // Income wins over refund; with no button checked the result is expense.
    if (rbInFlow->isChecked())
        return ttIncome;
    if (rbRefund->isChecked())
        return ttRefund;
    return ttExpense;
}

void TfmTransaction::rbClicked(QRadioButton *button)
{
    // Either way the handler runs once: click() on an unchecked button checks it and emits
    // clicked, which the constructor connects to rbOutFlowClick.
    if (button->isChecked())
        rbOutFlowClick(button);
    else
        button->click();
}

void TfmTransaction::rbOutFlowClick(QRadioButton *button)
{
    const int t = button->property("tag").toInt();
    // The list being left is saved under its own kind before Fill replaces its items.
    lastItemIndex[size_t(cbCategory->ListType())] = cbCategory->currentIndex();
    cbCategory->Fill(t);
    // Each list comes back with the position it had when the user left it.
    int p = lastItemType < 1 ? 0 : lastItemIndex[size_t(t)];
    if (p < 0)
        p = 0;
    lastItemType = t;
    // The saved position is applied only when Fill left nothing selected and the list is long
    // enough.
    if (p < cbCategory->count() && cbCategory->currentIndex() < 0)
        cbCategory->setCurrentIndex(p);
}

void TfmTransaction::Load(TTransaction &transaction)
{
    const QDate date = DateFromDouble(transaction.FDate);
    // A zero or unreadable record date shows today.
    edDate->setDate(transaction.FDate != 0 && date.isValid() ? date : QDate::currentDate());
    // The record's type is adjusted first, which is why the record is not const; the buttons then
    // follow it.
    m_dm.Transactions().FixTransactionType(transaction);
    switch (transaction.FTransactionType) {
    case ttIncome:
        rbClicked(rbInFlow);
        break;
    case ttRefund:
        rbClicked(rbRefund);
        break;
    default:
        rbClicked(rbOutFlow);
        break;
    }
    const int type = getTransactionType();
    const int position = m_dm.Categories().GetCategoryIndex(type, transaction.FCategory);
    // A category that is gone leaves no choice: the user has to pick one.
    cbCategory->setCurrentIndex(position < cbCategory->count() ? position : -1);
    // Expense shows the outgoing amount; income and refund show the incoming one.
    const TMoney amount = type == ttExpense ? transaction.FAmountOut : transaction.FAmountIn;
    edAmount->SetAmount(amount.Units());
    edNotes->setPlainText(transaction.FNotes);
    clearMessages();
}

void TfmTransaction::clearMessages()
{
    for (TFieldMessage *m : {laDateMessage, laCategoryMessage, laNotesMessage, laAmountMessage})
        m->Clear();
}

bool TfmTransaction::btSaveClick()
{
    clearMessages();
    TransactionEntry::Input input;
    input.date = edDate->date();
    input.categoryId = cbCategory->SelectedCategoryId();
    input.notes = edNotes->Text();
    input.amountText = edAmount->text();
    qint64 amount = 0;
    // Check parses the amount text in the default locale and writes it, in units, to amount. A
    // true result from ShowEntryIssues means problems were shown, and the dialog stays open.
    const auto issues = TransactionEntry::Check(input, QLocale(), amount);
    if (ShowEntryIssues(issues, m_messages, input.notes,
                        {edDate, cbCategory, edNotes, edAmount, laDateMessage, laCategoryMessage,
                         laNotesMessage, laAmountMessage})) {
        return false;
    }
    // Declining the zero amount question also keeps the dialog open.
    if (!TransactionActions::ConfirmAmount(m_zeroAmountQuestion, windowTitle(),
                                           TMoney::FromUnits(amount)))
        return false;
    // Kept because Store runs after exec returns and uses this value instead of parsing the text
    // again.
    m_amount = amount;
    accept();
    return true;
}

void TfmTransaction::Store(TTransaction &transaction) const
{
    // The category is passed as its position in the shown list, not its id. Before a successful
    // save, m_amount is still 0.
    m_dm.Transactions().AssignTransaction(
        transaction, getTransactionType(), edNotes->Text(), TMoney::FromUnits(m_amount),
        cbCategory->SelectedPosition(), DateToDouble(edDate->date()));
}

bool TfmTransaction::EditTransaction(Tdm &dm, TTransaction &transaction, QWidget *parent,
                                     const std::function<int(int)> &addCategory)
{
    TfmTransaction dialog(dm, parent, addCategory);
    dialog.Load(transaction);
    // On cancel Store is not called.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.Store(transaction);
    return true;
}
