#pragma once

#include <QList>
#include <QPair>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TMainTexts;
class TPageHost;

// The actions a page or menu owns: each has an object name, a caption from the main window's
// texts and runs its work through the host, so its errors are shown like every command's.
class TCommandActions
{
public:
    explicit TCommandActions(TPageHost &host)
        : m_host(host)
    {}

    // A new action added to the owner (a tool bar, menu or widget).
    QAction *Add(QWidget *owner, quint16 textId, const char *name, std::function<void()> work);
    // An existing action (a tool button or a context menu item) runs the work.
    void Bind(QAction *action, std::function<void()> work);
    // A caption of the texts for an action made elsewhere.
    void Caption(QAction *action, quint16 textId);
    void Caption(QMenu *menu, quint16 textId);
    void Retranslate(const TMainTexts &texts) const;

private:
    TPageHost &m_host;
    QList<QPair<QAction *, quint16>> m_captions;
    QList<QPair<QMenu *, quint16>> m_menus;
};
