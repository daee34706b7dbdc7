// Test run log with its results worked out by hand: times, means, SDs, shown records.
#pragma once
#include "results/mergelogs.h"
#include "testrun/runlog.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

// A run log with figures worked out by hand. Records 1 to 7 of a run that
// was restarted on record 4 and ended on record 7:
//   record 1  cat   250, then 300 after Restart   -> counts 300
//   record 2  dog   95 twice (an anticipation)    -> single response, no SD
//   record 3  cat   never shown                   -> not shown
//   record 4  cat   Restart, then 410
//   record 5  bird  1200 (label with a comma, quotes and a line break)
//   record 6  cat   250
//   record 7  cat   shown, left by End            -> shown, no response
// The columns stand in the program's order plus one this reader does not
// know; there is no `position` column, so the lines give the order.
//   cat: 300 410 250 -> n 3, mean 320, median 300, SD 81.854 (n - 1), 250..410
//   dog: 95          -> n 1, SD none, 1 under 100 ms
//   bird: 1200       -> n 1
//   all: 300 95 410 1200 250 -> n 5, mean 451, median 300, SD 433.768
// Shown: records 1, 2, 4, 5, 6, 7 (6); not shown: record 3 (1).
namespace knownlog {

inline QByteArray bytes()
{
    const QByteArray start = "2026-12-16T10:15:02.120+01:00,";
    return QByteArray("run_start,record,label,file,shown,response,reaction_text,reaction_ms,onset_ms,response_ms,"
                      "buffer_hit,host_note\r\n")
           + start + "1,cat,/p/1.jpg,yes,press,0.250,250,0,250,no,x\r\n"
           + start + "2,dog,/p/2.jpg,yes,press,0.95,95,300,395,no,x\r\n"
           + start + "3,cat,/p/3.jpg,no,none,,,,,no,x\r\n"
           + start + "4,cat,/p/4.jpg,yes,restart,,,500,900,no,x\r\n"
           + start + "1,cat,/p/1.jpg,yes,press,0.300,300,1000,1300,no,x\r\n"
           + start + "2,dog,/p/2.jpg,yes,press,0.95,95,1400,1495,no,x\r\n"
           + start + "3,cat,/p/3.jpg,no,none,,,,,no,x\r\n"
           + start + "4,cat,/p/4.jpg,yes,press,0.410,410,1600,2010,no,x\r\n"
           + start + "5,\"bird, \"\"tit\"\"\r\nblue\",/p/5.jpg,yes,press,1.200,1200,2100,3300,yes,x\r\n"
           + start + "6,cat,/p/6.jpg,yes,press,0.250,250,3400,3650,no,x\r\n"
           + start + "7,cat,/p/7.jpg,yes,end,1.234,1234,3700,4934,no,x\r\n";
}

inline const char* const kBird = "bird, \"tit\"\r\nblue";

// Three runs merged by Merge Results, each log named as the program names it:
//   run 1  demo   P07        lab-pc   cat 300, dog 95
//   run 2  study  P/1\2…     lab-pc   cat 410, dog 88, record 3 not shown
//   run 3  demo   (none)     lab-pc2  cat 250
inline const char* const kOddCode = "P/1\\2\u2026";

struct MergedRun {
    QString list;
    QString participant;
    QString host;
    QDateTime start;
    QList<QStringList> records; // record, label, shown, response, reaction_ms
};

inline QList<MergedRun> threeRuns()
{
    const QTimeZone zone(3600);
    return {{QStringLiteral("demo"), QStringLiteral("P07"), QStringLiteral("lab-pc"), QDateTime(QDate(2026, 12, 16), QTime(10, 15, 2, 120), zone), {{"1", "cat", "yes", "press", "300"}, {"2", "dog", "yes", "press", "95"}}},
            {QStringLiteral("study"), QString::fromUtf8(kOddCode), QStringLiteral("lab-pc"), QDateTime(QDate(2026, 12, 17), QTime(9, 0, 0, 5), zone), {{"1", "cat", "yes", "press", "410"}, {"2", "dog", "yes", "press", "88"}, {"3", "cat", "no", "none", ""}}},
            {QStringLiteral("demo"), QString(), QStringLiteral("lab-pc2"), QDateTime(QDate(2026, 12, 18), QTime(14, 30, 0, 0), zone), {{"1", "cat", "yes", "press", "250"}}}};
}

// The merged table of threeRuns().
inline QByteArray mergedThreeRuns()
{
    QList<mergelogs::Log> logs;
    for (const MergedRun& run : threeRuns()) {
        QByteArray bytes = "run_start,record,label,file,shown,response,reaction_ms,host,participant\r\n";
        const QString start = runlog::isoTime(run.start);
        for (const QStringList& r : run.records)
            bytes += runlog::row({start, r[0], r[1], QStringLiteral("/p/%1.jpg").arg(r[0]), r[2], r[3], r[4], run.host,
                                  run.participant});
        logs << mergelogs::Log{runlog::fileName(QStringLiteral("/lists/%1.csv").arg(run.list), run.start, 1, run.host,
                                                run.participant),
                               bytes};
    }
    return mergelogs::merge(logs).bytes;
}

} // namespace knownlog
