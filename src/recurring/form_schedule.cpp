/*
 * A dialog for creating or editing one recurring transaction. The constructor builds and lays out
 * the widgets, gives every label its English text through Translate and then lets the translator
 * replace those texts. SetSchedule fills the fields from a record with selected signals blocked,
 * so that its own changes do not set off the handlers meant for the user. save() checks the dates
 * and the amount before closing with a result code. EditSchedule runs the whole sequence:
 * construct, SetSchedule, exec, and AssignTo only when the result is one of the two save codes.
 * m_kind and m_lastPosition remember the category position chosen for each kind.
 */
#include "recurring/form_schedule.h"

#include "shell/amount_edit.h"

#include "ledger/business_model.h"
#include "ledger/category_pick_box.h"
#include "ledger/category_store.h"
#include "ledger/transaction_entry.h"
#include "recurring/schedule_rules.h"
#include "recurring/schedule_store.h"
#include "shell/date_edit.h"
#include "shell/date_text.h"
#include "shell/date_utils.h"
#include "shell/prompts.h"
#include "shell/utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Ids run consecutively from 27001, and the constructor reads EnglishTexts[id - idCaption]. Each
// new id must therefore get its text at the same position in EnglishTexts, and idDateOutOfRange
// must stay last because the loop stops there.
enum TextId : quint16
{
    idCaption = 27001,
    idStartDate,
    idCategory,
    idAmount,
    idNotes,
    idSchedule,
    idEndDate,
    idNoEndDate,
    idToday,
    idSave,
    idCancel,
    idExpense,
    idIncome,
    idHold,
    idProcessHint,
    idSaveAndProcess,
    idDateUnreadable,
    idDateOutOfRange,
};

// One text per TextId, in the same order. "&" marks the mnemonic letter and "&&" shows a literal
// ampersand. The "%s" markers are filled by FillDates when save() builds its messages.
const char *const EnglishTexts[] = {"Recurring Transaction",
                                    "Start &Date:",
                                    "&Category:",
                                    "&Amount:",
                                    "&Notes:",
                                    "Sched&ule:",
                                    "End Da&te:",
                                    "no end date",
                                    "Today",
                                    "&Save",
                                    "Cance&l",
                                    "&Expense",
                                    "&Income",
                                    "&Hold until confirmed",
                                    "Enabled for schedules until today",
                                    "Save && &Process",
                                    "The date cannot be read. Type a date such as %s.",
                                    "The date must lie between %s and %s."};

// Stored rule id used in SetSchedule when a record's type has no list position; in
// schedule_rules.cpp, id 4 is the one-month step.
constexpr int MonthlyId = 4;

// Fills the "%s" markers of a message in order.
QString FillDates(const QString &pattern, const QStringList &dates)
{
    QString text = pattern;
    // Each date replaces the first "%s" still left. "between %s and %s" with two dates fills both
    // markers in order; dates beyond the number of markers are dropped, and markers beyond the
    // number of dates stay as they are.
    for (const QString &date : dates) {
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, date);
    }
    return text;
}

} // namespace

