/*
 * Derives the strip afresh from the manager and its libraries at every strip() call, storing none
 * of it. The object's own work is to merge their signals into `changed`, which can fire when the
 * strip is the same as before, for instance when a second scanning library enters a new phase.
 */
#include "views/main/sidebar/SidebarStatusStrip.h"

#include "library/manager/LibraryManager.h"
#include "platform/Printf.h"

#include <cmath>

SidebarStatusStrip::SidebarStatusStrip(LibraryManager& libraryManager, QObject* parent)
    : QObject(parent), libraryManager_(libraryManager)
{
    const auto changed = [this] { emit this->changed(); };
    connect(&libraryManager_, &LibraryManager::librariesChanged, this, [this] {
        // Connections are renewed before listeners hear of the new list.
        watchLibraries();
        emit this->changed();
    });
    connect(&libraryManager_, &LibraryManager::isPrecachingWaveformsChanged, this, changed);
    connect(&libraryManager_, &LibraryManager::precachingLibraryNameChanged, this, changed);
    connect(&libraryManager_, &LibraryManager::precachingProgressChanged, this, changed);
    watchLibraries();
}

void SidebarStatusStrip::watchLibraries()
{
    // Without this, a library that stays in the list would be connected again at every list change
    // and emit `changed` several times over.
    for (const QMetaObject::Connection& connection : std::as_const(libraryConnections_))
        disconnect(connection);
    libraryConnections_.clear();
    const auto changed = [this] { emit this->changed(); };
    for (const SampleLibraryPtr& library : libraryManager_.libraries()) {
        libraryConnections_ << connect(library.get(), &SampleLibrary::isScanningChanged, this, changed)
                            << connect(library.get(), &SampleLibrary::scanPhaseChanged, this, changed);
    }
}

SidebarStatusStrip::Strip SidebarStatusStrip::strip() const
{
    // List order decides between several scanning libraries, and a scan hides any caching.
    for (const SampleLibraryPtr& library : libraryManager_.libraries()) {
        if (library->isScanning())
            return {Strip::Kind::scanning, library->name(), library->scanPhase()};
    }
    if (libraryManager_.isPrecachingWaveforms()) {
        // Truncated, not rounded: 0.999 shows 99%, so 100% waits for the full value.
        const int percent = int(std::trunc(libraryManager_.precachingProgress() * 100));
        return {Strip::Kind::precaching, libraryManager_.precachingLibraryName(),
                cformat("Caching waveforms... %d%%", percent)};
    }
    return {};
}
