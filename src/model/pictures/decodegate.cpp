// The gate that holds a decode partway until its picture is wanted or no longer wanted.
#include "pictures/decodegate.h"

#include <utility>

namespace pictures {

namespace {
thread_local DecodeGate* currentGate = nullptr;
} // namespace

void DecodeGate::open()
{
    {
        // The flag is atomic, but it is still set under the mutex: otherwise it could change
        // between the waiter's test and its sleep, and the wake-up would be lost.
        std::lock_guard lock(mutex_);
        open_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

void DecodeGate::cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
}

bool DecodeGate::pass(qint64 done, qint64 total)
{
    if (cancelled())
        return false;
    // The share is compared by multiplying, without rounding: at 1/2 of 100 rows, row 49 passes
    // (98 < 100) and row 50 waits.
    if (isOpen() || done * den_ < total * num_)
        return true;
    std::unique_lock lock(mutex_);
    waiting_.store(true, std::memory_order_release);
    changed_.wait(lock, [this] { return isOpen() || cancelled(); });
    waiting_.store(false, std::memory_order_release);
    return !cancelled();
}

DecodeGate* DecodeGate::current()
{
    return currentGate;
}

DecodeGate::Scope::Scope(DecodeGate* gate) : previous_(std::exchange(currentGate, gate)) {}

DecodeGate::Scope::~Scope()
{
    currentGate = previous_;
}

} // namespace pictures