// Longer than most: it builds the widgets in the order they are laid out, so the window reads
// top to bottom in one place.
TfmSchedule::TfmSchedule(const TScheduleTypes &types, TCategoryStore &categories, QWidget *parent)
    : QDialog(parent)
    , m_types(types)
    , m_categories(categories)
{
    setObjectName(QStringLiteral("fmSchedule"));
    rbOutFlow = new QRadioButton(this);
    rbInFlow = new QRadioButton(this);
    laDate = new QLabel(this);
    edDate = new TDateEdit(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    laDate->setBuddy(edDate);
    SpeedButton1 = new QToolButton(this);
    // The box carries the "End Date:" caption, so "no end date" beside it reads as its state.
    ckEndDate = new QCheckBox(this);
    edDateEnd = new TDateEdit(this);
    edDateEnd->setObjectName(QStringLiteral("edDateEnd"));
    laNoEndDate = new QLabel(this);
    // The "no end date" label is drawn in the placeholder colour, so it reads as a state rather
    // than as a field to type in.
    QPalette hint = laNoEndDate->palette();
    hint.setColor(QPalette::WindowText, hint.color(QPalette::PlaceholderText));
    laNoEndDate->setPalette(hint);
    laSchedule = new QLabel(this);
    cbScheduleType = new QComboBox(this);
    cbScheduleType->setMaxVisibleItems(12);
    laSchedule->setBuddy(cbScheduleType);
    laCategory = new QLabel(this);
    cbCategory = new TCategoryPickBox(categories, this);
    cbCategory->PopupWidthFactor = 1.5;
    laCategory->setBuddy(cbCategory);
    laAmount = new QLabel(this);
    edAmount = new TAmountEdit(this);
    // The validator is parented to the edit and is deleted with it.
    edAmount->setValidator(new TAmountValidator(edAmount));
    laAmount->setBuddy(edAmount);
    laNotes = new QLabel(this);
    edNotes = new QPlainTextEdit(this);
    edNotes->setTabChangesFocus(true);
    // The notes box is sized to three text lines plus 12 pixels of frame.
    edNotes->setFixedHeight(edNotes->fontMetrics().lineSpacing() * 3 + 12);
    laNotes->setBuddy(edNotes);
    ckScheduleHold = new QCheckBox(this);
    btSaveAndProcess = new QPushButton(this);
    btSave = new QPushButton(this);
    btCancel = new QPushButton(this);

    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(rbOutFlow);
    kindRow->addWidget(rbInFlow);
    kindRow->addStretch();
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(edDate, 1);
    dateRow->addWidget(SpeedButton1);
    auto *endRow = new QHBoxLayout;
    endRow->addWidget(edDateEnd, 1);
    endRow->addWidget(laNoEndDate, 1);
    auto *form = new QGridLayout;
    // row advances only when a row's field is added, so each label and its field share a row. The
    // kind radios take column 1 of the first row, above the fields.
    int row = 0;
    form->addLayout(kindRow, row++, 1);
    form->addWidget(laDate, row, 0);
    form->addLayout(dateRow, row++, 1);
    form->addWidget(ckEndDate, row, 0);
    form->addLayout(endRow, row++, 1);
    form->addWidget(laSchedule, row, 0);
    form->addWidget(cbScheduleType, row++, 1);
    form->addWidget(laCategory, row, 0);
    form->addWidget(cbCategory, row++, 1);
    form->addWidget(laAmount, row, 0);
    form->addWidget(edAmount, row++, 1);
    // Top-aligned so the label sits beside the first line of the taller notes box.
    form->addWidget(laNotes, row, 0, Qt::AlignTop);
    form->addWidget(edNotes, row++, 1);
    form->addWidget(ckScheduleHold, row++, 1);
    form->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSaveAndProcess);
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // English goes in first so that every widget has a text; the translator then overrides
    // whatever the current language supplies. Reversing the two steps would leave the English
    // texts showing.
    for (int id = idCaption; id <= idDateOutOfRange; ++id)
        Translate(quint16(id), QString::fromUtf8(EnglishTexts[id - idCaption]));
    Translator().Translate(this);

    // Combo positions are the list positions of ScheduleRules, and AssignTo passes currentIndex on
    // unchanged.
    cbScheduleType->addItems(m_types.names());
    // Preset so that ticking the end-date box shows a date straight away.
    edDateEnd->setDate(QDate::currentDate());

    // toggled fires on the radio turned off as well as on the one turned on. Reacting only to "on"
    // runs kindChanged once per switch.
    connect(rbOutFlow, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            kindChanged();
    });
    connect(rbInFlow, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            kindChanged();
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        edDate->setDate(QDate::currentDate());
        updateProcessButton();
    });
    // Both setDate and typing re-check the process button, so a half-typed date disables it at
    // once.
    for (TDateEdit *field : {edDate, edDateEnd}) {
        connect(field, &TDateEdit::dateChanged, this, &TfmSchedule::updateProcessButton);
        connect(field, &QLineEdit::textEdited, this, &TfmSchedule::updateProcessButton);
    }
    connect(ckEndDate, &QCheckBox::toggled, this, &TfmSchedule::ckEndDateClick);
    connect(edNotes, &QPlainTextEdit::textChanged, this, &TfmSchedule::limitNotes);
    connect(btSaveAndProcess, &QPushButton::clicked, this, [this] { save(mrSaveAndProcess); });
    connect(btSave, &QPushButton::clicked, this, [this] { save(mrSaved); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfmSchedule::~TfmSchedule()
{
    // The date fields outlive this part of the dialog and may still report a change as focus
    // leaves them; nothing of the dialog may answer then.
    for (TDateEdit *field : {edDate, edDateEnd})
        disconnect(field, nullptr, this, nullptr);
    Translator().RemoveForm(this);
}

QString TfmSchedule::GetTranslateSectionName() const
{
    return QStringLiteral("TfmSchedule");
}

// Date messages are kept as strings for save(), not shown; unknown ids are ignored.
void TfmSchedule::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idStartDate:
        laDate->setText(value);
        break;
    case idCategory:
        laCategory->setText(value);
        break;
    case idAmount:
        laAmount->setText(value);
        break;
    case idNotes:
        laNotes->setText(value);
        break;
    case idSchedule:
        laSchedule->setText(value);
        break;
    case idEndDate:
        ckEndDate->setText(value);
        break;
    case idNoEndDate:
        laNoEndDate->setText(value);
        break;
    case idToday:
        SpeedButton1->setText(value);
        break;
    case idSave:
        btSave->setText(value);
        break;
    case idCancel:
        btCancel->setText(value);
        break;
    case idExpense:
        rbOutFlow->setText(value);
        break;
    case idIncome:
        rbInFlow->setText(value);
        break;
    case idHold:
        ckScheduleHold->setText(value);
        break;
    case idProcessHint:
        btSaveAndProcess->setToolTip(value);
        break;
    case idSaveAndProcess:
        btSaveAndProcess->setText(value);
        break;
    case idDateUnreadable:
        m_dateUnreadable = value;
        break;
    case idDateOutOfRange:
        m_dateOutOfRange = value;
        break;
    default:
        break;
    }
}

