#pragma once
#include <QList>
#include <QString>

namespace runsummary {

// The sentence the status line adds after a run for the records whose
// picture was never shown: "2 pictures not shown: records 3, 7." Each record
// is named once, in ascending order; a long list names the first ten and
// counts the rest. Empty when every picture was shown.
QString notShownText(const QList<int>& records);

} // namespace runsummary
