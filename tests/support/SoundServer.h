#pragma once

// The test process points XDG_CONFIG_HOME at a sandbox, where a sound-server client looks for
// the server's socket and cookie; this tells the client where the user's server is instead.
// Call before the first use of an audio device.
void findSoundServer();
