// Test helper: keeps the user's own settings in a scratch folder while it lives.
#pragma once
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// The user's own settings (results folder, run order, participant code)
// kept in a scratch folder while it lives.
class ScopedUserSettings {
public:
    ScopedUserSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path()); }
    ~ScopedUserSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    ScopedUserSettings(const ScopedUserSettings&) = delete;
    ScopedUserSettings& operator=(const ScopedUserSettings&) = delete;
    QString file() const { return dir_.filePath(QStringLiteral("Flickmarrow/Flickmarrow.conf")); }

private:
    QTemporaryDir dir_;
};
