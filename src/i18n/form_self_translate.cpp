/*
 * A dialog where the user writes a translation of the program's texts: pick a new language or an
 * existing translation, load its lines into a two-column table, edit the right column and save it
 * as a .lng file. Loading takes the selected language's file when there is one, and otherwise the
 * file of the language chosen in the existing list; the left column always shows the existing
 * list's texts. An edit sets FDirty, which stops list changes from reloading. Saving writes the
 * table back as name=value lines, retries through a save dialog on failure and may open a mail
 * message. The dialog registers its texts with the translator and unregisters in its destructor.
 */
#include "i18n/form_self_translate.h"

#include "i18n/language_menu.h"
#include "shell/prompts.h"
#include "shell/safe_file.h"
#include "shell/utils.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// Keys that Translate acts on; any other id is ignored.
enum TextId : quint16
{
    idCaption = 32001,
    idCreateNew = 32002,
    idEditExisting = 32003,
    idTranslation = 32005,
    idLoad = 32007,
    idOriginal = 32008,
    idTranslationColumn = 32009,
    idSave = 32010,
    idCannotSave = 32011,
    idAskSend = 32014,
};

// Column indexes of the table. Original cells are never editable.
enum Column
{
    ColOriginal,
    ColTranslation
};

// The name of a line ("29002" of "29002=File"), or the whole line for a section header.
constexpr int NameRole = Qt::UserRole;
// Marks a row as a section header, which GridLines writes back as a bare line instead of
// name=value.
constexpr int HeaderRole = Qt::UserRole + 1;

// Text before the first '=', trimmed, or the whole line untouched when there is no '='. Example:
// "29002 = File" gives "29002".
QString nameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq).trimmed();
}

// Text after the first '=', trimmed, or a null string without '='. Later '=' signs stay in the
// value, so "a=b=c" gives "b=c".
QString valueOf(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

} // namespace

