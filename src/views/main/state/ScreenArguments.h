#pragma once

#include "views/browser/BrowserArguments.h"
#include "views/inspector/InspectorArguments.h"
#include "views/main/sidebar/SidebarArguments.h"
#include "views/sheets/SheetArguments.h"

class ContentViewState;

// What the window's columns and sheets are built with, made from the window's state: a binding
// for each piece of state a screen changes, an observed value for what it only reads, and its
// callbacks; the screens share the window's library actions. Each call makes fresh arguments.
class ScreenArguments {
public:
    explicit ScreenArguments(ContentViewState& window) : window_(window) {}

    SidebarArguments sidebar() const;
    BrowserArguments browser() const;
    InspectorArguments inspector() const;
    ExportSheetArguments exportSheet() const;
    NewLibrarySheetArguments newLibrarySheet() const;
    CopyToLibrarySheetArguments copyToLibrarySheet() const;

private:
    ContentViewState& window_;
};
