#pragma once

#include <QRect>

// Where the parts of a browser row lie, for painting and for hit-testing clicks alike. Rows
// are indented one step per level; the disclosure triangle takes the step before a folder's
// icon (rows of the flat list have neither).
struct RowLayout {
    static constexpr int height = 36;
    static constexpr int indentStep = 16;
    static constexpr int margin = 8;
    static constexpr int spacing = 8;
    static constexpr int iconWidth = 20;
    static constexpr int buttonHeight = 28;
    static constexpr int durationWidth = 60;
    static constexpr int formatWidth = 132; // "44kHz / 24-bit / Stereo" whole in the caption font
    static constexpr int sizeWidth = 60;
    static constexpr int minimumRenameWidth = 150;

    enum class Kind { folder, sample, metadataFile, none };

    QRect disclosure;
    QRect icon;            // folder and metadata-file symbol
    QRect selectionCircle; // sample rows
    QRect playButton;
    QRect statusMark;
    QRect text;            // where the name group (or the rename editor) begins and may extend
    QRect duration;        // the columns; empty when the row has no room for them
    QRect format;
    QRect size;

    // A row's name is the last thing to give way: where `nameWidth` would not fit beside the
    // columns, they go, the size first, then the duration, then the format.
    static RowLayout compute(const QRect& row, Kind kind, int depth, bool showsDisclosure, int nameWidth = 0);
};
