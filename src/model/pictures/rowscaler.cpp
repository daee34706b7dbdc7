// Scaling a picture down by area averaging, one decoded row at a time.
#include "pictures/rowscaler.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pictures {

namespace {
// Weights across a row: a target pixel's channel is then at most 255 << 8,
// which 16 bits hold at every step of its sum.
constexpr int kAcrossBits = 8;
constexpr int kDownBits = 12; // weights down the picture

// The share, in 1/2^bits, of the target pixel [begin, end) that lies before
// `at`, all in units of 1/out of a source pixel. Differences of these sum to
// exactly 2^bits over a target pixel, whatever the rounding.
qint64 shareBefore(qint64 at, qint64 begin, qint64 end, int bits)
{
    return ((std::clamp(at, begin, end) - begin) << bits) / (end - begin);
}
} // namespace

RowScaler::RowScaler(QSize from, QImage& target) : target_(target), from_(from)
{
    const qint64 in = from.width(), out = target.width();
    Q_ASSERT(out > 0 && out <= in && target.height() > 0 && target.height() <= from.height());
    Q_ASSERT(target.depth() == 32);
    spans_.reserve(size_t(out));
    weights_.reserve(size_t(in + out));
    // In units of 1/out of a source pixel, target column x covers
    // [x * in, (x + 1) * in) and source column i covers [i * out, (i + 1) * out).
    for (qint64 x = 0; x < out; ++x) {
        const qint64 begin = x * in, end = (x + 1) * in;
        const qint64 first = begin / out, last = (end + out - 1) / out; // last is past the end
        spans_.push_back({int(first), int(last - first), int(weights_.size())});
        for (qint64 i = first; i < last; ++i)
            weights_.push_back(std::uint16_t(shareBefore((i + 1) * out, begin, end, kAcrossBits) - shareBefore(i * out, begin, end, kAcrossBits)));
    }
    across_.assign(size_t(out) * 4, 0);
    sums_.assign(size_t(out) * 4, 0);
    nextSums_.assign(size_t(out) * 4, 0);
}

void RowScaler::scaleRowAcross(const uchar* row)
{
    std::uint16_t* o = across_.data();
#if defined(__SSE2__)
    // The four channels of a pixel side by side in one register: the same
    // sums as below, at a quarter of the steps.
    const __m128i zero = _mm_setzero_si128();
    for (const Span& s : spans_) {
        __m128i c = zero;
        const std::uint16_t* w = weights_.data() + s.weightAt;
        const uchar* p = row + 4 * s.first;
        for (int k = 0; k < s.count; ++k, p += 4) {
            int pixel;
            std::memcpy(&pixel, p, 4);
            const __m128i channels = _mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero);
            c = _mm_add_epi16(c, _mm_mullo_epi16(channels, _mm_set1_epi16(short(w[k]))));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), c);
        o += 4;
    }
#else
    for (const Span& s : spans_) {
        std::uint16_t c[4] = {0, 0, 0, 0};
        const std::uint16_t* w = weights_.data() + s.weightAt;
        const uchar* p = row + 4 * s.first;
        for (int k = 0; k < s.count; ++k, p += 4)
            for (int ch = 0; ch < 4; ++ch)
                c[ch] = std::uint16_t(c[ch] + w[k] * p[ch]);
        for (int ch = 0; ch < 4; ++ch)
            o[ch] = c[ch];
        o += 4;
    }
#endif
}

void RowScaler::writeRow()
{
    uchar* out = target_.scanLine(nextOut_);
    const std::uint32_t* sums = sums_.data();
    const size_t n = sums_.size();
    constexpr int shift = 8 + kDownBits;
    for (size_t i = 0; i < n; ++i)
        out[i] = uchar((sums[i] + (1u << (shift - 1))) >> shift);
    ++nextOut_;
}

void RowScaler::addRow(const uchar* row)
{
    if (nextIn_ >= from_.height() || finished())
        return;
    scaleRowAcross(row);
    // Down the picture as across: in units of 1/out of a source row, target
    // row y covers [y * in, (y + 1) * in) and this row [r * out, (r + 1) * out).
    const qint64 in = from_.height(), out = target_.height(), r = nextIn_++;
    const qint64 rowBegin = r * out, rowEnd = (r + 1) * out;
    const size_t n = across_.size();
    const std::uint16_t* h = across_.data();
    // A source row reaches at most the target row being made and the next.
    for (int k = 0; k < 2; ++k) {
        const qint64 y = nextOut_ + k;
        if (y >= out || y * in >= rowEnd)
            break;
        const qint64 begin = y * in, end = (y + 1) * in;
        const auto w = std::uint16_t(shareBefore(rowEnd, begin, end, kDownBits) - shareBefore(rowBegin, begin, end, kDownBits));
        std::uint32_t* sums = k == 0 ? sums_.data() : nextSums_.data();
        for (size_t i = 0; i < n; ++i)
            sums[i] += std::uint32_t(w) * h[i];
    }
    if (rowEnd >= (nextOut_ + 1) * in) {
        writeRow();
        sums_.swap(nextSums_);
        std::fill(nextSums_.begin(), nextSums_.end(), 0u);
    }
}

} // namespace pictures

namespace pictures {

namespace {
// Rows in flight between the decoder and the scaling thread: enough that
// neither waits for the other's every row.
constexpr qint64 kRingRows = 16;
} // namespace

struct RowFeed::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uchar> ring;
    qsizetype rowBytes = 0;
    qint64 added = 0;  // rows handed over
    qint64 scaled = 0; // rows taken by the scaling thread
    bool closing = false;
    std::thread thread;
};

RowFeed::RowFeed(QSize from, QImage& target, bool onThread) : scaler_(from, target)
{
    const qsizetype rowBytes = qsizetype(from.width()) * 4;
    if (!onThread) {
        single_.resize(size_t(rowBytes));
        return;
    }
    shared_ = std::make_unique<Shared>();
    Shared& s = *shared_;
    s.rowBytes = rowBytes;
    s.ring.resize(size_t(rowBytes * kRingRows));
    try {
        s.thread = std::thread(&RowFeed::scaleRows, this);
    } catch (const std::system_error&) {
        // No thread to be had: each row is scaled as it comes.
        shared_.reset();
        single_.resize(size_t(rowBytes));
    }
}

void RowFeed::scaleRows()
{
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return s.closing || s.scaled < s.added; });
        if (s.closing)
            return; // rows not scaled yet are dropped: the picture failed
        const qint64 last = s.added;
        lock.unlock();
        // Rows up to `last` are filled, and the decoder does not touch them
        // until `scaled` passes them.
        for (qint64 r = s.scaled; r < last; ++r)
            scaler_.addRow(s.ring.data() + (r % kRingRows) * s.rowBytes);
        lock.lock();
        s.scaled = last;
        s.changed.notify_all();
    }
}

RowFeed::~RowFeed()
{
    if (!shared_)
        return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
    }
    shared_->changed.notify_all();
    shared_->thread.join();
}

uchar* RowFeed::row()
{
    if (!shared_)
        return single_.data();
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.added - s.scaled < kRingRows; });
    return s.ring.data() + (s.added % kRingRows) * s.rowBytes;
}

void RowFeed::add()
{
    if (!shared_) {
        scaler_.addRow(single_.data());
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        ++shared_->added;
    }
    shared_->changed.notify_all();
}

bool RowFeed::finish()
{
    if (shared_) {
        Shared& s = *shared_;
        std::unique_lock lock(s.mutex);
        s.changed.wait(lock, [&s] { return s.scaled == s.added; });
    }
    return scaler_.finished();
}

} // namespace pictures
