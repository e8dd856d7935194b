#pragma once

#include "model/library/SampleLibrary.h"

#include <QList>

// Samples a test made and lists in a library without a tree around them: they join the
// library's change log as the nodes of its tree would hand it to them.
inline void joinLibrary(const SampleLibrary& library, const QList<SamplePtr>& samples)
{
    for (const SamplePtr& sample : samples)
        sample->joinLibrary(library.treeSink());
}

// setSamples, the samples joined first.
inline void setJoinedSamples(SampleLibrary& library, const QList<SamplePtr>& samples)
{
    joinLibrary(library, samples);
    library.setSamples(samples);
}

// A generic library at `url` listing `samples`, joined.
inline SampleLibraryPtr libraryListing(const QString& url, const QList<SamplePtr>& samples)
{
    const SampleLibraryPtr library = SampleLibrary::create(url, std::nullopt, BuiltInModule::generic);
    setJoinedSamples(*library, samples);
    return library;
}
