// The gate that holds a decode partway until its picture is wanted or no longer wanted.
#pragma once
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pictures {

// Lets a decode started before its picture is wanted stop partway, so that
// it holds only part of the picture's memory until it is wanted (open) or
// no longer wanted (cancel). A decode finds the gate of the job it runs for
// through current(); a decode with no gate runs straight through.
class DecodeGate {
public:
    // Closed: a decode goes on until `num`/`den` (less than one) of its rows
    // are done, then waits. Open: it runs to the end.
    DecodeGate(int num, int den, bool open = false) : num_(num), den_(den), open_(open) {}

    void open();
    // The decode stops at its next check, as a failure nobody sees.
    void cancel();
    bool isOpen() const { return open_.load(std::memory_order_acquire); }
    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // A decode is waiting at the gate now.
    bool waiting() const { return waiting_.load(std::memory_order_acquire); }

    // Called by a decoder with `done` of `total` rows decoded: waits while
    // the gate is closed and the share is reached. False when cancelled:
    // the decoder then gives up.
    bool pass(qint64 done, qint64 total);
    // The same before work that cannot stop partway (a picture decoded
    // whole, a progressive JPEG's coefficients): waits until open.
    bool passWhole() { return pass(1, 1); }

    // The gate of the decode running on this thread, or none.
    static DecodeGate* current();
    // Makes `gate` current on this thread while it lives.
    class Scope {
    public:
        explicit Scope(DecodeGate* gate);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DecodeGate* previous_;
    };

private:
    const int num_;
    const int den_;
    std::atomic<bool> open_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> waiting_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};

} // namespace pictures
