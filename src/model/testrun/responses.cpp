// Responses by kind: which count under the protocol, their names, and whether they were correct.
#include "testrun/responses.h"

#include <QKeySequence>
#include <QRegularExpression>

#include <bit>

namespace responses {

namespace {
// The names of responses other than keys.
bool pointerName(const QString& name)
{
    // Static, so the pattern is compiled once, on the first call. It is case-sensitive and
    // anchored at both ends: "button4" matches, "Button4" and "button" do not.
    static const QRegularExpression otherButton(QStringLiteral("^button[0-9]+$"));
    return name == QLatin1String("left") || name == QLatin1String("right") || name == QLatin1String("middle")
           || name == touchName() || otherButton.match(name).hasMatch();
}

// Needed besides the modifier mask in keyName(): that mask leaves Shift out, so a press of Shift
// alone would otherwise pass as a response.
bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}
} // namespace

QString buttonName(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        break;
    }
    const auto bits = unsigned(button);
    // One button at a time: Qt::ExtraButton1 (1 << 3) is the fourth.
    if (bits == 0 || !std::has_single_bit(bits))
        return {};
    // Bits 0 to 2 are named in the switch, so numbering goes on from 4: ExtraButton1 has three
    // trailing zero bits, and 3 + 1 gives "button4".
    return QStringLiteral("button%1").arg(std::countr_zero(bits) + 1);
}

QString keyName(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Escape || isModifier(key))
        return {};
    // Shift is not in the mask, so Shift+F goes on and is named from `key` alone, as "F".
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    // PortableText is not translated, so a name stays the same whatever the language of the
    // desktop.
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

QString touchName()
{
    return QStringLiteral("touch");
}

bool counts(const RunProtocol& protocol, Kind kind, const QString& name)
{
    // buttonName() and keyName() return an empty name for input that is no response; it stops here
    // even when the protocol accepts every key.
    if (name.isEmpty())
        return false;
    switch (kind) {
    case Kind::Button:
        // Either flag is enough for the left button; the others need AnyButton.
        if (name == QLatin1String("left"))
            return protocol.responses & (protocol::LeftButton | protocol::AnyButton);
        return protocol.responses & protocol::AnyButton;
    case Kind::Key:
        return (protocol.responses & protocol::Keys)
               && (protocol.keys.isEmpty() || protocol.keys.contains(name, Qt::CaseInsensitive));
    case Kind::Touch:
        return protocol.responses & protocol::Touch;
    }
    return false;
}

std::optional<bool> correct(const RunProtocol& protocol, const QString& label, const QString& name)
{
    const QString wanted = protocol::correctFor(protocol, label);
    if (wanted.isEmpty())
        return std::nullopt;
    // Both sides are tested, since either may be the pointer: wanted "left" against the key
    // "Left", and wanted "Left" against the button "left", must both come out false.
    if (pointerName(wanted) || pointerName(name))
        return wanted == name;
    return wanted.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace responses
