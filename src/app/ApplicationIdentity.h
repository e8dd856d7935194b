#pragma once

// The names and icon the desktop shows the application under; set once the QApplication is made,
// before any window.
namespace ApplicationIdentity {
void apply();
} // namespace ApplicationIdentity
