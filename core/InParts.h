// Work on many independent items split over a few threads: `work(from, to)` runs for parts of
// [0, count) side by side, the first part on the calling thread, and InParts returns when every part
// is done. Fewer than two parts of `minPart` items each run on the calling thread alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace core {

template <class Work>
void InParts(size_t count, size_t minPart, size_t maxParts, const Work &work)
{
    const size_t parts = std::min(count / std::max<size_t>(minPart, 1), maxParts);
    if (parts < 2) {
        work(size_t(0), count);
        return;
    }
    const size_t step = (count + parts - 1) / parts;
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (size_t p = 1; p < parts; ++p)
        helpers.emplace_back([&work, p, step, count] { work(p * step, std::min(count, (p + 1) * step)); });
    work(size_t(0), step);
    for (std::thread &t : helpers)
        t.join();
}

}   // namespace core
