// The presenters a picture area can have, and the one chosen for it.
#pragma once
#include "presentation/presenter.h"

#include <memory>
#include <optional>

class QWidget;

namespace presentation {

// The best method this session's display system offers for `area`, chosen
// at run time: Wayland presentation time on a Wayland platform that offers
// it, X11 Present on an X server that has it, paint and flush otherwise.
// FLICKMARROW_ONSET=paint forces paint and flush (for tests and for
// comparing methods); FLICKMARROW_ONSET=present or =wayland asks for that
// method and falls back to paint when it is not available.
std::unique_ptr<Presenter> createPresenter(QWidget* area);

// Whether a compositor stands between the program and the screen (it may
// add a frame or more before a picture shows): on X11 a compositing manager
// owns the display's _NET_WM_CM_S<screen> selection; a Wayland session
// always has one. Empty where that cannot be told (no display).
std::optional<bool> compositorRunning();

// Whether a window manager may still change a window's geometry after it is
// shown (X11: one announces itself on the root window). Empty where that
// cannot be told (Wayland, whose compositor configures a window before it
// shows, and no display).
std::optional<bool> windowManagerRunning();

} // namespace presentation
