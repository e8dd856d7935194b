#pragma once

#include "model/library/FileSystemItem.h"
#include "model/library/Sample.h"
#include "views/common/Binding.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>

class AudioPlayer;
class BrowserRowList;

// What the rows' clicks select, inspect, open and play, and what each row shows of the
// selection. Selection lives in the window's state; this keeps only the anchor of a Shift-click
// range. Main thread only.
class BrowserSelection : public QObject {
    Q_OBJECT
public:
    // The window's selection, the player and the sample its panel shows; the player is never
    // null and outlives this.
    struct Inputs {
        AudioPlayer* audioPlayer = nullptr;
        Binding<QSet<QUuid>> selectedSampleIDs;
        Binding<FileSystemItemPtr> selectedFolderItem;
        Binding<SamplePtr> inspectedSample;
        Binding<SamplePtr> shownSample;
    };

    // The rows are the browser's own and outlive this.

    BrowserSelection(Inputs inputs, BrowserRowList& rows, QObject* parent = nullptr);

    const std::optional<QUuid>& lastClickedSampleID() const { return lastClickedSampleID_; }
    void setLastClickedSampleID(const std::optional<QUuid>& id);

    bool isFolderSelected(int row);
    bool isInspected(int row);
    bool isSampleSelected(int row);
    // The play button shows pause: this sample is the one playing.
    bool isPlayingSample(const Sample& sample) const;

    // A single click anywhere on the row but its buttons; the modifiers held at that moment
    // (Shift before Ctrl, the Command key).
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    void doubleClickRow(int row);
    void pressSelectionCircle(int row, Qt::KeyboardModifiers modifiers);
    void pressPlayButton(int row, Qt::KeyboardModifiers modifiers);
    // The disclosure triangle of a folder row.
    void toggleDisclosure(int row);
    // The keys' move: the row's folder or sample alone becomes selected and inspected.
    void selectRow(int row);

    // Shift-click: from the fixed anchor to the sample, over the rows in the order shown.
    void handleShiftClick(const SamplePtr& sample);

    // What a drag from the row carries: the whole selection when the row's sample is in it,
    // else that sample alone; nothing for other rows.
    QList<QUuid> sampleIDsToDrag(int row);

signals:
    void lastClickedSampleIDChanged();

private:
    void handleSampleClick(const SamplePtr& sample, Qt::KeyboardModifiers modifiers);
    void toggleSampleSelection(const SamplePtr& sample, Qt::KeyboardModifiers modifiers);
    void handleFolderClick(const FileSystemItemPtr& folder);
    void playFromStart(const SamplePtr& sample);
    void selectContainingFolder(const FileSystemItemPtr& item);

    Inputs inputs_;
    BrowserRowList& rows_;
    std::optional<QUuid> lastClickedSampleID_;
};
