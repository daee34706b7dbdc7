// The protocol's values as text, shared by the protocol file and the Run Settings dialog, and the user's last settings.
#pragma once
#include "settings/runprotocol.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The value texts of the protocol file's keys, read and written here so
// that the file and the Run Settings dialog take the same texts. A reader
// answers nothing for a text it cannot take and then says why in `why`
// (when given), e.g. `"Foo" is not a key`.
//
// Labels in `correct` and `marker_codes` cannot hold ';' or '=' nor begin or
// end with a blank: the file has no way to write those.
namespace protocol {

// The longest duration the file takes, in ms (ten minutes).
constexpr int kMaxMs = 600000;

// A whole number of ms from 0 to kMaxMs.
std::optional<int> readMs(QStringView text);

// A key's name as the log writes it: a single letter upper-case, any other
// key as QKeySequence's portable text ("Space", "Return", "F1"); empty when
// the text names no single key without modifiers.
QString keyName(QStringView text);

// Blank-separated key names; an empty text is an empty list (any key).
std::optional<QStringList> readKeys(QStringView text, QString* why = nullptr);
QString keysText(const QStringList& keys);

// A correct response: "left", "right", "middle" (the mouse's buttons, as the
// log writes them, in lower case), "touch", or a key's name.
QString responseName(QStringView text);

// `label=response` pairs separated by ';' ("cat=F;dog=J"); blanks around
// each part are dropped, and so are empty pairs.
std::optional<QList<QPair<QString, QString>>> readCorrect(QStringView text, QString* why = nullptr);
QString correctText(const QList<QPair<QString, QString>>& correct, QStringView separator = u";");

// `label=code` pairs separated by ';', codes from 1 to 255.
std::optional<QList<QPair<QString, int>>> readMarkerCodes(QStringView text, QString* why = nullptr);
QString markerCodesText(const QList<QPair<QString, int>>& codes, QStringView separator = u";");

// The instructions on one line: a line break as `\n`, a backslash as `\\`.
QString instructionsText(const QString& instructions);
QString readInstructions(QStringView text);

// The user's last settings, kept per user as the protocol file's text
// (QSettings "run/protocol"): the settings of a list without a protocol
// file. Defaults when none are kept.
RunProtocol storedLast();
// False when they could not be stored.
bool storeLast(const RunProtocol& protocol);

// The run settings of a list just opened: its protocol file's when there is
// one, else the user's last settings; and what the status line adds after
// the list's own message (empty when all was well), e.g.
// `Run settings in demo.run: unknown key "foo". The rest is used.`
struct ListSettings {
    RunProtocol protocol;
    QString note;
};
ListSettings readForList(const QString& listFileName);

// Writes the protocol file beside a list just saved, whole or not at all;
// what the status line adds when it could not be written (empty when it was).
QString writeForList(const QString& listFileName, const RunProtocol& protocol);

} // namespace protocol
