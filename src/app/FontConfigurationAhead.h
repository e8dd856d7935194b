#pragma once

// The first text a window lays out makes the font library read its configuration and font
// caches, ~8 ms on the main thread. Started in main() before the application object, this reads
// them on a thread of its own while that object is made (mostly waiting on the display server).
// Text laid out before the thread is done reads a configuration of its own, as without this: the
// font library keeps whichever is installed first.
namespace FontConfigurationAhead {

void start();

} // namespace FontConfigurationAhead
