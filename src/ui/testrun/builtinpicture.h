// The presentation window's own picture: hills and a lake, drawn by the program.
#pragma once
#include <QImage>

// The presentation window's own picture, shown only when a window opens
// before any record's picture was loaded: a quiet 1024 x 768 landscape of
// hills and a lake under a pale sky, drawn by the program.
QImage builtInPicture();
