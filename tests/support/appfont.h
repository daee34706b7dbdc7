// Test helper: sets the application's font size and restores it afterwards.
#pragma once
#include <QApplication>
#include <QFont>

// The application's font at `pointSize` points for as long as this lives
// (0 keeps the desktop's font); the old font comes back even when a check
// fails half-way.
class ScopedAppFont {
public:
    explicit ScopedAppFont(int pointSize)
        : old_(QApplication::font())
    {
        if (pointSize > 0) {
            QFont font = old_;
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
    }
    ~ScopedAppFont() { QApplication::setFont(old_); }
    ScopedAppFont(const ScopedAppFont&) = delete;
    ScopedAppFont& operator=(const ScopedAppFont&) = delete;

private:
    QFont old_;
};
