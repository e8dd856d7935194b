#pragma once

#include <functional>

// The presenting window's flag for a sheet. The sheet sets it to false to close itself; the
// presenter then takes the sheet down.
using PresentedBinding = std::function<void(bool isPresented)>;
