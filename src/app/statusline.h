// The main window's status line: one message, shortened in its middle to fit.
#pragma once
#include <QLabel>
#include <QString>

#include <functional>

// The main window's status line: one message, shown whole when it fits and
// otherwise shortened in its middle, so that its start (what happened) and its
// end (the file's name and the closing "!" or ".") stay readable.
namespace statusline {

// `text` made to fit `width` as measured by `measure`: when it is too wide,
// the path in it (from the first word that begins with "/" or "~" to the end
// of the last word holding a "/"; else its longest word) loses characters
// from its middle, replaced by "…", the end of the path kept a little longer
// than its start. Punctuation closing the message stays. Should even that not
// fit, the whole text is shortened in its middle the same way.
QString elide(const QString& text, int width, const std::function<int(const QString&)>& measure);

} // namespace statusline

// The label that shows it: the whole message in its tooltip whenever the line
// shows less, shortened again as the window's width changes.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(const QString& text, QWidget* parent = nullptr);

    void setMessage(const QString& text);
    QString message() const { return message_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString message_;
};
