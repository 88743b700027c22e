/*
 * Builds the side bar by stacking, from top to bottom at a fixed width, a month calendar, a help
 * panel, a two-page stack for the quick entry panels and the totals panels. The calendar turns
 * selection changes into dayClicked unless a quiet set is in progress. When the user moves to
 * another month, it keeps the selected day of the month. Netbook mode and the closed flag both
 * decide whether the help panel shows, so each setter applies both.
 */
#include "ui/side_bar.h"

#include "ui/main_texts.h"
#include "ui/totals_panels.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

TActivityCalendar::TActivityCalendar(QWidget *parent)
    : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("mcActivityCalendar"));
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setSelectedDate(QDate::currentDate());
    connect(this, &QCalendarWidget::selectionChanged, this, [this] {
        // Only SetDateQuietly sets m_quiet, so a move made by the program does not start the
        // window's day handling again.
        if (!m_quiet)
            emit dayClicked(selectedDate());
    });
    connect(this, &QCalendarWidget::activated, this,
            [this](const QDate &date) { emit dayDoubleClicked(date); });
    // The arrows and the month menu move to the same day of the month shown.
    connect(this, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        const QDate current = selectedDate();
        // When the page change came from selecting a day in that month, there is nothing to move.
        // This check also stops the setSelectedDate below from acting again on its own page
        // change.
        if (current.year() == year && current.month() == month)
            return;
        const QDate first(year, month, 1);
        // The day is clamped to the length of the month: 31 January moved to a February with 28
        // days becomes 28 February.
        setSelectedDate(QDate(year, month, std::min(current.day(), first.daysInMonth())));
    });
}

void TActivityCalendar::SetBoldDays(int year, int month, const QList<int> &days)
{
    // A null date clears the formats of all dates before the new bold set is applied.
    setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const int day : days) {
        const QDate date(year, month, day);
        // Days past the end of the month, such as 31 for April, are skipped.
        if (date.isValid())
            setDateTextFormat(date, bold);
    }
}

void TActivityCalendar::SetDayModeCursor(bool dayMode)
{
    // The cursor is set on the viewport of the calendar's first item view child; nothing happens
    // if there is none.
    if (auto *view = findChild<QAbstractItemView *>())
        view->viewport()->setCursor(dayMode ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TActivityCalendar::SetDateQuietly(const QDate &date)
{
    m_quiet = true;
    setSelectedDate(date);
    m_quiet = false;
}

TSideBar::TSideBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("paSideBar"));
    mcActivityCalendar = new TActivityCalendar(this);
    buildHelpPanel();
    pcAdd = new QStackedWidget(this);
    pcAdd->setObjectName(QStringLiteral("pcAdd"));
    for (const char *name : {"tsAddTransaction", "tsAddRecurring"}) {
        auto *page = new QWidget(pcAdd);
        page->setObjectName(QLatin1String(name));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        pcAdd->addWidget(page);
    }
    pcAdd->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    paTotals = new TTotalsPanels(TTotalsPanels::Place::SideBar, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mcActivityCalendar);
    layout->addWidget(paHelp);
    layout->addWidget(pcAdd);
    layout->addWidget(paTotals);
    layout->addStretch(1);
    // As wide as the calendar needs with the system font, never narrower than 237 pixels.
    setFixedWidth(std::max(mcActivityCalendar->sizeHint().width(), 237));
}

void TSideBar::buildHelpPanel()
{
    paHelp = new QFrame(this);
    paHelp->setObjectName(QStringLiteral("paHelp"));
    static_cast<QFrame *>(paHelp)->setFrameShape(QFrame::StyledPanel);
    btOnlineHelp = new QPushButton(paHelp);
    btOnlineHelp->setObjectName(QStringLiteral("btOnlineHelp"));
    btHideHelp = new QToolButton(paHelp);
    btHideHelp->setObjectName(QStringLiteral("btHideHelp"));
    btHideHelp->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    btHideHelp->setAutoRaise(true);
    auto *layout = new QHBoxLayout(paHelp);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->addWidget(btOnlineHelp, 1);
    layout->addWidget(btHideHelp, 0, Qt::AlignTop);
    connect(btOnlineHelp, &QPushButton::clicked, this, &TSideBar::onlineHelpRequested);
    connect(btHideHelp, &QToolButton::clicked, this, [this] {
        SetHelpPanelClosed(true);
        emit helpPanelClosed();
    });
}

void TSideBar::SetAddPanel(int page, QWidget *panel)
{
    QWidget *sheet = pcAdd->widget(page);
    // A page out of range gives no sheet, and a null panel is ignored.
    if (!sheet || !panel)
        return;
    panel->setParent(sheet);
    sheet->layout()->addWidget(panel);
}

void TSideBar::ShowAddPage(int page)
{
    pcAdd->setCurrentIndex(page);
}

void TSideBar::SetNetbookMode(bool on)
{
    m_netbook = on;
    paTotals->setVisible(!on);
    // The help panel shows only when neither netbook mode nor the closed flag hides it.
    paHelp->setVisible(!on && !m_helpClosed);
}

void TSideBar::SetHelpPanelClosed(bool closed)
{
    m_helpClosed = closed;
    paHelp->setVisible(!m_netbook && !closed);
}

void TSideBar::SetCalendarLocale(const QLocale &locale)
{
    // The first day of the week is saved and put back, so the new locale changes only the names
    // and not the start of the week.
    const Qt::DayOfWeek first = mcActivityCalendar->firstDayOfWeek();
    mcActivityCalendar->setLocale(locale);
    mcActivityCalendar->setFirstDayOfWeek(first);
}

void TSideBar::Retranslate(const TMainTexts &texts)
{
    mcActivityCalendar->setToolTip(texts(TMainTexts::idCalendarHint));
    btOnlineHelp->setText(texts(TMainTexts::idOpenOnlineHelp));
    btHideHelp->setToolTip(texts(TMainTexts::idHideHelpPanel));
    btHideHelp->setAccessibleName(texts(TMainTexts::idHideHelpPanel));
    paTotals->Retranslate(texts);
}
