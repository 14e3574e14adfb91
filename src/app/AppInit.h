#pragma once

#include <string>

// Start-up steps the launch handler runs before anything reads a file by relative name.

// Puts the update download directory, then the writable path, in front of the search paths.
void initSearchPath();
// Loads the system configuration, records the start-up time and sets up the update manager.
void initSystem();
