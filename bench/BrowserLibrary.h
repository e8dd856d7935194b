/*
 * Fills three collections in one loop over the folders: the tree of file system items, the flat
 * list of samples and the pitch notes. The same sample pointer goes into a tree node and into the
 * flat list, so both show one object. Tags and ratings go to the shared metadata store during the
 * loop, the notes in one call after it, and the library receives tree and samples last.
 */
#pragma once

// A large library built in memory as a scan leaves it, for the benchmarks that show the browser
// over it: every sample analysed, tagged, rated and with a pitch in the metadata store.

#include "model/library/SampleLibrary.h"
#include "model/metadata/MetadataStore.h"

#include <QSet>
#include <QString>

#include <algorithm>

namespace bench {

inline constexpr int samplesPerFolder = 20;

// root/Gi/Fj/sampleNN.wav: folders of 20 samples, 50 of them in each top folder.
inline SampleLibraryPtr buildBrowserLibrary(const QString& root, int sampleCount, QSet<QString>& folderIDs)
{
    SampleLibraryPtr library = SampleLibrary::create(root, std::nullopt, BuiltInModule::generic);
    library->setIsMasterLibrary(true);
    QList<SamplePtr> samples;
    QList<FileSystemItemPtr> top;
    QList<std::pair<QString, QString>> notes;
    static const char* noteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Whole folders only: 1010 samples asked for give 50 folders and 1000 samples, 5 give one
    // folder of 20. At least one folder keeps top.last() valid after the loop.
    const int folders = std::max(1, sampleCount / samplesPerFolder);
    QList<FileSystemItemPtr> groupChildren;
    for (int f = 0; f < folders; ++f) {
        const QString group = root + QStringLiteral("/G%1").arg(f / 50);
        // A new group first hands the finished one its children. Folder numbers run on across
        // groups: folder 50 is G1/F50.
        if (f % 50 == 0) {
            if (!top.isEmpty())
                top.last()->setChildren(groupChildren);
            groupChildren.clear();
            top.append(FileSystemItem::create(group, true));
            folderIDs.insert(group);
        }
        const QString folderPath = group + QStringLiteral("/F%1").arg(f);
        QList<FileSystemItemPtr> files;
        for (int i = 0; i < samplesPerFolder; ++i) {
            const QString path = folderPath + QStringLiteral("/sample%1.wav").arg(samples.size());
            SamplePtr sample = Sample::create(path, root, 48000);
            sample->setDuration(1.5);
            sample->setSampleRate(44100);
            sample->setBitDepth(16);
            sample->setChannelCount(2);
            QList<ValidationIssue> issues;
            // samples.size() is this sample's index, as it is appended further down. Index 7 gets
            // the first issue, 11 the second, 0 and 77 both.
            if (samples.size() % 7 == 0)
                issues << ValidationIssue::wrongSampleRate(48000, 44100);
            if (samples.size() % 11 == 0)
                issues << ValidationIssue::nonZeroStart(0.1f);
            sample->setValidation(SampleValidation(issues));
            sample->setIsAnalyzed(true);
            SampleMetadata metadata;
            metadata.tags = {QStringLiteral("tag%1").arg(samples.size() % 20)};
            metadata.rating = samples.size() % 5 + 1;
            MetadataStore::shared().updateMetadata(metadata, path);
            notes.append({QLatin1String(noteNames[samples.size() % 12]), path});
            FileSystemItemPtr node = FileSystemItem::create(sample);
            samples.append(sample);
            files.append(node);
        }
        FileSystemItemPtr folder = FileSystemItem::create(folderPath, true);
        folder->setChildren(files);
        groupChildren.append(folder);
        folderIDs.insert(folderPath);
    }
    // No later group follows to close the last one, so its folders are attached here.
    top.last()->setChildren(groupChildren);
    MetadataStore::shared().setPitchNotes(notes);
    library->setRootItems(top);
    library->setSamples(samples);
    return library;
}

} // namespace bench
