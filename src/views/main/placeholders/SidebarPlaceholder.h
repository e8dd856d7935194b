#pragma once

#include "views/main/ColumnArguments.h"

#include <QWidget>

class QListWidget;

// Stands in for the library sidebar until it is built: the libraries by name (a click chooses
// one) and the add menu. Takes the sidebar's own arguments.
class SidebarPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit SidebarPlaceholder(SidebarArguments arguments, QWidget* parent = nullptr);

private:
    void reload();

    SidebarArguments arguments_;
    QListWidget* list_;
};