// The table is filled and the first selections are made before any signal is connected, so neither
// the start-up load nor those selections reloads the table or marks it dirty.
TfmSelfTranslate::TfmSelfTranslate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelfTranslate"));
    resize(591, 421);
    rbCreateNewTranslation = new QRadioButton(this);
    rbEditExistingTranslation = new QRadioButton(this);
    cbLanguageLocale = new QComboBox(this);
    cbExistingLanguageLocale = new QComboBox(this);
    laBasedOn = new QLabel(QStringLiteral("Based on:"), this);
    laBasedOn->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    laBasedOn->setBuddy(cbExistingLanguageLocale);
    btLoad = new QPushButton(this);
    btLoad->setAutoDefault(false);
    laStep3 = new QLabel(this);
    listTranslation = new QTableWidget(0, 2, this);
    listTranslation->setObjectName(QStringLiteral("listTranslation"));
    listTranslation->verticalHeader()->hide();
    // Row height follows the font height, so one line of text fits each row.
    listTranslation->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    listTranslation->setColumnWidth(ColOriginal, 243);
    listTranslation->horizontalHeader()->setStretchLastSection(true);
    listTranslation->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing start an edit at once; only translation cells of non-header rows
    // keep the editable flag.
    listTranslation->setEditTriggers(QAbstractItemView::DoubleClicked |
                                     QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
    laStep3->setBuddy(listTranslation);
    btSave = new QPushButton(this);
    btSave->setDefault(true);
    rbCreateNewTranslation->setChecked(true);

    auto *choices = new QGridLayout;
    choices->addWidget(rbCreateNewTranslation, 0, 0, 1, 2);
    choices->addWidget(cbLanguageLocale, 1, 1);
    choices->addWidget(rbEditExistingTranslation, 2, 0, 1, 2);
    choices->addWidget(laBasedOn, 3, 0);
    choices->addWidget(cbExistingLanguageLocale, 3, 1);
    choices->addWidget(btLoad, 1, 2, 3, 1, Qt::AlignVCenter);
    choices->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btSave);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(laStep3);
    layout->addWidget(listTranslation, 1);
    layout->addLayout(buttons);

    // English texts are set first; Translator().Translate below may then replace them with the
    // current language.
    Translate(idCaption, QStringLiteral("Translate yourself! (Thank you in advance!)"));
    Translate(idCreateNew, QStringLiteral("Create &New Translation"));
    Translate(idEditExisting, QStringLiteral("&Edit Existing Translation"));
    Translate(idTranslation, QStringLiteral("Translation:"));
    Translate(idLoad, QStringLiteral("&Load"));
    Translate(idOriginal, QStringLiteral("Original"));
    Translate(idTranslationColumn, QStringLiteral("Translation"));
    Translate(idSave, QStringLiteral("&Save"));

    fillLanguageLists();
    btLoadClick();
    Translator().Translate(this);
    // Makes the layout match the create-new button checked above.
    SetCreateNew(true);

    connect(rbCreateNewTranslation, &QRadioButton::toggled, this,
            [this](bool on) { SetCreateNew(on); });
    connect(cbLanguageLocale, &QComboBox::currentIndexChanged, this, [this] { listChanged(); });
    connect(cbExistingLanguageLocale, &QComboBox::currentIndexChanged, this,
            [this] { listChanged(); });
    connect(btLoad, &QPushButton::clicked, this, [this] { btLoadClick(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    // FLoading is true while btLoadClick fills the table, so only changes the user makes count as
    // edits.
    connect(listTranslation, &QTableWidget::itemChanged, this, [this] {
        if (!FLoading)
            FDirty = true;
    });
}

TfmSelfTranslate::~TfmSelfTranslate()
{
    Translator().RemoveForm(this);
}

// Most texts go straight to a control; the two message texts are stored for the message boxes
// shown later.
void TfmSelfTranslate::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        setWindowTitle(value);
        break;
    case idCreateNew:
        rbCreateNewTranslation->setText(value);
        break;
    case idEditExisting:
        rbEditExistingTranslation->setText(value);
        break;
    case idTranslation:
        laStep3->setText(value);
        break;
    case idLoad:
        btLoad->setText(value);
        break;
    case idOriginal:
        listTranslation->setHorizontalHeaderItem(ColOriginal, new QTableWidgetItem(value));
        break;
    case idTranslationColumn:
        listTranslation->setHorizontalHeaderItem(ColTranslation, new QTableWidgetItem(value));
        break;
    case idSave:
        btSave->setText(value);
        break;
    case idCannotSave:
        FTextCannotSave = value;
        break;
    case idAskSend:
        FTextAskSend = value;
        break;
    default:
        break;
    }
}

// Builds two caption-to-code maps from the system locales, each locale taken without and then with
// its country. QMap keeps them sorted by caption, and the first code seen for a caption wins.
// availableCode caches IsTranslationAvailable so each code is asked once. Signals are blocked
// while the combo boxes fill and select, so nothing reloads here.
void TfmSelfTranslate::fillLanguageLists()
{
    const TQuillonTranslator &translator = Translator();
    QMap<QString, QString> all;       // caption -> code, sorted by caption
    QMap<QString, QString> available; // the same for languages that have a translation
    QHash<QString, bool> availableCode;
    for (const QLocale &locale : SystemLocales()) {
        for (const bool withCountry : {false, true}) {
            const TMyLocaleInfo info = TQuillonTranslator::GetMyLocaleInfo(locale, withCountry);
            if (info.CountryLanguage.isEmpty() ||
                !TQuillonTranslator::IsValidLanguageCode(info.CountryLanguage))
                continue;
            if (!all.contains(info.Caption))
                all.insert(info.Caption, info.CountryLanguage);
            auto known = availableCode.constFind(info.CountryLanguage);
            if (known == availableCode.cend())
                known = availableCode.insert(
                    info.CountryLanguage, translator.IsTranslationAvailable(info.CountryLanguage));
            if (*known && !available.contains(info.Caption))
                available.insert(info.Caption, info.CountryLanguage);
        }
    }
    const QSignalBlocker blockNew(cbLanguageLocale);
    const QSignalBlocker blockExisting(cbExistingLanguageLocale);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        cbLanguageLocale->addItem(it.key(), it.value());
    for (auto it = available.cbegin(); it != available.cend(); ++it)
        cbExistingLanguageLocale->addItem(it.key(), it.value());
    // The new list starts on the default language and the existing list on the current one. A code
    // not in a list leaves that list on its first item, which addItem selected.
    SelectNewLanguage(translator.GetDefaultLanguage());
    SelectExistingLanguage(translator.GetLanguage());
}

