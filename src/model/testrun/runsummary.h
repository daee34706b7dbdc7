// The status line's sentences after a run for pictures not shown and media not played.
#pragma once
#include <QString>
#include <QStringList>

namespace runsummary {

// The sentence the status line adds after a run for the records whose
// picture was never shown: "2 pictures not shown: records 3, 7." Records are
// named by their numbers as the Image column holds them, each once, in
// ascending order; a long list names the first ten and counts the rest.
// Empty when every picture was shown.
QString notShownText(const QStringList& records);

// The sentence for the records whose media file could not be played (their
// pictures were shown and timed): "Media file could not be played at
// record 20." Named as notShownText names them; empty for none.
QString mediaFailedText(const QStringList& records);

// The sentence for the records whose response window passed without a
// response: "2 records timed out: records 3, 7." Named as notShownText names
// them; empty for none.
QString timedOutText(const QStringList& records);

} // namespace runsummary
