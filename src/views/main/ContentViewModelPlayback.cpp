// Keyboard playback, the tag, rating and pitch counts, the remembered sidebar expansion and
// the window's appearance.

#include "views/main/ContentViewModel.h"

#include "audio/player/AudioPlayer.h"
#include "model/metadata/MetadataStore.h"
#include "platform/BackgroundPool.h"
#include "platform/Observable.h"
#include "platform/Preferences.h"
#include "platform/StoredJson.h"
#include "views/common/TextEditingState.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

// --- keyboard playback --------------------------------------------------------------------------------

ContentViewModel::KeyPress ContentViewModel::handleSpaceKey()
{
    if (TextEditingState::shared().isEditing())
        return KeyPress::ignored; // the space belongs to the field being edited
    AudioPlayer& player = *audioPlayer_;
    const bool onShownSample = sameSample(player.currentSample(), player.displayedSample());

    if (player.isPlaying() && onShownSample) {
        player.pause();
        return KeyPress::handled;
    }
    if (player.isPaused() && onShownSample && !player.pendingStartPosition()) {
        const std::optional<SelectionRange> range = player.selectionRange();
        if (!range) {
            player.resume();
            return KeyPress::handled;
        }
        // A paused slice resumes only while the selection still is that slice.
        const SamplePtr shown = player.displayedSample();
        if (shown && shown->duration() && *shown->duration() > 0 && player.isPlayingSlice()) {
            const double duration = *shown->duration();
            if (std::abs(player.sliceStartTime() - range->start * duration) < 0.01
                && std::abs(player.sliceEndTime() - range->end * duration) < 0.01) {
                player.resume();
                return KeyPress::handled;
            }
        }
    }

    SamplePtr sample = player.displayedSample();
    if (!sample)
        sample = playbackFallbackSample();
    if (!sample)
        return KeyPress::handled;
    const std::optional<double> duration = sample->duration();
    if (!duration || *duration <= 0) {
        player.play(sample, 0);
        return KeyPress::handled;
    }
    if (const std::optional<SelectionRange> range = player.selectionRange()) {
        player.playSlice(sample, range->start * *duration, range->end * *duration);
        return KeyPress::handled;
    }
    player.play(sample, player.pendingStartPosition().value_or(0) * *duration);
    return KeyPress::handled;
}

SamplePtr ContentViewModel::playbackFallbackSample() const
{
    if (inspectedSample_)
        return inspectedSample_;
    if (selectedFolderItem_)
        return firstSample(selectedFolderItem_);
    const QList<SamplePtr> samples = selectedSamples();
    return samples.isEmpty() ? nullptr : samples.first();
}

SamplePtr ContentViewModel::firstSample(const FileSystemItemPtr& item)
{
    if (item->sample())
        return item->sample();
    if (item->children()) {
        for (const FileSystemItemPtr& child : *item->children())
            if (SamplePtr found = firstSample(child))
                return found;
    }
    return nullptr;
}

// --- counts ------------------------------------------------------------------------------------------

namespace {

struct FilterCounts {
    QList<QString> tags;
    QList<qint64> ratings;
    QHash<QString, int> tagCounts;
    QHash<qint64, int> ratingCounts;
};

} // namespace

QCoro::Task<> ContentViewModel::loadFilterCounts()
{
    const quint64 generation = ++filterCountsGeneration_;
    QPointer<ContentViewModel> self(this);
    // One visit to the store for all four, so that lists and counts agree with each other.
    QFuture<FilterCounts> counting = QtConcurrent::run(&BackgroundPools::storeQueries(), [] {
        MetadataStore& store = MetadataStore::shared();
        FilterCounts counts;
        counts.tags = store.allTags();
        counts.ratings = store.allRatings();
        counts.tagCounts = store.entryCountsWithTags(counts.tags);
        counts.ratingCounts = store.entryCountsWithRatings(counts.ratings);
        return counts;
    });
    const FilterCounts counts = co_await counting;
    if (!self || generation != filterCountsGeneration_)
        co_return; // gone, or a later recount has started
    setObservable(this, availableTags_, counts.tags, &ContentViewModel::availableTagsChanged);
    setObservable(this, availableRatings_, counts.ratings, &ContentViewModel::availableRatingsChanged);
    setObservable(this, tagCounts_, counts.tagCounts, &ContentViewModel::tagCountsChanged);
    setObservable(this, ratingCounts_, counts.ratingCounts, &ContentViewModel::ratingCountsChanged);
    QCoro::Task<> pitches = loadPitchCounts();
    Q_UNUSED(pitches); // not waited for
}

QCoro::Task<> ContentViewModel::loadPitchCounts()
{
    const quint64 generation = ++pitchCountsGeneration_;
    QPointer<ContentViewModel> self(this);
    QFuture<QHash<QString, int>> counting =
        QtConcurrent::run(&BackgroundPools::storeQueries(), [] { return MetadataStore::shared().pitchCounts(); });
    const QHash<QString, int> counts = co_await counting;
    if (!self || generation != pitchCountsGeneration_)
        co_return;
    setObservable(this, pitchCounts_, counts, &ContentViewModel::pitchCountsChanged);
}

// --- remembered expansion ---------------------------------------------------------------------------

void ContentViewModel::saveExpandedLibraryPaths()
{
    StoredJson::storeStringSet(Preferences::sidebarExpandedLibraryPaths, expandedLibraryPaths_);
}

void ContentViewModel::saveExpandedFolders()
{
    StoredJson::storeStringSet(Preferences::sidebarExpandedFolders, expandedFolders_);
}

void ContentViewModel::loadExpandedState()
{
    if (std::optional<QSet<QString>> paths = StoredJson::stringSet(Preferences::sidebarExpandedLibraryPaths))
        setExpandedLibraryPaths(*paths);
    if (std::optional<QSet<QString>> folders = StoredJson::stringSet(Preferences::sidebarExpandedFolders))
        setExpandedFolders(*folders);
}

// --- appearance -------------------------------------------------------------------------------------

void ContentViewModel::contentAppeared()
{
    loadExpandedState();
    QCoro::Task<> counting = loadFilterCounts();
    Q_UNUSED(counting);
}

void ContentViewModel::contentDisappeared()
{
    audioPlayer_->stop();
}
