#pragma once

#include <QWidget>

#include <functional>

// The detail column while no library is selected: "No Library Selected", a line on what to do,
// and an "Add Folder" button.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStateView(std::function<void()> onAddFolder, QWidget* parent = nullptr);
};
