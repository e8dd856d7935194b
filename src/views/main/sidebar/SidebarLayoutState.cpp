/*
 * Stores which sidebar sections are collapsed and how high the sample list is, and signals each
 * change so that rows and heights can follow. The "Samples" section's flag, the height and the
 * divider flag go straight to the preferences; the other sections are a set in memory, written
 * back as a whole.
 */
#include "views/main/sidebar/SidebarLayoutState.h"

#include "platform/Preferences.h"
#include "platform/StoredJson.h"

#include <algorithm>
#include <optional>

bool SidebarLayoutState::masterSectionCollapsed() const
{
    return Preferences::value(Preferences::sidebarMasterSectionCollapsed);
}

void SidebarLayoutState::setMasterSectionCollapsed(bool collapsed)
{
    Preferences::setValue(Preferences::sidebarMasterSectionCollapsed, collapsed);
    emit sectionsChanged();
}

double SidebarLayoutState::sampleLibraryHeight() const
{
    return Preferences::value(Preferences::sidebarSampleLibraryHeight);
}

void SidebarLayoutState::setSampleLibraryHeight(double height)
{
    Preferences::setValue(Preferences::sidebarSampleLibraryHeight, height);
    emit heightRulesChanged();
}

bool SidebarLayoutState::dividerUserAdjusted() const
{
    return Preferences::value(Preferences::sidebarDividerUserAdjusted);
}

void SidebarLayoutState::setDividerUserAdjusted(bool adjusted)
{
    Preferences::setValue(Preferences::sidebarDividerUserAdjusted, adjusted);
    emit heightRulesChanged();
}

void SidebarLayoutState::setSectionCollapsed(const QString& sectionKey, bool collapsed)
{
    // Already in the wanted state, so nothing is stored and the rows are not rebuilt.
    if (collapsedSections_.contains(sectionKey) == collapsed)
        return;
    if (collapsed)
        collapsedSections_.insert(sectionKey);
    else
        collapsedSections_.remove(sectionKey);
    storeCollapsedSections();
    emit sectionsChanged();
}

void SidebarLayoutState::loadCollapsedSections()
{
    std::optional<QSet<QString>> stored = StoredJson::stringSet(Preferences::sidebarCollapsedSections);
    // An equal set is left alone too, so loading again does not signal without a change.
    if (!stored || *stored == collapsedSections_)
        return;
    collapsedSections_ = std::move(*stored);
    storeCollapsedSections();
    emit sectionsChanged();
}

void SidebarLayoutState::storeCollapsedSections()
{
    StoredJson::storeStringSet(Preferences::sidebarCollapsedSections, collapsedSections_);
}

void SidebarLayoutState::toggleSection(const QString& sectionKey)
{
    // The "Samples" section has its own preference and is never put in the set by this method.
    if (sectionKey == samplesSectionKey)
        setMasterSectionCollapsed(!masterSectionCollapsed());
    else
        setSectionCollapsed(sectionKey, !collapsedSections_.contains(sectionKey));
}

void SidebarLayoutState::dividerDragChanged(double translation)
{
    // Each change builds on the height stored by the one before: from 100, a translation of -30
    // gives 70, which is raised to the minimum of 80.
    setSampleLibraryHeight(std::max(minSectionHeight, sampleLibraryHeight() + translation));
}

// Set at the end and not during the drag, whose steps change only the height.
void SidebarLayoutState::dividerDragEnded() { setDividerUserAdjusted(true); }
