// Rules for list cells: what is a number, a valid path, a picture name in a new folder.
#pragma once
#include <QChar>
#include <QString>

// A record row is one whose first cell is a number in this sense: leading
// blanks, optional sign, digits with the locale's decimal separator, optional
// exponent, trailing blanks, and a value within the extended range.
bool IsNumber(const QString& text);
// Same rule with an explicit decimal separator.
bool IsNumber(const QString& text, QChar decimalSeparator);

// True when the folder part of the path (up to its last '/') exists as a
// directory; a bare file name has no folder and gives false.
bool IsValidPath(const QString& path);

// A picture name from a list kept in `fromFolder` as it must stand in a list
// kept in `toFolder` to name the same file: a relative name becomes relative
// to the new folder (absolute where no relative name can reach the file,
// as on another drive). Absolute and empty names stay as they are.
QString RebasedPictureName(const QString& name, const QString& fromFolder, const QString& toFolder);
