// The order in which a run presents the records: the table's, or a seeded shuffle.
#include "testrun/runorder.h"

#include <random>

#include <QSettings>

#include <algorithm>
#include <utility>

namespace runorder {

// `bound` must not be 0, as it divides. With bound 6 the surplus is 4: raw values 0 to 3 are drawn
// again, and the rest split evenly over 0..5. One call may thus take several values from the
// engine.
std::uint64_t draw(std::mt19937_64& engine, std::uint64_t bound)
{
    // 2^64 mod bound, computed in 64 bits: the raw values below it are the
    // surplus that would make small results more likely.
    const std::uint64_t surplus = (0 - bound) % bound;
    for (;;) {
        const std::uint64_t x = engine();
        if (x >= surplus)
            return x % bound;
    }
}

std::vector<int> permutation(int n, std::uint64_t seed)
{
    std::vector<int> order;
    if (n <= 0)
        return order;
    order.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        order.push_back(i);
    std::mt19937_64 engine(seed);
    // Swaps each place, from the last down, with one at or before it; the + 1 lets an element stay
    // where it is. The standard fixes mt19937_64's output but not std::shuffle's, so this loop and
    // draw() are what make a seed give the same order again.
    for (int i = n - 1; i > 0; --i) {
        const auto j = std::size_t(draw(engine, std::uint64_t(i) + 1));
        std::swap(order[std::size_t(i)], order[j]);
    }
    return order;
}

std::uint64_t freshSeed()
{
    std::random_device device;
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    // random_device yields 32 bits a call.
    return ((high << 32) ^ low) & kMaxSeed;
}

// Only ASCII digits pass, so a sign or an inner space is refused; a number too big for 64 bits
// fails through `ok`.
std::optional<std::uint64_t> parseSeed(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    if (!ok || value > kMaxSeed)
        return std::nullopt;
    return std::uint64_t(value);
}

// Empty only when the variable holds something parseSeed refuses, so the caller can tell a bad
// seed from none.
std::optional<std::uint64_t> runSeed()
{
    // `FLICKMARROW_ORDER_SEED=` is how a shell clears it: set but blank is unset.
    const QString text = qEnvironmentVariable(kSeedVariable);
    if (text.trimmed().isEmpty())
        return freshSeed();
    return parseSeed(text);
}

namespace {
const char* const kRandomOrderKey = "run/randomOrder";
}

bool storedRandomOrder()
{
    return QSettings(QStringLiteral("Flickmarrow"), QStringLiteral("Flickmarrow"))
        .value(QString::fromLatin1(kRandomOrderKey), false)
        .toBool();
}

bool storeRandomOrder(bool on)
{
    QSettings settings(QStringLiteral("Flickmarrow"), QStringLiteral("Flickmarrow"));
    settings.setValue(QString::fromLatin1(kRandomOrderKey), on);
    // setValue alone may only cache the value; status() can tell of a failed write only after
    // this.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

int gapMs(const RunProtocol& protocol, std::uint64_t seed, int position)
{
    const int low = std::min(protocol.gapMinMs, protocol.gapMaxMs);
    const int high = std::max(protocol.gapMinMs, protocol.gapMaxMs);
    if (protocol.gap == protocol::Gap::None || high <= 0)
        return 0;
    if (low == high)
        return low;
    // One engine per position, so a picture's gap does not depend on how
    // many came before it (Restart, a run from the middle of the list).
    std::seed_seq seq{std::uint32_t(seed), std::uint32_t(seed >> 32), std::uint32_t(position), 0x6a09e667u};
    std::mt19937_64 engine(seq);
    // Both ends can come up: limits 500 and 800 draw from 301 values, 0 to 300.
    return low + int(runorder::draw(engine, std::uint64_t(high - low) + 1));
}

} // namespace runorder

RunOrder RunOrder::tableOrder(int firstRow)
{
    RunOrder order;
    order.first_ = firstRow;
    return order;
}

RunOrder RunOrder::shuffled(int firstRow, int lastRow, std::uint64_t seed)
{
    RunOrder order;
    order.first_ = firstRow;
    order.seed_ = seed;
    const int n = std::max(0, lastRow - firstRow + 1);
    const std::vector<int> permutation = runorder::permutation(n, seed);
    order.positions_.assign(std::size_t(n), 0);
    // With rows 3 to 5 and permutation {2, 0, 1}, rows_ becomes {5, 3, 4} and positions_, indexed
    // by row - firstRow, {2, 3, 1}.
    for (std::size_t k = 0; k < permutation.size(); ++k) {
        order.rows_.push_back(firstRow + permutation[k]);
        order.positions_[std::size_t(permutation[k])] = int(k) + 1;
    }
    return order;
}

int RunOrder::firstRow() const
{
    if (!isRandom())
        return first_;
    return rows_.empty() ? -1 : rows_.front();
}

int RunOrder::position(int row) const
{
    if (!isRandom())
        return row >= first_ ? row - first_ + 1 : 0;
    const int at = row - first_;
    return at >= 0 && at < int(positions_.size()) ? positions_[std::size_t(at)] : 0;
}

// Positions count from 1, so a row's position is already the index of its successor in rows_. The
// last row gives -1 when shuffled; table order knows no end, so the caller must check.
int RunOrder::nextRow(int row) const
{
    if (!isRandom())
        return row + 1;
    const int at = position(row);
    return at > 0 && at < int(rows_.size()) ? rows_[std::size_t(at)] : -1;
}

// In table order this is the row itself, not its place in the run: starting at row 5, that row
// gives 5 where position() gives 1.
int RunOrder::mediaCount(int row) const
{
    return isRandom() ? position(row) : row;
}

void RunOrder::restart()
{
    // A shuffled order keeps first_, which position() subtracts to index positions_.
    if (!isRandom())
        first_ = 1;
}
