#pragma once

#include "model/library/SampleLibrary.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// Which of the window's sheets shows, and the sidebar drop the copy sheet was opened for.
// Setters notify only on a real change. Main thread only.
class SheetPresentation : public QObject {
    Q_OBJECT
public:
    explicit SheetPresentation(QObject* parent = nullptr) : QObject(parent) {}

    bool showingExportSheet() const { return showingExportSheet_; }
    void setShowingExportSheet(bool value);
    bool showingNewLibrarySheet() const { return showingNewLibrarySheet_; }
    void setShowingNewLibrarySheet(bool value);
    bool showingCopyToLibrarySheet() const { return showingCopyToLibrarySheet_; }
    // Closing the sheet forgets the drop it was opened for.
    void setShowingCopyToLibrarySheet(bool value);

    void openExportSheet() { setShowingExportSheet(true); }
    void openNewLibrarySheet() { setShowingNewLibrarySheet(true); }
    void openCopyToLibrarySheet() { setShowingCopyToLibrarySheet(true); }
    // In-application samples dropped on a collection's row: the copy sheet opens for them, with
    // that library and folder chosen.
    void dropSamples(const SampleLibraryPtr& library, const QString& destinationURL, const QList<QUuid>& sampleIDs);

    const SampleLibraryPtr& dropTargetLibrary() const { return dropTargetLibrary_; }
    const std::optional<QString>& dropTargetFolderURL() const { return dropTargetFolderURL_; }
    const QList<QUuid>& droppedSampleIDs() const { return droppedSampleIDs_; }

signals:
    void showingExportSheetChanged();
    void showingNewLibrarySheetChanged();
    void showingCopyToLibrarySheetChanged();

private:
    bool showingExportSheet_ = false;
    bool showingNewLibrarySheet_ = false;
    bool showingCopyToLibrarySheet_ = false;
    SampleLibraryPtr dropTargetLibrary_;
    std::optional<QString> dropTargetFolderURL_;
    QList<QUuid> droppedSampleIDs_;
};
