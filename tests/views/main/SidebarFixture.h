/*
 * Sets up a main window model with three more collections and gives tests the means to address
 * what it holds. A test finds a library by name, builds the string key for it or for one of its
 * folders, and opens both through the expansion state that the model keeps.
 */
#pragma once

#include "MainWindowFixture.h"
#include "model/templates/PresetManager.h"

namespace mainwindowtest {

// The window's state over libraries of several kinds:
//   Samples (the sample library), Card (Generic), Reels (Morphagene), Kit and Pads (Octatrack)
// each collection holding one.wav and Sub/two.wav. The template store is restored afterwards.
class SidebarFixture : public WindowModelFixture {
protected:
    QList<CustomPreset> savedPresets;

    void SetUp() override
    {
        WindowModelFixture::SetUp();
        savedPresets = PresetManager::shared().customPresets();
        for (const auto& [name, type] : {std::pair{"Reels", BuiltInModule::morphagene},
                                        std::pair{"Kit", BuiltInModule::octatrack},
                                        std::pair{"Pads", BuiltInModule::octatrack}}) {
            const QString root = makeFolder(name, {"one.wav", "Sub/two.wav"});
            QCoro::waitFor(manager->addCollection(root, CollectionType(type)));
        }
        // The precacher must be idle before a test begins, with neither caching nor looking up in
        // progress, or its own work could change the state that a test sets by hand.
        ASSERT_TRUE(managertest::waitUntil([this] {
            return !manager->isPrecachingWaveforms() && !manager->waveformPrecacher().isLookingUpWaveforms();
        }));
    }

    void TearDown() override
    {
        PresetManager::shared().setCustomPresets(savedPresets);
        WindowModelFixture::TearDown();
    }

    SampleLibraryPtr library(const QString& name) const
    {
        for (const SampleLibraryPtr& each : manager->libraries())
            if (each->name() == name)
                return each;
        // This fails the test without stopping it, so the caller goes on with a null pointer and
        // has to check it before use.
        ADD_FAILURE() << "no library " << name.toStdString();
        return nullptr;
    }

    static QString keyOf(const SampleLibraryPtr& library)
    {
        return "library:" + library->id().toString(QUuid::WithoutBraces);
    }

    static QString keyOf(const SampleLibraryPtr& library, const QString& relativeFolder)
    {
        // For a library at /x/Kit and the folder Sub this gives "folder:ID:/x/Kit/Sub", where ID
        // is the library's id without braces.
        return "folder:" + library->id().toString(QUuid::WithoutBraces) + ":" + library->url() + "/" + relativeFolder;
    }

    // Expands the library and the folders given relative to it.
    void expand(const SampleLibraryPtr& library, const QStringList& relativeFolders = {})
    {
        SidebarExpansion& expansion = model->sidebarExpansion();
        expansion.setExpandedLibraryPaths(expansion.expandedLibraryPaths() + QSet<QString>{library->url()});
        // New folders join those already open, so repeated calls add up. Parents are not added: to
        // show Drums/Kicks, pass Drums too.
        QSet<QString> folders = expansion.expandedFolders();
        for (const QString& relative : relativeFolders)
            folders.insert(library->url() + "/" + relative);
        expansion.setExpandedFolders(folders);
    }
};

} // namespace mainwindowtest
