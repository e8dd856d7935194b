#pragma once

#include "views/main/ColumnArguments.h"

#include <QWidget>

class QLabel;
class QListWidget;

// Stands in for the sample browser until it is built: the library's name and the samples
// below the folder shown (the sidebar's folder, else the library's top), selectable. Takes the
// browser's own arguments.
class BrowserPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit BrowserPlaceholder(BrowserArguments arguments, QWidget* parent = nullptr);

private:
    void reload();
    void showSelection();
    void selectionEdited();

    BrowserArguments arguments_;
    QLabel* title_;
    QListWidget* list_;
    QList<SamplePtr> samples_;
    QMetaObject::Connection libraryConnection_;
    bool applying_ = false;
};
