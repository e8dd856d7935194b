#pragma once

class QMenu;
class WaveformEditorState;

// Fills `menu` with the editor's audio edit commands, section by section, each enabled by the
// state's rule at this moment. The control row's "Edit" menu and the canvas's context menu
// both show it.
void fillEditMenu(QMenu* menu, WaveformEditorState* state);
