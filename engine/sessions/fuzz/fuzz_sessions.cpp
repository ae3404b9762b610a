// libFuzzer entry of the session readers; see SessionsFuzzHarness.h for the input format.
#include "engine/sessions/fuzz/SessionsFuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tessamond::sessions::fuzz::exerciseSessionReaders(data, size);
    return 0;
}
