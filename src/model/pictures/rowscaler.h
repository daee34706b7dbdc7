// Scaling a picture down by area averaging as its rows are decoded, on a thread if asked.
#pragma once
#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace pictures {

// Scales a picture down by area averaging one source row at a time, so the
// decoder's full-size rows are never held together: each row is added as it
// is decoded, and each finished row of the result goes straight into the
// target picture. Every target pixel is the mean of the source area it
// covers, partial pixels weighted by how much of them it covers.
class RowScaler {
public:
    // `target` is the picture to fill (32 bits a pixel, already of the
    // scaled size); `from` the size of the rows that will be added. Neither
    // side of `target` may be larger than `from`'s.
    RowScaler(QSize from, QImage& target);

    // Adds the next source row of `from.width()` 32-bit pixels.
    void addRow(const uchar* row);
    // Every source row added and every target row written.
    bool finished() const { return nextOut_ == target_.height(); }

private:
    void scaleRowAcross(const uchar* row);
    void writeRow();

    QImage& target_;
    QSize from_;
    int nextIn_ = 0;
    int nextOut_ = 0;
    // For each target column: its first source column and how many follow,
    // with their weights (in 1/256, summing to 256) from `weightAt`.
    struct Span {
        int first;
        int count;
        int weightAt;
    };
    std::vector<Span> spans_;
    std::vector<std::uint16_t> weights_;
    // One source row scaled across, four channels a column in 8.8 fixed
    // point; the weighted sums of the target row being made and of the one
    // after it (weights in 1/2^12 of a row).
    std::vector<std::uint16_t> across_;
    std::vector<std::uint32_t> sums_, nextSums_;
};

} // namespace pictures

namespace pictures {

// Rows on their way into a RowScaler. Given a thread, the scaling runs on
// it while the caller makes the next rows (handed over through a small ring
// of rows), so a large picture's decode takes the decoder's time alone, not
// the decoder's and the scaler's; otherwise each row is scaled when added.
class RowFeed {
public:
    RowFeed(QSize from, QImage& target, bool onThread);
    // Stops the scaling thread, whether or not every row came.
    ~RowFeed();
    RowFeed(const RowFeed&) = delete;
    RowFeed& operator=(const RowFeed&) = delete;

    // Where the next row goes (`from.width()` 32-bit pixels); waits while
    // the ring is full.
    uchar* row();
    // The row from row() is filled.
    void add();
    // Waits until every row added is scaled; whether the target is complete.
    bool finish();

private:
    // The scaling thread's work.
    void scaleRows();

    struct Shared;
    RowScaler scaler_;
    std::vector<uchar> single_;
    std::unique_ptr<Shared> shared_;
};

} // namespace pictures
