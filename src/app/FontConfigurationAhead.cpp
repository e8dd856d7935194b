#include "app/FontConfigurationAhead.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

void FontConfigurationAhead::start()
{
    try {
        std::thread([] { FcInit(); }).detach();
    } catch (const std::system_error&) {
        // No thread: the first text reads the configuration, as it would without this.
    }
}
