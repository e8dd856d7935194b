#pragma once

#include <QList>
#include <QString>

#include <optional>

// The commands of the editor's Edit menu.
enum class EditCommand {
    spliceAtPlayhead,
    spliceSelection,
    splitAtPlayhead,
    cropToSelection,
    cutSelection,
    fadeInLinear,
    fadeInLogarithmic,
    fadeOutLinear,
    fadeOutLogarithmic,
    newSampleViaCut,
    newSampleViaCopy,
};

struct EditMenuItem {
    EditCommand command;
    QString title;
    // Symbol name; the fades have none.
    std::optional<QString> icon;
    // A divider is drawn above the item.
    bool dividerBefore = false;
};

struct EditMenuSection {
    QString title;
    QList<EditMenuItem> items;
};

// The menu's content, top to bottom: "Splice", "Edit", "Fade" and "New Sample".
const QList<EditMenuSection>& editMenuSections();

// Whether the command acts on the player's selection (and is disabled without one).
bool needsSelection(EditCommand command);
// Whether the command writes files (a working copy or a new sample) and so waits for a save.
bool writesFiles(EditCommand command);
