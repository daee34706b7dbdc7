// The order in which a run presents the records: the table's, or a seeded shuffle.
#pragma once
#include <QString>

#include "settings/runprotocol.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

// The order in which a run presents its records: the table's order, or a
// fresh random permutation of the records from the selected one to the end
// of the list. The permutation is drawn from a seed, written into the run
// log, by a rule that gives the same order for the same seed in every build
// on every machine, so that a run's order can be reproduced.
namespace runorder {

// A whole number drawn uniformly from [0, bound) (bound > 0) from the
// engine's raw output: values below 2^64 mod bound are drawn again, the rest
// taken modulo bound. Unlike std::uniform_int_distribution, whose draws are
// left to each standard library, this is the same everywhere.
std::uint64_t draw(std::mt19937_64& engine, std::uint64_t bound);

// The numbers 0 .. n-1 in the order the seed gives (Fisher-Yates, from the
// last place down, each place swapped with one drawn from those before it
// and itself).
std::vector<int> permutation(int n, std::uint64_t seed);

// The largest seed: 2^53 - 1. Every seed up to it reads back exactly in
// the tools that hold numbers as doubles (R, spreadsheets, and pandas once
// a column has gaps), so a logged seed always reproduces its order.
inline constexpr std::uint64_t kMaxSeed = (std::uint64_t(1) << 53) - 1;

// A seed nobody chose: 53 bits from std::random_device.
std::uint64_t freshSeed();

// The variable that fixes the seed of every random order, to reproduce a run.
inline constexpr const char* kSeedVariable = "FLICKMARROW_ORDER_SEED";

// The seed as the variable's text gives it: a decimal whole number from 0 to
// kMaxSeed, spaces around it allowed. Empty when the text is no such number.
std::optional<std::uint64_t> parseSeed(const QString& text);

// The seed for a run: the variable's, when set; otherwise (unset, empty or
// blank) fresh. Empty when the variable is set to something that is no seed.
std::optional<std::uint64_t> runSeed();

// "Random Order", kept per user (not in the configuration file).
bool storedRandomOrder();
bool storeRandomOrder(bool on);

// The gap before the picture at `position` (1, 2, ...) of a run with
// `seed`: fixed when the protocol's least and most are equal, otherwise
// drawn uniformly from [least, most] by a rule that gives the same gap for
// the same seed and position in every build, so that a logged seed gives
// the same gaps again.
int gapMs(const RunProtocol& protocol, std::uint64_t seed, int position);

} // namespace runorder

// Which row of the list a run presents at each position. Rows are the list's
// grid rows (records from row 1).
class RunOrder {
public:
    // The table's order from `firstRow` on, as long as rows are records;
    // Restart begins again at row 1.
    static RunOrder tableOrder(int firstRow);
    // The rows `firstRow` .. `lastRow` (records all) in the order `seed`
    // gives; Restart begins again at the first position.
    static RunOrder shuffled(int firstRow, int lastRow, std::uint64_t seed);

    RunOrder() = default;

    bool isRandom() const { return seed_.has_value(); }
    std::optional<std::uint64_t> seed() const { return seed_; }

    // The row presented first.
    int firstRow() const;
    // The row presented after `row`: in table order the next row (whether it
    // is a record, the caller finds out); in a random order the next in the
    // permutation, or -1 after the last.
    int nextRow(int row) const;
    // The position (1, 2, ...) at which `row` is presented; 0 for a row the
    // order does not hold.
    int position(int row) const;
    // What the media interval counts at `row`: the row itself in table
    // order (media plays at every n-th record of the list), the position in
    // a random order (at every n-th picture presented).
    int mediaCount(int row) const;
    // Restart: table order begins again at row 1.
    void restart();

private:
    int first_ = 1;
    // Random order: the rows at positions 1, 2, ... and the position of
    // each row from first_ on.
    std::vector<int> rows_;
    std::vector<int> positions_;
    std::optional<std::uint64_t> seed_;
};
