#pragma once

#include "i18n/translator.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolBar;
class QTreeWidget;

// The user guide: HTML pages built into the program, shown with their contents, back and
// forward, and a search over every page. One window for the whole program ("Documentation",
// F1); it stays open beside the main window.
class THelpWindow : public QWidget, public ITranslatable
{
    Q_OBJECT

public:
    explicit THelpWindow(QWidget *parent = nullptr);
    ~THelpWindow() override;

    // Shows the guide's window (created on first use) at a page ("index.html" when empty).
    static THelpWindow *ShowHelp(const QString &page = QString(), QWidget *parent = nullptr);

    // The guide's pages in reading order (file names under the help resource folder).
    static QStringList Pages();
    // The <title> of a page.
    static QString PageTitle(const QString &page);
    // The pages whose text holds every word of the query (letter case ignored), in reading order.
    static QStringList Search(const QString &query);

    void ShowPage(const QString &page);
    QString CurrentPage() const;
    // Runs the search box's query; the number of pages found.
    int RunSearch();

    void Translate(quint16 id, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("THelpWindow"); }

    QToolBar *tbHelp = nullptr;
    QAction *btBack = nullptr;
    QAction *btForward = nullptr;
    QAction *btHome = nullptr;
    QLineEdit *edSearch = nullptr;
    QAction *btFind = nullptr;
    QLabel *laContents = nullptr;
    QTreeWidget *tvContents = nullptr;
    QLabel *laResults = nullptr;
    QListWidget *lbResults = nullptr;
    QTextBrowser *brPage = nullptr;

private:
    void fillContents();
    // Marks the page in the contents.
    void syncContents(const QString &page);
    void openResult(int row);

    QString m_caption;
    QString m_foundPattern;
    QString m_notFoundPattern;
    QStringList m_queryWords;
};
