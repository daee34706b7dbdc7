// A test run apart from its window: the list it walks, its timing and
// order, the media decision, the image buffer and what is decoded ahead.
#pragma once
#include "settings/runsettings.h"
#include "testrun/imagebuffer.h"
#include "testrun/runahead.h"
#include "testrun/runtiming.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

class ListDocument;
class RunClock;

// What the session asks of the run's window.
class RunView {
public:
    virtual ~RunView() = default;
    // The picture area shows `picture` (it is not presented yet).
    virtual void showPicture(const QImage& picture) = 0;
    // The size a picture is loaded at.
    virtual QSize displaySize() const = 0;
    // The media decision for the record at `count`: plays the media file
    // when it is due; false while a video covers the picture. Throws when
    // the player refuses the file at once.
    virtual bool playMedia(int count, const RunSettings& settings) = 0;
    // The picture and the menu items a video disables.
    virtual void setControlsEnabled(bool enabled) = 0;
    // Puts the current picture on screen; its onset starts the clock.
    virtual void present() = 0;
    // The run's window closes (after the last record).
    virtual void close() = 0;
};

// The run walks the records of a list document from its current record,
// in the run's order; the current record is the document's, so the table
// shows the run's position as its selection. Each record is shown from the
// image buffer (buffer on) or from what was decoded ahead (buffer off), and
// presented through the view; its time goes into the document.
class RunSession : public QObject {
    Q_OBJECT
public:
    RunSession(ListDocument& document, std::unique_ptr<RunClock> clock);
    ~RunSession() override;

    void setView(RunView* view) { view_ = view; }
    // Where the run reads its buffer and media settings, each time it
    // needs one.
    void setSettingsSource(RunSettingsSource source) { settings_ = std::move(source); }
    RunSettings settings() const { return settings_ ? settings_() : RunSettings{}; }

    ListDocument& document() const { return document_; }
    RunTiming& timing() const { return *timing_; }
    RunAhead& ahead() const { return *ahead_; }
    ImageBuffer& buffer() const { return *buffer_; }

    // Shows and presents the current record (ShowCurrentImage): from the
    // buffer, or decoded ahead, or read now; with its media. False when its
    // picture could not be shown ("Image not found!", "Error opening
    // image!").
    bool showCurrentImage();
    // The image buffer's part of it (FillImageBuffer): the current record's
    // picture from the buffer, loading a new batch on a miss; true when the
    // picture is in the picture area.
    bool fillImageBuffer();
    // The rest of the batch, as it is decoded, and at least its next
    // `needed` pictures (all when negative).
    void fillRestOfImageBuffer(qsizetype needed = -1);
    // The subject responded: the next record in the run's order becomes
    // current and is shown; after the last the view closes.
    void nextImage();
    // Back to the run's first record without a time for the current one.
    void restartTest();
    // The run's window has closed: nothing more is decoded for the run, and
    // what was staged is let go.
    void endRun();
    // The window goes: work decoded ahead for it is waited for and ended.
    void releaseAhead();

signals:
    void statusMessage(const QString& text);
    // The buffer display's text for the batch in the buffer.
    void bufferListed(const QString& text);

private:
    // The document's cells as the timing reads and writes them.
    class Cells : public runtiming::RecordTable {
    public:
        explicit Cells(ListDocument& document) : document_(document) {}
        QString cell(int col, int row) const override;
        void setTime(int row, const QString& text) override;

    private:
        ListDocument& document_;
    };
    void decodeAhead(int row);
    void status(const char* text);

    ListDocument& document_;
    Cells cells_;
    RunView* view_ = nullptr;
    RunSettingsSource settings_;
    std::unique_ptr<RunTiming> timing_;
    std::unique_ptr<ImageBuffer> buffer_;
    // Last, so that it goes first: it waits for work that refers to the
    // buffer and the window.
    std::unique_ptr<RunAhead> ahead_;
};