// Returns whether the code was found; otherwise the list's selection is left as it was.
bool TfmSelfTranslate::SelectNewLanguage(const QString &code)
{
    const int at = cbLanguageLocale->findData(code);
    if (at >= 0)
        cbLanguageLocale->setCurrentIndex(at);
    return at >= 0;
}

bool TfmSelfTranslate::SelectExistingLanguage(const QString &code)
{
    const int at = cbExistingLanguageLocale->findData(code);
    if (at >= 0)
        cbExistingLanguageLocale->setCurrentIndex(at);
    return at >= 0;
}

// Changes the buttons only when they differ, so the call this causes through the toggled handler
// changes nothing and does not loop.
void TfmSelfTranslate::SetCreateNew(bool createNew)
{
    if (rbCreateNewTranslation->isChecked() != createNew) {
        rbCreateNewTranslation->setChecked(createNew);
        rbEditExistingTranslation->setChecked(!createNew);
    }
    laBasedOn->setVisible(createNew);
    cbLanguageLocale->setVisible(createNew);
}

// The code of the current item of whichever list the radio buttons pick, or a null string when
// that list is empty.
QString TfmSelfTranslate::SelectedLanguage() const
{
    const QComboBox *list =
        rbCreateNewTranslation->isChecked() ? cbLanguageLocale : cbExistingLanguageLocale;
    return list->currentIndex() < 0 ? QString() : list->currentData().toString();
}

void TfmSelfTranslate::listChanged()
{
    // Edits are never thrown away by a list change; "Load" does that on purpose.
    if (!FDirty)
        btLoadClick();
}

// The left column comes from the existing list's language (base) and the right from the selected
// language. When the selected language has no file yet, the base lines fill both columns, so a new
// translation starts from the base texts. With neither file the method returns and the table keeps
// its rows.
void TfmSelfTranslate::btLoadClick()
{
    const TQuillonTranslator &translator = Translator();
    const QString target = SelectedLanguage();
    const QString base = cbExistingLanguageLocale->currentIndex() < 0
                             ? QString()
                             : cbExistingLanguageLocale->currentData().toString();
    QStringList baseLines;
    if (!base.isEmpty() && translator.IsTranslationAvailable(base))
        translator.GetLanguageFile(base, baseLines);
    QStringList lines;
    if (!target.isEmpty() && translator.IsTranslationAvailable(target))
        translator.GetLanguageFile(target, lines);
    if (lines.isEmpty())
        lines = baseLines;
    if (lines.isEmpty())
        return;

    // Base values are keyed by name, so each row shows the base text wherever its line sits in the
    // target file. A name missing from the base falls back to the row's own value.
    QHash<QString, QString> baseValues;
    for (const QString &line : std::as_const(baseLines)) {
        if (line.contains(QLatin1Char('=')))
            baseValues.insert(nameOf(line), valueOf(line));
    }
    FLoading = true;
    listTranslation->setRowCount(0);
    for (const QString &line : std::as_const(lines)) {
        // Blank lines are dropped; GridLines puts an empty line back before each header except the
        // first.
        if (line.trimmed().isEmpty())
            continue;
        const int row = listTranslation->rowCount();
        listTranslation->insertRow(row);
        // A line without '=' is a section header: the trimmed line is shown in bold, the line
        // itself is stored as its name, and its translation cell only has ItemIsEnabled, so it
        // cannot be edited.
        const bool header = !line.contains(QLatin1Char('='));
        const QString name = nameOf(line);
        auto *original =
            new QTableWidgetItem(header ? line.trimmed() : baseValues.value(name, valueOf(line)));
        original->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        original->setData(NameRole, name);
        original->setData(HeaderRole, header);
        auto *translation = new QTableWidgetItem(header ? QString() : valueOf(line));
        if (header) {
            translation->setFlags(Qt::ItemIsEnabled);
            QFont bold = original->font();
            bold.setBold(true);
            original->setFont(bold);
        }
        listTranslation->setItem(row, ColOriginal, original);
        listTranslation->setItem(row, ColTranslation, translation);
    }
    FLoading = false;
}

