/*
 * Shows the user guide, stored as HTML pages in the program's Qt resources, in one top-level
 * window with a contents tree, a browser pane and a search box. Static helpers read pages, titles
 * and search results straight from the resource, so they work without a window. The window fills
 * its contents from them and keeps the browser, tree and results list in step through signal
 * connections. The last query's words stay in m_queryWords for F3 and for opening a result.
 */
#include "ui/help_window.h"

#include "shell/utils.h"
#include "ui/entry_messages.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <mutex>

namespace {

// These are the text ids handed to Translate. They count up from the first one in this order, so
// inserting a value in the middle shifts every later id.
enum TextId : quint16
{
    idCaption = 33001,
    idContents,
    idBack,
    idForward,
    idHome,
    idSearchPlaceholder,
    idFind,
    idFound,
    idNotFound,
};

// A qrc URL, so relative links inside a page resolve within the same resource folder.
const QString HelpRoot = QStringLiteral("qrc:/help/");

void initResources();

QString readPage(const QString &page)
{
    // The static helpers can read pages before any window exists, so the resource is registered
    // here as well.
    initResources();
    QFile file(QStringLiteral(":/help/") + page);
    // A missing page reads as empty text rather than failing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString plainText(const QString &page)
{
    // Parsing the HTML drops the markup, so search words are matched against the visible text and
    // not against tag names.
    QTextDocument document;
    document.setHtml(readPage(page));
    return document.toPlainText();
}

QStringList words(const QString &query)
{
    return query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The resource's initialiser is declared at global scope by the macro.
static void initHelpResources()
{
    Q_INIT_RESOURCE(help);
}

namespace {
void initResources()
{
    // Every caller goes through this one flag, so the resource is registered only once.
    static std::once_flag once;
    std::call_once(once, [] { initHelpResources(); });
}
} // namespace

QStringList THelpWindow::Pages()
{
    // This order sets both the contents tree and the order of search results.
    return {QStringLiteral("index.html"),      QStringLiteral("first-start.html"),
            QStringLiteral("entering.html"),   QStringLiteral("window.html"),
            QStringLiteral("categories.html"), QStringLiteral("budgets.html"),
            QStringLiteral("recurring.html"),  QStringLiteral("import.html"),
            QStringLiteral("reports.html"),    QStringLiteral("undo.html"),
            QStringLiteral("files.html"),      QStringLiteral("passwords-backups.html"),
            QStringLiteral("languages.html"),  QStringLiteral("keyboard.html")};
}

QString THelpWindow::PageTitle(const QString &page)
{
    // The dot does not cross line breaks, so a title is found only when it is written on one line;
    // otherwise the file name is shown.
    static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = title.match(readPage(page));
    return m.hasMatch() ? m.captured(1).trimmed() : page;
}

QStringList THelpWindow::Search(const QString &query)
{
    const QStringList wanted = words(query);
    if (wanted.isEmpty())
        return {};
    QStringList found;
    // Every search reads and converts each page afresh. Words match as substrings, so "budget"
    // also finds pages that only say "budgets".
    for (const QString &page : Pages()) {
        const QString text = plainText(page);
        bool all = true;
        for (const QString &w : wanted)
            all = all && text.contains(w, Qt::CaseInsensitive);
        if (all)
            found << page;
    }
    return found;
}

// Longer than most: it builds the widgets in the order they are laid out, so the window reads
// top to bottom in one place.
THelpWindow::THelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    initResources();
    setObjectName(QStringLiteral("fmHelp"));
    // Closing the window destroys it; ShowHelp's guarded pointer then becomes null, and the next
    // call builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    tbHelp = new QToolBar(this);
    tbHelp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Action texts start empty and are filled in by the Translate calls below.
    btBack = tbHelp->addAction(QString());
    btBack->setShortcut(QKeySequence::Back);
    btForward = tbHelp->addAction(QString());
    btForward->setShortcut(QKeySequence::Forward);
    btHome = tbHelp->addAction(QString());
    btHome->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    tbHelp->addSeparator();
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setClearButtonEnabled(true);
    edSearch->setMinimumWidth(180);
    tbHelp->addWidget(edSearch);
    btFind = tbHelp->addAction(QString());

    laContents = new QLabel(this);
    tvContents = new QTreeWidget(this);
    tvContents->setHeaderHidden(true);
    tvContents->setRootIsDecorated(false);
    laContents->setBuddy(tvContents);
    laResults = new QLabel(this);
    laResults->setWordWrap(true);
    lbResults = new QListWidget(this);
    // The results area stays hidden until a search runs.
    lbResults->setVisible(false);
    laResults->setVisible(false);
    brPage = new QTextBrowser(this);
    brPage->setObjectName(QStringLiteral("brPage"));
    brPage->setOpenExternalLinks(false);
    brPage->setOpenLinks(true);
    brPage->setSearchPaths({QStringLiteral(":/help")});

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(laContents);
    leftLayout->addWidget(tvContents, 2);
    leftLayout->addWidget(laResults);
    leftLayout->addWidget(lbResults, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(brPage);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 620});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tbHelp);
    layout->addWidget(splitter, 1);
    resize(900, 620);

