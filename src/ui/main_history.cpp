// The main window's steps through the history of changes: the Edit menu and the history window.

#include "ui/main.h"

#include "app/history_commands.h"
#include "data/data_module.h"
#include "ui/form_history.h"
#include "ui/view_flags.h"

#include <QAction>

void TfmMain::UpdateEditMenu()
{
    if (!mnUndo)
        return;
    std::optional<ChangeHistory::TEntry> undo;
    std::optional<ChangeHistory::TEntry> redo;
    if (connected()) {
        try {
            undo = Commands::NextUndo(*m_dm);
            redo = Commands::NextRedo(*m_dm);
        } catch (const TCommandError &) {
            // An unreadable file offers nothing to step through; its commands say why.
        }
    }
    // A '&' of a name is no mnemonic.
    const auto named = [](const ChangeHistory::TEntry &e) {
        return QString(e.Description).replace(QLatin1Char('&'), QLatin1String("&&"));
    };
    mnUndo->setEnabled(undo.has_value());
    mnUndo->setText(undo ? m_texts.Format(TMainTexts::idUndoNamed, {named(*undo)})
                         : m_texts(TMainTexts::idUndo));
    mnRedo->setEnabled(redo.has_value());
    mnRedo->setText(redo ? m_texts.Format(TMainTexts::idRedoNamed, {named(*redo)})
                         : m_texts(TMainTexts::idRedo));
    mnHistory->setEnabled(connected());
}

void TfmMain::StepHistory(bool undo, qint64 downTo)
{
    if (!connected())
        return;
    if (downTo > 0)
        Commands::UndoTo(*m_dm, downTo);
    else if (undo)
        Commands::Undo(*m_dm);
    else
        Commands::Redo(*m_dm);
    // A step may touch anything a command can: every view reads its rows again.
    MarkDirty(ViewMask::Everything, true, true);
}

void TfmMain::ShowHistory()
{
    if (!connected())
        return;
    TfmHistory window(
        *m_dm, [this](qint64 id) { runCommand([this, id] { StepHistory(true, id); }); }, this);
    window.exec();
}