// Rebuilds the file's lines from the table: headers become their stored line, and other rows
// become name=text using the edited text. Rows without an original item are skipped.
QStringList TfmSelfTranslate::GridLines() const
{
    QStringList lines;
    for (int row = 0; row < listTranslation->rowCount(); ++row) {
        const QTableWidgetItem *original = listTranslation->item(row, ColOriginal);
        const QTableWidgetItem *translation = listTranslation->item(row, ColTranslation);
        if (!original)
            continue;
        if (original->data(HeaderRole).toBool()) {
            if (!lines.isEmpty())
                lines.append(QString());
            lines.append(original->data(NameRole).toString());
            continue;
        }
        // One text is one line of the file: line breaks typed into a cell would split it.
        QString text = translation ? translation->text() : QString();
        // Example: "Open\r\nfile" becomes "Open\r file" and then "Open file".
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        lines.append(original->data(NameRole).toString() + QLatin1Char('=') + text);
    }
    return lines;
}

bool TfmSelfTranslate::writeFile(const QString &fileName)
{
    // The UTF-8 text follows a fixed three-byte prefix. Lines are joined with '\n', with one more
    // at the end, and SafeFile::WriteAtomic writes the whole buffer.
    const QByteArray data =
        QByteArray("\xEF\xBB\xBF") + GridLines().join(QLatin1Char('\n')).toUtf8() + '\n';
    return SafeFile::WriteAtomic(fileName, data);
}

// Returns false without writing when no language is selected or the table is empty. The first try
// is CODE.lng in the translator's write folder, e.g. "xx.lng" for code "xx". Each failure shows
// the error and asks for another name, and cancelling that dialog returns false.
bool TfmSelfTranslate::btSaveClick()
{
    const QString code = SelectedLanguage();
    if (code.isEmpty() || listTranslation->rowCount() == 0)
        return false;
    QString fileName = Translator().GetPathToWrite() + code + QStringLiteral(".lng");
    while (!writeFile(fileName)) {
        ShowMessageBox(FTextCannotSave, Mb::Ok | Mb::IconError);
        fileName =
            QFileDialog::getSaveFileName(this, FTextSaveAs, fileName, QStringLiteral("*.lng"));
        if (fileName.isEmpty())
            return false;
    }
    FSavedFileName = fileName;
    FDirty = false;
    // The result is set to accepted before the question, so the dialog counts as accepted whatever
    // the user answers about sending.
    setResult(QDialog::Accepted);
    if (ShowMessageBox(FTextAskSend, Mb::YesNo | Mb::IconQuestion) == Id::Yes)
        offerToSend(fileName);
    accept();
    return true;
}

// A file is sent by the user's own mail program, so nothing leaves the machine unseen.
void TfmSelfTranslate::offerToSend(const QString &fileName)
{
    // The subject and body are added as query items, which QUrlQuery encodes. The file is only
    // named in the body, for the user to attach.
    QUrl mail(QStringLiteral("mailto:") + MailAddress);
    QUrlQuery query;
    const QString code = SelectedLanguage();
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("Penricot translation %1").arg(code));
    query.addQueryItem(QStringLiteral("body"),
                       QStringLiteral("Please include my translation (%1) in Penricot. The file to "
                                      "attach is:\n%2\n")
                           .arg(code, fileName));
    mail.setQuery(query);
    QDesktopServices::openUrl(mail);
}

// selected starts as the given language, so it is set even on cancel. A language other than the
// default opens in edit mode, and selecting it in the existing list fires listChanged, which
// reloads the table because nothing is edited yet. Only on acceptance does selected become the
// dialog's choice.
bool TfmSelfTranslate::ShowSelfTranslate(const QString &language, QString &selected,
                                         QWidget *parent)
{
    selected = language;
    TfmSelfTranslate dialog(parent);
    if (language != Translator().GetDefaultLanguage()) {
        dialog.SetCreateNew(false);
        dialog.SelectExistingLanguage(language);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    selected = dialog.SelectedLanguage();
    return true;
}
