// How quickly media starts at a record: from the media decision to the first
// picture of a video on the panel, and to a sound's playing state, for the
// first file the process opens and for files opened again.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/dialogs.h"
#include "media/mediaplayer.h"
#include "media/qtmediaplayer.h"
#include "media/runmedia.h"
#include "media/testmedia.h"
#include "settings/optionsform.h"
#include "testrun/runform.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {
QTemporaryDir* folder = nullptr;

void choose(const QString& file)
{
    OptionsForm->mediaCheckBox->setChecked(true);
    OptionsForm->mediaInterval->setValue(1);
    OptionsForm->mediaFile->setText(folder->filePath(file));
}

// Runs the media decision for row 1 and waits until `arm` ends the loop;
// seconds taken, or a negative number when that did not come within 10 s.
double timeUntil(void (*arm)(QEventLoop&))
{
    QEventLoop loop;
    arm(loop);
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
    QElapsedTimer clock;
    clock.start();
    RunForm->media().playAt(1, OptionsForm->runSettings());
    const int result = loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return result == 0 ? seconds : -1;
}

void firstFrame(QEventLoop& loop)
{
    QObject::connect(RunForm->MediaPlayer1, &MediaPlayer::frameShown, &loop, [&loop] { loop.exit(0); });
}

void soundPlaying(QEventLoop& loop)
{
    // The pipeline is playing and has its data: on a machine with a sound
    // device the sound is audible. The Qt player is made by the first open,
    // inside the measured call, so this looks every millisecond.
    auto* poll = new QTimer(&loop);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, &loop, [&loop] {
        const auto* player = static_cast<QtMediaPlayer*>(RunForm->MediaPlayer1)->backend();
        if (player && player->playbackState() == QMediaPlayer::PlayingState
            && player->mediaStatus() == QMediaPlayer::BufferedMedia)
            loop.exit(0);
    });
    poll->start();
}

void finish()
{
    // Click the video away, as the subject does, or let the sound be cut off
    // by the next open.
    RunForm->StopMedia();
}

void measure(benchmark::State& state, const char* file, void (*ready)(QEventLoop&))
{
    choose(QString::fromLatin1(file));
    for (auto _ : state) {
        const double seconds = timeUntil(ready);
        finish();
        if (seconds < 0) {
            // Say where the player stood, to tell a slow machine from a stuck pipeline.
            const auto* player = static_cast<QtMediaPlayer*>(RunForm->MediaPlayer1)->backend();
            const QString where = QStringLiteral("media did not start: state %1, status %2, error \"%3\"")
                                      .arg(int(player->playbackState()))
                                      .arg(int(player->mediaStatus()))
                                      .arg(player->errorString());
            static std::string message;
            message = where.toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void videoFirstFrame(benchmark::State& state) { measure(state, "clip.webm", firstFrame); }
void soundPlayingState(benchmark::State& state) { measure(state, "tone.wav", soundPlaying); }
} // namespace

// The first of each runs once, as the first file of its kind in the process;
// the repeated ones open the same file again and again.
BENCHMARK(videoFirstFrame)->Name("video/first")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(videoFirstFrame)->Name("video/repeated")->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(soundPlayingState)->Name("sound/first")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(soundPlayingState)->Name("sound/repeated")->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    selectMediaBackend();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    for (const QString& error : {testmedia::writeWebm(dir.filePath("clip.webm"), 50),
                                 testmedia::writeWav(dir.filePath("tone.wav"), 2000)}) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    QtDialogs dialogs;
    createWindows(dialogs, dir.path() + QLatin1Char('/'));
    RunForm->show();
    QElapsedTimer waited;
    waited.start();
    while (!(RunForm->windowHandle() && RunForm->windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunForm->hide();
    destroyWindows();
    return 0;
}
