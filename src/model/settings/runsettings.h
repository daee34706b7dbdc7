// What a run reads of the options at the moment it needs them.
#pragma once
#include <QString>

#include "settings/runprotocol.h"

#include <functional>

// The buffer and media settings as the options dialog's boxes hold them
// (the dialog is the run's source, not the stored options), read by the run
// each time it needs one: a run presents with whatever the boxes say then.
struct RunSettings {
    bool useBuffer = false;
    int bufferSize = 0;
    bool playMedia = false;
    int mediaInterval = 0;
    QString mediaFile;
    // How the trials go (the list's protocol file, or the last settings).
    RunProtocol protocol;
};

// Reads the settings now.
using RunSettingsSource = std::function<RunSettings()>;
