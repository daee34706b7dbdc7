// What counts as a response under a run's protocol, its name in the log, and whether it was correct.
#pragma once
#include "settings/runprotocol.h"

#include <QString>
#include <Qt>

#include <optional>

// The subject's responses by kind: a mouse button on the picture, a key,
// a touch on the picture. Each has the name the run log writes
// (response_key): "left", "right", "middle", "button4"…, a key's name as
// QKeySequence gives it portably ("F", "Space", "Left"), "touch".
namespace responses {

enum class Kind {
    Button,
    Key,
    Touch,
};

// "left", "right", "middle", and "button4", "button5"… for the others.
QString buttonName(Qt::MouseButton button);
// The name of a key pressed with `modifiers`; empty for a key that is no
// response: a modifier alone, Esc, or a key held with Ctrl, Alt or Meta (the
// run window's own keys and the desktop's are of that kind). Shift is part
// of what the subject typed and is left out of the name ("F").
QString keyName(int key, Qt::KeyboardModifiers modifiers);
// The name a touch on the picture is logged by.
QString touchName();

// Whether a response of `kind` named `name` counts under `protocol`: the
// left button under "left" or "buttons", other buttons under "buttons", a
// key under "keys" when the protocol lists it (case aside) or lists none,
// a touch under "touch". An empty name never counts.
bool counts(const RunProtocol& protocol, Kind kind, const QString& name);

// Whether the response `name` was the correct one for `label`: empty when
// the protocol names none for it. Key names compare case aside ("f" is F);
// the names of buttons and touch compare as written, so that the arrow key
// "Left" is never the left button.
std::optional<bool> correct(const RunProtocol& protocol, const QString& label, const QString& name);

} // namespace responses
