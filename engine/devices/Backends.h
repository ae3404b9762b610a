// Which device backend the engine uses.
#pragma once

#include "engine/devices/Drive.h"

#include <memory>

namespace tessamond::devices {

// The emulated drives when the environment variable QUELLMORE_EMULATED_DRIVES names a drive
// description file, else the real drives (libburn).
std::unique_ptr<Backend> createBackend();

}   // namespace tessamond::devices
