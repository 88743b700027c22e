/*
 * Collects the main window's command actions. Add creates a named action on a widget, sends its
 * trigger through the page host's RunCommand and records its caption id. Retranslate sets every
 * recorded action text and menu title from the main texts; until it runs, new actions have no
 * text.
 */
#include "ui/command_actions.h"

#include "ui/main_texts.h"
#include "ui/page_host.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QAction *TCommandActions::Add(QWidget *owner, quint16 textId, const char *name,
                              std::function<void()> work)
{
    auto *action = new QAction(owner);
    action->setObjectName(QLatin1String(name));
    owner->addAction(action);
    Bind(action, std::move(work));
    Caption(action, textId);
    return action;
}

void TCommandActions::Bind(QAction *action, std::function<void()> work)
{
    // The action is the connection's context, so the connection ends with the action; `this` is
    // captured, so these command actions must outlive the actions they bind.
    QObject::connect(action, &QAction::triggered, action,
                     [this, work = std::move(work)] { m_host.RunCommand(work); });
}

void TCommandActions::Caption(QAction *action, quint16 textId)
{
    m_captions.append({action, textId});
}

void TCommandActions::Caption(QMenu *menu, quint16 textId)
{
    m_menus.append({menu, textId});
}

void TCommandActions::Retranslate(const TMainTexts &texts) const
{
    // Each caption is looked up by its text id in the given texts.
    for (const auto &[action, id] : m_captions)
        action->setText(texts(id));
    for (const auto &[menu, id] : m_menus)
        menu->setTitle(texts(id));
}