    // The defaults go in through the same Translate path the translator uses, so each id is
    // handled in one place.
    Translate(idCaption, QStringLiteral("%s Help"));
    Translate(idContents, QStringLiteral("&Contents"));
    Translate(idBack, QStringLiteral("Back"));
    Translate(idForward, QStringLiteral("Forward"));
    Translate(idHome, QStringLiteral("Home"));
    Translate(idSearchPlaceholder, QStringLiteral("Search the guide..."));
    Translate(idFind, QStringLiteral("Find"));
    Translate(idFound, QStringLiteral("Pages with \"%s\": %d"));
    Translate(idNotFound, QStringLiteral("No page contains \"%s\"."));
    Translator().Translate(this);

    fillContents();
    connect(btBack, &QAction::triggered, brPage, &QTextBrowser::backward);
    connect(btForward, &QAction::triggered, brPage, &QTextBrowser::forward);
    connect(btHome, &QAction::triggered, this, [this] { ShowPage(QStringLiteral("index.html")); });
    connect(brPage, &QTextBrowser::backwardAvailable, btBack, &QAction::setEnabled);
    connect(brPage, &QTextBrowser::forwardAvailable, btForward, &QAction::setEnabled);
    // Back, forward and followed links all change the source; this keeps the contents tree
    // pointing at the page being shown.
    connect(brPage, &QTextBrowser::sourceChanged, this,
            [this](const QUrl &url) { syncContents(url.fileName()); });
    // Links outside the guide go to the browser.
    connect(brPage, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // The browser also follows the link itself, so the current source is set again to keep the
        // pane on the guide page.
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
            OpenUrl(url.toString());
            brPage->setSource(brPage->source());
        }
    });
    // Both activation and a plain click open a page, so the keyboard and the mouse each work.
    connect(tvContents, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { ShowPage(item->data(0, Qt::UserRole).toString()); });
    connect(tvContents, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ShowPage(item->data(0, Qt::UserRole).toString()); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] { RunSearch(); });
    connect(btFind, &QAction::triggered, this, [this] { RunSearch(); });
    connect(lbResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { openResult(lbResults->row(item)); });
    connect(lbResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { openResult(lbResults->row(item)); });
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edSearch->setFocus();
        edSearch->selectAll();
    });
    // F3: the next place of the search's first word on the page.
    auto *findNext = new QShortcut(QKeySequence::FindNext, this);
    connect(findNext, &QShortcut::activated, this, [this] {
        // When no match lies after the cursor, the search wraps around and tries once more from
        // the top.
        if (!m_queryWords.isEmpty() && !brPage->find(m_queryWords.first())) {
            brPage->moveCursor(QTextCursor::Start);
            brPage->find(m_queryWords.first());
        }
    });
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    // These stay disabled until the browser reports history through the signals connected above.
    btBack->setEnabled(false);
    btForward->setEnabled(false);
}

