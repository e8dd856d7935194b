#pragma once

#include "views/main/ColumnArguments.h"

#include <QDialog>

// Stands in for the export, new-collection and copy sheets until they are built: names the
// sheet and what it was opened with, and closes. Each constructor takes its sheet's own
// arguments.
class SheetPlaceholder : public QDialog {
    Q_OBJECT
public:
    SheetPlaceholder(ExportSheetArguments arguments, QWidget* parent);
    SheetPlaceholder(NewLibrarySheetArguments arguments, QWidget* parent);
    SheetPlaceholder(CopyToLibrarySheetArguments arguments, QWidget* parent);

private:
    void build(const QString& title, const QString& summary, const Binding<bool>& isPresented);
};
