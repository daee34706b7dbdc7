// Test fixture for runs: the windows with a fake clock, pictures and presses.
#include "runfixture.h"
#include "results/logreader.h"

#include "settings/optionsform.h"
#include "presentation/pictureview.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

// Runs the presentation window modally under a clock moved by hand. onRun() queues a script for
// the next dialog; its steps run inside that window's event loop, and press() stamps its events
// from the clock the window reads. The windows must exist before the clock is put in, and RunForm
// then owns it, so `clock` is only borrowed.
RunFixture::RunFixture()
{
    app.create();
    auto fake = std::make_unique<FakeClock>();
    clock = fake.get();
    // A single reading repeats, so time stands at 09:00 until a test sets others.
    clock->set({QTime(9, 0)});
    RunForm->setClock(std::move(fake));
    // Pictures come from their files unless a test turns the buffer on.
    OptionsForm->bufferCheckBox->setChecked(false);
}

QString RunFixture::picture(const QString& name, QColor color, QSize size) const
{
    const QString path = app.path(name);
    // QImage::save() creates no folders, so a name with a sub-folder needs it made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

void RunFixture::records(const QStringList& files) const
{
    QList<QPair<QString, QString>> rows;
    for (const QString& f : files)
        rows << qMakePair(QStringLiteral("label"), f);
    app.setRecords(rows);
}

void RunFixture::onRun(std::function<void(TRunForm&)> steps, std::function<void(TRunForm&)> beforeShow)
{
    // `steps` and `beforeShow` are copied because the script runs after onRun() has returned. The
    // cast is unchecked: the dialog that takes this script must be the TRunForm.
    app.dialogs.dialogScripts << [this, steps, beforeShow](QDialog& dialog) {
        auto& form = static_cast<TRunForm&>(dialog);
        ++runs;
        if (beforeShow)
            beforeShow(form);
        // The timer fires only once exec() below is processing events.
        QTimer::singleShot(0, &form, [this, &form, steps] {
            if (QTest::qWaitForWindowExposed(&form))
                steps(form);
            if (form.isVisible()) {
                leftOpen = true;
                form.close();
            }
        });
        return form.exec();
    };
}

void RunFixture::press() const
{
    pressOn(RunForm->Image1);
}

void RunFixture::pressOn(QWidget* widget, QEvent::Type type, Qt::MouseButton button) const
{
    const QPointF local = widget->rect().center();
    // Qt's buttons() gives the state after the event, so a release holds none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, held, Qt::NoModifier);
    // At 09:00 the stamp is 2147483648 + 32400000 = 2179883648, which fits 32 bits. Reading it
    // takes nothing from the clock's queue.
    event.setTimestamp(quint32(clock->monotonicMs()));
    QApplication::sendEvent(widget, &event);
}

void RunFixture::queuePress(quint64 timestamp, bool second) const
{
    PictureView* view = RunForm->Image1;
    const QPointF local = view->rect().center();
    const QPointF global = view->mapToGlobal(local);
    const auto post = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        // Allocated on the heap because postEvent() takes ownership of the event.
        auto* event = new QMouseEvent(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        event->setTimestamp(timestamp);
        QCoreApplication::postEvent(view, event);
    };
    post(second ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
}

QColor RunFixture::shownColor() const
{
    const QImage shot = RunForm->Image1->grab().toImage();
    return shot.pixelColor(shot.rect().center());
}

bool nearColor(QColor a, QColor b)
{
    // Per channel, 255 against 232 passes (23 apart) and 255 against 231 does not.
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
           && std::abs(a.blue() - b.blue()) < 24;
}

QList<LogRow> logRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    logreader::Reader reader(bytes);
    QList<LogRow> rows;
    while (reader.next()) {
        LogRow row;
        for (qsizetype i = 0; i < reader.columns().size(); ++i)
            row[reader.columns()[i]] = reader.cell(i);
        rows << row;
    }
    return rows;
}

QString onlyLog(const QString& folder)
{
    const QStringList logs = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files);
    // Two logs give the same empty path as none.
    return logs.size() == 1 ? QDir(folder).filePath(logs.first()) : QString();
}
