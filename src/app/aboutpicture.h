// The About box's picture, drawn by the program.
#pragma once
#include <QImage>

// The About box's picture: a blue-toned eye, 340 x 340, drawn by the program.
QImage aboutPicture();
