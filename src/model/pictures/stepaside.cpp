// Background decoding that pauses while a press brings the next picture on screen.
#include "pictures/stepaside.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pictures::stepaside {

namespace {
using Clock = std::chrono::steady_clock;

thread_local bool background = false;
// Whether a pause is asked for, read by every decoder at every row.
std::atomic<bool> asked{false};
std::mutex mutex;
std::condition_variable changed;
Clock::time_point askedAt;         // guarded by mutex
unsigned long long lastTicket = 0; // guarded by mutex
std::atomic<int> paused{0};

void stop()
{
    {
        std::lock_guard lock(mutex);
        asked.store(false, std::memory_order_release);
    }
    changed.notify_all();
}
} // namespace

unsigned long long begin()
{
    std::lock_guard lock(mutex);
    askedAt = Clock::now();
    asked.store(true, std::memory_order_release);
    return ++lastTicket;
}

void end(unsigned long long ticket)
{
    {
        std::lock_guard lock(mutex);
        if (ticket != lastTicket)
            return;
    }
    release();
}

void release()
{
    if (asked.load(std::memory_order_acquire))
        stop();
}

void decodingHere()
{
    if (!background)
        release();
}

BackgroundScope::BackgroundScope() : previous_(background)
{
    background = true;
}

BackgroundScope::~BackgroundScope()
{
    background = previous_;
}

Pause atRow()
{
    if (!background || !asked.load(std::memory_order_acquire))
        return Pause::None;
    std::unique_lock lock(mutex);
    const Clock::time_point until = askedAt + std::chrono::milliseconds(kLongestPauseMs);
    ++paused;
    const bool ended = changed.wait_until(lock, until, [] { return !asked.load(std::memory_order_acquire); });
    --paused;
    if (!ended) {
        // Paused too long: nothing pauses again before the next press.
        asked.store(false, std::memory_order_release);
        lock.unlock();
        changed.notify_all();
        return Pause::RanOut;
    }
    return Pause::Ended;
}

int pausedNow()
{
    return paused.load(std::memory_order_acquire);
}

} // namespace pictures::stepaside