void TfmSchedule::SetSchedule(const TSchedule &schedule)
{
    // Blocked so that kindChanged does not run and store the previous list's position into
    // m_lastPosition; m_kind is set directly below instead.
    const QSignalBlocker blockOut(rbOutFlow);
    const QSignalBlocker blockIn(rbInFlow);
    // A zero date means none is set; today is shown instead.
    edDate->setDate(schedule.FDate != 0 ? DateFromDouble(DateOf(schedule.FDate))
                                        : QDate::currentDate());
    {
        // Blocked because ckEndDateClick would replace a stored end date later than today with
        // today.
        const QSignalBlocker blockEnd(ckEndDate);
        ckEndDate->setChecked(schedule.FEndDate != 0);
        edDateEnd->setDate(schedule.FEndDate != 0 ? DateFromDouble(DateOf(schedule.FEndDate))
                                                  : QDate::currentDate());
    }
    // Set here because the blocked toggle did not run ckEndDateClick.
    edDateEnd->setVisible(ckEndDate->isChecked());
    laNoEndDate->setVisible(!ckEndDate->isChecked());

    int type = schedule.FTransactionType;
    // A type outside 1..ttRefund counts as an expense. Only ttIncome selects the income list (kind
    // 2); a refund shows the expense radio but takes its amount from FAmountIn.
    if (type <= 0 || type > ttRefund)
        type = ttExpense;
    m_kind = type == ttIncome ? 2 : 1;
    (m_kind == 2 ? rbInFlow : rbOutFlow)->setChecked(true);
    // Both remembered positions are reset, so the first kind switch on this record starts at the
    // first category.
    m_lastPosition[0] = m_lastPosition[1] = 0;
    cbCategory->SetList(m_kind, -1);
    cbCategory->SelectId(schedule.FCategory);
    if (schedule.FCategory == 0)
        cbCategory->setCurrentIndex(0);
    edAmount->SetAmount(
        (type == ttIncome || type == ttRefund ? schedule.FAmountIn : schedule.FAmountOut).Units());
    edNotes->setPlainText(schedule.FNotes.left(NotesSize));
    ckScheduleHold->setChecked(schedule.FHold);
    const int position = ScheduleRules::GetScheduleIndexById(schedule.FScheduleType);
    // A stored id without a list position falls back to Monthly.
    cbScheduleType->setCurrentIndex(position >= 0 ? position
                                                  : ScheduleRules::GetScheduleIndexById(MonthlyId));
    // Called once more at the end because the end-date toggle was blocked while the dates were
    // set.
    updateProcessButton();
}

void TfmSchedule::kindChanged()
{
    const int kind = rbInFlow->isChecked() ? 2 : 1;
    if (kind == m_kind)
        return;
    // The old kind's position is saved (−1, no selection, counts as 0) and the new kind's
    // restored. Example: expense at position 3, switch to income, back to expense → position 3
    // again.
    m_lastPosition[m_kind - 1] = std::max(0, cbCategory->currentIndex());
    m_kind = kind;
    cbCategory->SetList(kind, m_lastPosition[kind - 1]);
}

void TfmSchedule::updateProcessButton()
{
    const QDate today = QDate::currentDate();
    const QDate start = edDate->date();
    const QDate end = edDateEnd->date();
    // Processing needs a readable start no later than today and, with an end date, a readable end
    // not before the start. Example: start tomorrow → disabled, and Enter triggers Save instead.
    const bool enabled = start.isValid() && start <= today &&
                         (!ckEndDate->isChecked() || (end.isValid() && start <= end));
    btSaveAndProcess->setEnabled(enabled);
    btSaveAndProcess->setDefault(enabled);
    btSave->setDefault(!enabled);
}

