#include "ui/main.h"

#include "shell/utils.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>

TfmMain::TfmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcMain"));
    const struct
    {
        const char *name;
        const char *caption;
    } pages[] = {{"tsAllTransactions", "Transactions"},
                 {"tsSchedule", "Recurring"},
                 {"tsTransactionsByCategory", "Categories"},
                 {"tsTotal", "Overview"}};
    for (const auto &page : pages) {
        auto *sheet = new QWidget(m_pages);
        sheet->setObjectName(QLatin1String(page.name));
        m_pages->addTab(sheet, QString::fromUtf8(page.caption));
    }
    setCentralWidget(m_pages);
    buildMenus();
    UpdateCaption();
    resize(1000, 680);
}

void TfmMain::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnFile"));
    QAction *exit = file->addAction(tr("Exit"));
    exit->setObjectName(QStringLiteral("mnExit"));
    exit->setShortcut(QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    for (const char *name :
         {"&Transactions", "&Recurring", "&Categories", "&Reports", "&Tools", "&Help"})
        menuBar()->addMenu(tr(name));
}

void TfmMain::UpdateCaption(const QString &alias)
{
    setWindowTitle(alias.isEmpty() ? GetProductName()
                                   : alias + QStringLiteral(" - ") + GetProductName());
}
