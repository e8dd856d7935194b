#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>

class LibraryManager;

// What is chosen in the browser's list, which the inspector, the toolbar and the space bar
// read: the selected samples by id, the selected folder and the inspected sample. Setters
// notify only on a real change (samples by id, folders by node), and call `changed` after
// their signal. Main thread only.
class WindowSelection : public QObject {
    Q_OBJECT
public:
    WindowSelection(LibraryManager& libraryManager, std::function<void()> changed, QObject* parent = nullptr);

    const QSet<QUuid>& selectedSampleIDs() const { return selectedSampleIDs_; }
    void setSelectedSampleIDs(const QSet<QUuid>& ids);
    const FileSystemItemPtr& selectedFolderItem() const { return selectedFolderItem_; }
    void setSelectedFolderItem(const FileSystemItemPtr& item);
    const SamplePtr& inspectedSample() const { return inspectedSample_; }
    void setInspectedSample(const SamplePtr& sample);
    // The selected library's samples whose id is selected, in the library's order.
    QList<SamplePtr> selectedSamples() const;

signals:
    void selectedSampleIDsChanged();
    void selectedFolderItemChanged();
    void inspectedSampleChanged();

private:
    LibraryManager& libraryManager_;
    std::function<void()> changed_;
    QSet<QUuid> selectedSampleIDs_;
    FileSystemItemPtr selectedFolderItem_;
    SamplePtr inspectedSample_;
};
