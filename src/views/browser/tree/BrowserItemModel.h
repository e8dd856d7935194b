#pragma once

#include "views/browser/BrowserRow.h"

#include <QAbstractListModel>
#include <QList>

class SampleBrowserModel;

// The browser's rows as an item model: one item per row of SampleBrowserModel::rows(), drawn
// by BrowserRowDelegate. When the rows change it tells the view as little as it can: opening
// or closing a folder inserts or removes the rows below it, a rebuild with the same paths (a
// rescan) only asks for a repaint, and anything else resets the model.
class BrowserItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { idRole = Qt::UserRole + 1 };

    explicit BrowserItemModel(SampleBrowserModel& browser, QObject* parent = nullptr);

    SampleBrowserModel& browser() const { return browser_; }
    const BrowserRow& row(int index) const { return rows_.rows.at(index); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Takes the browser's current rows.
    void sync();

private:
    SampleBrowserModel& browser_;
    BrowserRows rows_;
};
