#pragma once

#include "views/browser/BrowserArguments.h"
#include "views/main/state/ShownSample.h"

#include <QObject>

#include <functional>
#include <memory>

class AudioPlayer;

namespace browsertest {

class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// One piece of the window's state that the browser binds to; notifies on a real change only.
template <typename T>
struct Field {
    T value{};
    std::unique_ptr<Notifier> notifier = std::make_unique<Notifier>();

    void set(const T& next)
    {
        if (value == next)
            return;
        value = next;
        emit notifier->changed();
    }
    Binding<T> binding()
    {
        return Binding<T>([this] { return value; }, [this](const T& next) { set(next); },
                          [this](QObject* context, std::function<void()> onChange) {
                              return QObject::connect(notifier.get(), &Notifier::changed, context, std::move(onChange));
                          });
    }
};

// The main window's state that the browser reads and writes, as plain values; shared by the
// browser's tests and its benchmark.
struct BrowserWindowState {
    Field<SampleLibraryPtr> library;
    Field<QSet<QUuid>> selectedSampleIDs;
    Field<FileSystemItemPtr> selectedFolderItem;
    Field<SamplePtr> inspectedSample;
    Field<QString> searchText;
    Field<FileSystemItemPtr> sidebarRootFolder;
    Field<BrowseFilter> browseFilter;
    Field<std::optional<QUuid>> scrollToSampleID;
    Field<SampleFilters> sampleFilters;
    Field<QList<QString>> availableTags;
    Field<QHash<QString, int>> tagCounts;
    Field<QList<qint64>> availableRatings;
    Field<QHash<qint64, int>> ratingCounts;
    Field<QHash<QString, int>> pitchCounts;
    // The window's own, over the first player the browser is given; none without a player.
    std::unique_ptr<ShownSample> shownSample;

    // The bindings to every field; no callbacks.
    BrowserArguments bindings(AudioPlayer* player)
    {
        BrowserArguments a;
        a.library = library.binding();
        a.selectedSampleIDs = selectedSampleIDs.binding();
        a.selectedFolderItem = selectedFolderItem.binding();
        a.inspectedSample = inspectedSample.binding();
        a.audioPlayer = player;
        if (player && !shownSample)
            shownSample = std::make_unique<ShownSample>(*player);
        if (shownSample)
            a.shownSample = Binding<SamplePtr>::of(shownSample.get(), &ShownSample::sample, &ShownSample::show,
                                                   &ShownSample::sampleChanged);
        a.searchText = searchText.binding();
        a.sidebarRootFolder = sidebarRootFolder.binding();
        a.browseFilter = browseFilter.binding();
        a.scrollToSampleID = scrollToSampleID.binding();
        a.sampleFilters = sampleFilters.binding();
        a.filterOffers.availableTags = availableTags.binding();
        a.filterOffers.tagCounts = tagCounts.binding();
        a.filterOffers.availableRatings = availableRatings.binding();
        a.filterOffers.ratingCounts = ratingCounts.binding();
        a.filterOffers.pitchCounts = pitchCounts.binding();
        return a;
    }
};

} // namespace browsertest
