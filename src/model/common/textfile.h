// The program's text files: read as UTF-8 or Windows-1252, and split into lines.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class QFile;

// Text files of the program (list files, the configuration file): written as
// UTF-8, read as UTF-8 when they are valid UTF-8 and as Windows-1252 when
// not, since files from the Windows world come in that code page.
namespace textfile {

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<QByteArray> readBytes(const QString& path);

// The text of a file's bytes. A leading UTF-8 byte-order mark, as
// spreadsheets write it, is skipped.
QString decode(const QByteArray& bytes);

// The lines of a text: each ends at LF, with or without a CR before it,
// neither belonging to the line. A last line without a line end counts; a
// text ending in a line end has no empty line after it.
QList<QStringView> lines(QStringView text);

// The same as lines(decode(bytes)), one line at a time, without holding the
// whole text: for long lists. The view is valid during the call only.
void forEachLine(const QByteArray& bytes, const std::function<void(QStringView)>& each);

// As forEachLine, with the line end that followed each line exactly as the
// file holds it: "\r\n", "\n", or empty for a last line without one.
void forEachLineWithEnd(const QByteArray& bytes, const std::function<void(QStringView, QStringView)>& each);

// The whole content of a regular file of at most maxBytes bytes; nothing for
// anything else (a folder, a pipe, a device) or when it cannot be read. A
// pipe or device is never opened in a way that could wait for a writer.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

// The regular file at `path` opened for reading, to be read in pieces;
// nothing for anything else or when it cannot be opened, as above.
std::unique_ptr<QFile> openRegularFile(const QString& path);

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

// Windows-1252: Latin-1 with printable characters in 0x80-0x9F. The five
// bytes the code page leaves undefined map to the control character of the
// same code, as Windows does.
QString fromWindows1252(QByteArrayView bytes);

// The text without its leading and trailing characters of code 32 or less
// (blanks and control characters).
QStringView trimLowCodes(QStringView text);

} // namespace textfile
