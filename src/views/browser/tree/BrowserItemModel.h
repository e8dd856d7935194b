#pragma once

#include "views/browser/BrowserRow.h"
#include "views/browser/SampleBrowserState.h"

#include <QAbstractListModel>
#include <QList>

// The browser's rows as an item model: one item per row of SampleBrowserState::rows(), drawn
// by BrowserRowDelegate from the roles below. When the rows change it tells the view as little as it can: opening
// or closing a folder inserts or removes the rows below it, a rebuild with the same paths (a
// rescan) only asks for a repaint, and anything else resets the model. A sample's change repaints
// its own row and, when its counts moved, the rows of the folders above it.
class BrowserItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        idRole = Qt::UserRole + 1,
        rowRole,                   // the BrowserRow, valid while this model holds it
        flatRole,                  // a row of the flat list
        folderSelectedRole,
        inspectedRole,
        sampleSelectedRole,
        expandedRole,
        renamingRole,
        playingRole,               // its sample is the one playing
        dropTargetedRole,          // a drag hovers over the row itself
        inDropTargetedContentRole, // a drag hovers over the open folder the row is inside
        statusCountsRole,          // a folder's StatusCounts over everything below it
    };

    explicit BrowserItemModel(SampleBrowserState& browser, QObject* parent = nullptr);

    SampleBrowserState& browser() const { return browser_; }
    const BrowserRow& row(int index) const { return rows_.rows.at(index); }
    const QList<BrowserRow>& rows() const { return rows_.rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Takes the browser's current rows.
    void sync();

private:
    void tellChangedSamples(const QList<SampleBrowserState::ChangedSample>& changes);

    SampleBrowserState& browser_;
    BrowserRows rows_;
};
