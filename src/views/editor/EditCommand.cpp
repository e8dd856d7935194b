/*
 * Holds the Edit menu as one table, built on first use and shared from then on, and sorts the
 * commands by what they need and what they touch. WaveformEditorState::isEnabled combines the two
 * predicates to decide whether a command can run.
 */
#include "views/editor/EditCommand.h"

const QList<EditMenuSection>& editMenuSections()
{
    static const QList<EditMenuSection> sections{
        {QStringLiteral("Splice"),
         {{EditCommand::spliceAtPlayhead, QStringLiteral("Splice at Playhead"), QStringLiteral("scissors")},
          {EditCommand::spliceSelection, QStringLiteral("Splice Selection"),
           QStringLiteral("scissors.badge.ellipsis")}}},
        {QStringLiteral("Edit"),
         {{EditCommand::splitAtPlayhead, QStringLiteral("Split at Playhead"), QStringLiteral("rectangle.split.1x2")},
          {EditCommand::cropToSelection, QStringLiteral("Crop to Selection"), QStringLiteral("crop"), true},
          {EditCommand::cutSelection, QStringLiteral("Cut Selection"), QStringLiteral("scissors")}}},
        {QStringLiteral("Fade"),
         {{EditCommand::fadeInLinear, QStringLiteral("Fade In (Linear)"), std::nullopt},
          {EditCommand::fadeInLogarithmic, QStringLiteral("Fade In (Logarithmic)"), std::nullopt},
          {EditCommand::fadeOutLinear, QStringLiteral("Fade Out (Linear)"), std::nullopt, true},
          {EditCommand::fadeOutLogarithmic, QStringLiteral("Fade Out (Logarithmic)"), std::nullopt}}},
        {QStringLiteral("New Sample"),
         {{EditCommand::newSampleViaCut, QStringLiteral("New Sample via Cut"), QStringLiteral("doc.badge.plus")},
          {EditCommand::newSampleViaCopy, QStringLiteral("New Sample via Copy"), QStringLiteral("doc.on.doc")}}},
    };
    return sections;
}

// Decided by exclusion: a command added to the enum counts as needing a selection until it is
// named here.
bool needsSelection(EditCommand command)
{
    return command != EditCommand::spliceAtPlayhead && command != EditCommand::splitAtPlayhead;
}

// Also by exclusion, so a new command is held back during a save by default. The two splices only
// add cue points to the unsaved list, which is why they stay available.
bool writesFiles(EditCommand command)
{
    return command != EditCommand::spliceAtPlayhead && command != EditCommand::spliceSelection;
}
