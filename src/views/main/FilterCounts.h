#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class LibraryManager;

// The tags and ratings the browser's filter offers, how many samples carry each, and the
// samples per pitch, as the metadata store holds them. Counted off the main thread; a recount
// started later wins over an earlier one still running. Recounted by itself when the metadata
// changes, and the pitches when the last sample-library scan ends and as a sample library's
// analysis publishes results. Main thread only.
class FilterCounts : public QObject {
    Q_OBJECT
public:
    explicit FilterCounts(LibraryManager& libraryManager, QObject* parent = nullptr);

    const QList<QString>& availableTags() const { return availableTags_; }
    const QList<qint64>& availableRatings() const { return availableRatings_; }
    const QHash<QString, int>& tagCounts() const { return tagCounts_; }
    const QHash<qint64, int>& ratingCounts() const { return ratingCounts_; }
    const QHash<QString, int>& pitchCounts() const { return pitchCounts_; }

    // Tags, ratings and the count of each, then (in a task of its own) the pitch counts.
    QCoro::Task<> load();
    QCoro::Task<> loadPitches();

signals:
    void availableTagsChanged();
    void availableRatingsChanged();
    void tagCountsChanged();
    void ratingCountsChanged();
    void pitchCountsChanged();

private:
    void watchSampleLibraryScans();
    void sampleLibraryScansDidChange();
    // One pitch count at a time while results keep arriving; the last one counts them all.
    QCoro::Task<> recountPitches();

    LibraryManager& libraryManager_;
    QList<QMetaObject::Connection> scanConnections_;
    QList<bool> sampleLibraryScanFlags_;
    QList<QString> availableTags_;
    QList<qint64> availableRatings_;
    QHash<QString, int> tagCounts_;
    QHash<qint64, int> ratingCounts_;
    QHash<QString, int> pitchCounts_;
    quint64 generation_ = 0;
    quint64 pitchGeneration_ = 0;
    bool pitchRecountRunning_ = false;
    bool pitchRecountPending_ = false;
};
