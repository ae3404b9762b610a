#pragma once
// One service of the registry: the installed implementation, made on first use by the given maker
// (the Linux one) when none is installed. Shared by the window-free registry (SystemServices.cpp)
// and the message boxes' (Services.cpp).

#include <QMutex>
#include <QMutexLocker>
#include <memory>

namespace platform {

template <class I>
struct ServiceSlot {
    QMutex mutex;
    std::shared_ptr<I> impl;

    I &get(std::shared_ptr<I> (*make)())
    {
        QMutexLocker lock(&mutex);
        if (!impl)
            impl = make();
        return *impl;
    }
    void set(std::shared_ptr<I> i)
    {
        QMutexLocker lock(&mutex);
        impl = std::move(i);   // nullptr: the Linux implementation is made again on next use
    }
};

}   // namespace platform
