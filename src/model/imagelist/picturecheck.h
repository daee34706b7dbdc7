// Which records name a picture file that does not exist, checked only for rows on screen.
#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <unordered_map>

class ListDocument;

// Tells which records name a picture file that does not exist, resolved as a
// test run resolves it: relative names against the folder a run makes
// current. Rows are checked only when the table asks about them (the rows on
// screen), and the answers are kept until the list changes or recheck() is
// called, so a list of any length costs a few file look-ups per screenful.
class PictureCheck : public QObject {
    Q_OBJECT
public:
    explicit PictureCheck(ListDocument& model);

    // The folder relative picture names resolve against; asked at each check.
    // Without one, the working directory.
    void setBaseFolder(std::function<QString()> folder) { baseFolder_ = std::move(folder); }

    // True when grid row `row` is a record whose picture file is not found.
    bool missing(int row) const;

    // Forgets every answer; the rows on screen are checked again as they are
    // drawn.
    void recheck();

    // How many rows have an answer kept: the rows looked at since the last
    // change.
    std::size_t checkedRows() const { return answers_.size(); }

signals:
    void changed();

private:
    ListDocument& model_;
    std::function<QString()> baseFolder_;
    mutable QString folder_; // the base folder of the answers kept
    mutable std::unordered_map<int, bool> answers_;
};
