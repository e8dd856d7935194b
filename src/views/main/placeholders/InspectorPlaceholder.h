#pragma once

#include "views/main/ColumnArguments.h"

#include <QWidget>

class QLabel;

// Stands in for the inspector until it is built: says what is selected. Takes the
// inspector's own arguments.
class InspectorPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit InspectorPlaceholder(InspectorArguments arguments, QWidget* parent = nullptr);

private:
    void reload();

    InspectorArguments arguments_;
    QLabel* label_;
};
