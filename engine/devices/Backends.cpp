/*
 * Chooses the drive backend from the environment: any non-empty QUELLMORE_EMULATED_DRIVES value
 * goes to EmulatedBackend, while an unset or empty one gives LibburnBackend.
 */
#include "engine/devices/Backends.h"

#include "engine/devices/EmulatedBackend.h"
#include "engine/devices/LibburnBackend.h"

namespace tessamond::devices {

std::unique_ptr<Backend> createBackend()
{
    const QString description = qEnvironmentVariable("QUELLMORE_EMULATED_DRIVES");
    if (!description.isEmpty())
        return std::make_unique<EmulatedBackend>(description);
    return std::make_unique<LibburnBackend>();
}

}   // namespace tessamond::devices
