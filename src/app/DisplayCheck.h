#pragma once

#include <QString>

// Empty when a window can be shown; otherwise one line saying why not, so that a machine
// without a display gets a plain answer instead of a Qt platform-plugin backtrace.
QString displayProblem();