void TfmSchedule::ckEndDateClick(bool checked)
{
    // An end date later than today is pulled back to today when the box is ticked.
    if (checked && !(edDateEnd->date() <= QDate::currentDate()))
        edDateEnd->setDate(QDate::currentDate());
    edDateEnd->setVisible(checked);
    laNoEndDate->setVisible(!checked);
    updateProcessButton();
}

void TfmSchedule::limitNotes()
{
    const QString text = edNotes->toPlainText();
    if (text.size() <= NotesSize)
        return;
    // Blocked so that the setPlainText below does not call this method again through textChanged.
    const QSignalBlocker blocker(edNotes);
    QTextCursor cursor = edNotes->textCursor();
    // The cursor is kept but clamped to the cut length. Example: pasting up to 250 characters with
    // the cursor at the end leaves 198 characters and the cursor at 198.
    const int position = std::min(cursor.position(), NotesSize);
    edNotes->setPlainText(text.left(NotesSize));
    cursor = edNotes->textCursor();
    cursor.setPosition(position);
    edNotes->setTextCursor(cursor);
}

void TfmSchedule::save(int result)
{
    // A date that cannot be read, or lies outside the days an entry may have, is marked and
    // nothing is saved.
    const QLocale locale;
    // The end date is checked only when the box is ticked. The first bad field is marked and
    // focused, and nothing is saved.
    for (TDateEdit *field : {edDate, edDateEnd}) {
        if (field == edDateEnd && !ckEndDate->isChecked())
            continue;
        const QDate date = field->date();
        QString message;
        if (!date.isValid())
            message =
                FillDates(m_dateUnreadable,
                          {DateText::Format(QDate(QDate::currentDate().year(), 12, 31), locale)});
        else if (date < TransactionEntry::FirstDate() || date > TransactionEntry::LastDate())
            message = FillDates(m_dateOutOfRange,
                                {DateText::Format(TransactionEntry::FirstDate(), locale),
                                 DateText::Format(TransactionEntry::LastDate(), locale)});
        else
            continue;
        field->SetMarked(true);
        field->setFocus();
        ShowMessageBox(message, Mb::Ok | Mb::IconInformation);
        return;
    }
    // A Process request is refused whenever the conditions of updateProcessButton do not hold.
    if (result == mrSaveAndProcess && !btSaveAndProcess->isEnabled())
        return;
    // The field lets only amounts be typed; one left half-way ("12.") is not saved.
    TMoney amount;
    if (!TAmountValidator::Read(edAmount->text(), amount)) {
        edAmount->setFocus();
        edAmount->selectAll();
        QApplication::beep();
        return;
    }
    // A zero amount needs an explicit Yes; No is the default button.
    if (amount.Units() == 0 &&
        ShowMessageBox(AmountNotSet, Mb::YesNo | Mb::IconWarning | Mb::DefButton2) != Id::Yes)
        return;
    done(result);
}

TMoney TfmSchedule::Amount() const
{
    TMoney amount;
    // Read's result is ignored; per the header, an unreadable amount yields 0.
    TAmountValidator::Read(edAmount->text(), amount);
    return amount;
}

void TfmSchedule::AssignTo(TSchedule &schedule) const
{
    const double start = DateToDouble(edDate->date());
    // 0 stands for no end date, as SetSchedule reads it.
    const double end = ckEndDate->isChecked() ? DateToDouble(edDateEnd->date()) : 0;
    // A checked income radio gives ttIncome and anything else gives ttExpense; the rule is passed
    // as its list position.
    TScheduleStore::AssignSchedule(schedule, rbInFlow->isChecked() ? ttIncome : ttExpense,
                                   ckScheduleHold->isChecked(), edNotes->toPlainText(), Amount(),
                                   cbCategory->CategoryId(), cbScheduleType->currentIndex(), end,
                                   start);
}

int TfmSchedule::EditSchedule(TSchedule &schedule, const TScheduleTypes &types,
                              TCategoryStore &categories,
                              const std::function<int(int kind)> &addCategory,
                              const QString &amountNotSet, QWidget *parent)
{
    TfmSchedule dialog(types, categories, parent);
    // Empty arguments leave the dialog's defaults in place.
    if (addCategory)
        dialog.cbCategory->AddCategory = addCategory;
    if (!amountNotSet.isEmpty())
        dialog.AmountNotSet = amountNotSet;
    dialog.SetSchedule(schedule);
    const int result = dialog.exec();
    // Any other exec result, such as 0 from closing with Escape, becomes mrCancel, and the record
    // is left untouched.
    if (result != mrSaved && result != mrSaveAndProcess)
        return mrCancel;
    dialog.AssignTo(schedule);
    return result;
}
