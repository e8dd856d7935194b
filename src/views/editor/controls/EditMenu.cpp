/*
 * Rebuilds a menu from editMenuSections(), one disabled title per section followed by items that
 * call perform(). Enabled states are read once, during the fill, so the menu has to be filled
 * again before each showing.
 */
#include "views/editor/controls/EditMenu.h"

#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/TextStyles.h"
#include "views/editor/EditCommand.h"
#include "views/editor/WaveformEditorState.h"

#include <QMenu>
#include <QPointer>

void fillEditMenu(QMenu* menu, WaveformEditorState* state)
{
    // Deletes the actions this menu owns, and their connections with them. A submenu's action
    // belongs to the submenu and survives.
    menu->clear();
    bool first = true;
    for (const EditMenuSection& section : editMenuSections()) {
        if (!first)
            menu->addSeparator();
        first = false;
        // Styles here draw a section's title as a bare separator, so the title is an item of
        // its own that cannot be chosen.
        QAction* title = menu->addAction(section.title);
        title->setEnabled(false);
        title->setProperty("isSectionTitle", true);
        QFont font = TextStyles::captionFont(title->font());
        font.setBold(true);
        title->setFont(font);
        for (const EditMenuItem& item : section.items) {
            if (item.dividerBefore)
                menu->addSeparator();
            QAction* action = menu->addAction(item.title);
            if (item.icon)
                action->setIcon(SymbolIcons::icon(*item.icon));
            action->setEnabled(state->commands().isEnabled(item.command));
            const EditCommand command = item.command;
            // The connections live as long as the menu's actions, which may outlast the state; a
            // late choice then does nothing.
            QPointer<WaveformEditorState> target(state);
            QObject::connect(action, &QAction::triggered, menu, [target, command] {
                if (target)
                    target->commands().perform(command);
            });
        }
    }
}
