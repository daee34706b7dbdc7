// Test media player that records each call and plays nothing; tests move it by hand.
#pragma once
#include "media/mediaplayer.h"

#include <QStringList>

#include <functional>

// A media player for tests: records each operation in `calls` and plays
// nothing; a test moves it on by hand (failOpen(), showFrame(), `pos`).
class FakeMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    using MediaPlayer::MediaPlayer;

    QString fileName() const override { return name; }
    void setFileName(const QString& n) override
    {
        calls << QStringLiteral("setFileName ") + n;
        name = n;
    }
    void open() override
    {
        calls << QStringLiteral("open ") + name;
        if (onOpen)
            onOpen();
        if (failInOpen)
            emit openFailed();
    }
    void setPosition(qint64 ms) override
    {
        calls << QStringLiteral("setPosition %1").arg(ms);
        pos = ms;
    }
    void play() override { calls << QStringLiteral("play"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void stop() override { calls << QStringLiteral("stop"); }
    qint64 position() const override { return pos; }

    void setDisplay(QWidget* panel) override { display = panel; }
    QRect displayRect() const override { return rect; }
    void setDisplayRect(const QRect& r) override
    {
        calls << QStringLiteral("setDisplayRect %1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        rect = r;
    }

    void failOpen() { emit openFailed(); }
    void showFrame() { emit frameShown(); }

    QStringList calls;
    QString name;
    qint64 pos = 0;
    QRect rect;
    QWidget* display = nullptr;
    // Reports the failure from inside open(), as a player that checks the
    // file at once would.
    bool failInOpen = false;
    std::function<void()> onOpen;
};
