/*
 * Loads the FFmpeg libraries at run time and fills one table of function pointers from them, once
 * per process. load() opens the four libraries in the order listed, then looks up each function
 * named in QM_FFMPEG_FUNCTIONS. ffmpeg() runs load() under std::call_once, then hands out the
 * table or reports the error load() recorded.
 */
#include "engine/audio/FfmpegLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace tessamond::audio {

namespace {

struct Loaded {
    Ffmpeg functions;
    QString error;
    bool ok = false;
};

Loaded load()
{
    Loaded l;
    // The major versions the engine was built against: another major version has another ABI.
    const char *const libraries[] = {
        "libavutil.so." QT_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." QT_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
        "libavcodec.so." QT_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." QT_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    };
    void *handles[std::size(libraries)] = {};
    for (size_t i = 0; i < std::size(libraries); ++i) {
        // RTLD_LOCAL keeps the symbols out of the global namespace, so each function is looked up
        // through these handles. A library that fails to load stops the loading and leaves every
        // pointer null.
        handles[i] = ::dlopen(libraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            l.error = QStringLiteral("The FFmpeg library %1 cannot be loaded: %2")
                          .arg(QString::fromLatin1(libraries[i]), QString::fromLocal8Bit(::dlerror()));
            return l;
        }
    }
    // Tries each library in turn. Only the first missing function is named in the error, but the
    // lookup still runs for all of them.
    auto find = [&](const char *name) -> void * {
        for (void *h : handles)
            if (void *f = ::dlsym(h, name))
                return f;
        if (l.error.isEmpty())
            l.error = QStringLiteral("The FFmpeg libraries lack the function %1").arg(QString::fromLatin1(name));
        return nullptr;
    };
#define QM_FFMPEG_FIND(name) l.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
    QM_FFMPEG_FUNCTIONS(QM_FFMPEG_FIND)
#undef QM_FFMPEG_FIND
    l.ok = l.error.isEmpty();
    if (l.ok)
        l.functions.av_log_set_level(AV_LOG_QUIET);
    return l;   // the libraries stay loaded for the life of the process
}

}   // namespace

const Ffmpeg *ffmpeg(Status *st)
{
    static std::once_flag once;
    static Loaded loaded;
    // Every thread waits here until the single load has finished, then reads the same result.
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok) {
        if (st)
            st->set(Err::FfmpegUnavailable, loaded.error);
        return nullptr;
    }
    return &loaded.functions;
}

}   // namespace tessamond::audio