THelpWindow::~THelpWindow()
{
    // Paired with the Translator().Translate(this) call in the constructor.
    Translator().RemoveForm(this);
}

void THelpWindow::Translate(quint16 id, const QString &value)
{
    switch (id) {
    case idCaption:
        m_caption = value;
        // The raw pattern is kept, and its %s is filled with the product name for the title.
        setWindowTitle(FillMarkers(value, {GetProductName()}));
        break;
    case idContents:
        laContents->setText(value);
        break;
    case idBack:
        btBack->setText(value);
        break;
    case idForward:
        btForward->setText(value);
        break;
    case idHome:
        btHome->setText(value);
        break;
    case idSearchPlaceholder:
        edSearch->setPlaceholderText(value);
        break;
    case idFind:
        btFind->setText(value);
        break;
    case idFound:
        // The two result patterns are only stored here; RunSearch fills them in.
        m_foundPattern = value;
        break;
    case idNotFound:
        m_notFoundPattern = value;
        break;
    default:
        break;
    }
}

void THelpWindow::fillContents()
{
    tvContents->clear();
    for (const QString &page : Pages()) {
        auto *item = new QTreeWidgetItem(tvContents, {PageTitle(page)});
        item->setData(0, Qt::UserRole, page);
    }
}

void THelpWindow::ShowPage(const QString &page)
{
    // An empty page name shows the first page of the guide.
    const QString name = page.isEmpty() ? QStringLiteral("index.html") : page;
    brPage->setSource(QUrl(HelpRoot + name));
    syncContents(name);
}

QString THelpWindow::CurrentPage() const
{
    return brPage->source().fileName();
}

void THelpWindow::syncContents(const QString &page)
{
    for (int i = 0; i < tvContents->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tvContents->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == page) {
            // The tree's signals are blocked while its current item moves, so the change is not
            // taken as the user's choice.
            const QSignalBlocker blocker(tvContents);
            tvContents->setCurrentItem(item);
        }
    }
}

int THelpWindow::RunSearch()
{
    // The simplified query is what the result text quotes; its words are kept for F3 and
    // openResult.
    const QString query = edSearch->text().simplified();
    m_queryWords = words(query);
    lbResults->clear();
    // An empty query hides the results area and reports no pages.
    if (m_queryWords.isEmpty()) {
        lbResults->setVisible(false);
        laResults->setVisible(false);
        return 0;
    }
    const QStringList found = Search(query);
    for (const QString &page : found) {
        auto *item = new QListWidgetItem(PageTitle(page), lbResults);
        item->setData(Qt::UserRole, page);
    }
    // For example, a query found on three pages fills the found pattern as: Pages with "budget":
    // 3.
    laResults->setText(found.isEmpty()
                           ? FillMarkers(m_notFoundPattern, {query})
                           : FillMarkers(m_foundPattern, {query, QString::number(found.size())}));
    laResults->setVisible(true);
    lbResults->setVisible(!found.isEmpty());
    // The first result opens at once, so a search also shows a page.
    if (!found.isEmpty()) {
        lbResults->setCurrentRow(0);
        openResult(0);
    }
    return int(found.size());
}

void THelpWindow::openResult(int row)
{
    // A row outside the list does nothing.
    if (row < 0 || row >= lbResults->count())
        return;
    ShowPage(lbResults->item(row)->data(Qt::UserRole).toString());
    if (!m_queryWords.isEmpty()) {
        // The cursor goes to the top first, so the first place of the first query word is the one
        // selected.
        brPage->moveCursor(QTextCursor::Start);
        brPage->find(m_queryWords.first());
    }
}

THelpWindow *THelpWindow::ShowHelp(const QString &page, QWidget *parent)
{
    // There is one window for the whole program. The guarded pointer becomes null when the window
    // is deleted, and the parent matters only when a new window is made.
    static QPointer<THelpWindow> window;
    if (!window)
        window = new THelpWindow(parent);
    window->ShowPage(page);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
