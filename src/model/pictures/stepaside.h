// Background decoding that pauses while a press brings the next picture on screen.
#pragma once

// While a press is turned into the next picture on screen, decoding for
// pictures wanted later steps aside: a decode on a background thread pauses
// at its next row until that picture is out, so that the press has the
// machine's cores (and caches) to itself. Nothing waits long on it: a pause
// ends when the picture is out, when anyone starts waiting for a decode (the
// press may need one), and in any case kLongestPauseMs after it began.
namespace pictures::stepaside {

constexpr int kLongestPauseMs = 20;
// After a picture was handed to the display server, the server still copies
// it to the screen: the pause lasts this much longer.
constexpr int kAfterPictureMs = 4;

// On the GUI thread: a press is being handled (begin gives its ticket), and
// its picture is out. An end for an earlier press than the last begun does
// nothing.
unsigned long long begin();
void end(unsigned long long ticket);
// Someone waits for a decode: nothing pauses until the next begin().
void release();
// A picture is about to be decoded on this thread: on any but a background
// thread (the press's own, when its picture was not ready), nothing pauses
// any more for this press, since it waits for a decode either way.
void decodingHere();

// Marks the thread it is made on as a background decoding thread while it
// lives; only such threads pause.
class BackgroundScope {
public:
    BackgroundScope();
    ~BackgroundScope();
    BackgroundScope(const BackgroundScope&) = delete;
    BackgroundScope& operator=(const BackgroundScope&) = delete;

private:
    bool previous_;
};

// Called by a decoder between rows: pauses while asked, on a background
// thread only. Says whether it paused, and how the pause ended.
enum class Pause { None,
                   Ended,
                   RanOut };
Pause atRow();
// How many decodes are paused right now.
int pausedNow();

} // namespace pictures::stepaside
