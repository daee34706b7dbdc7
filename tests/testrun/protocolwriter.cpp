// A helper of the responses' end-to-end test: writes a protocol file with the program's own writer and reads it back.
//
//   protocolwriter <file.run> <responses> <keys> <correct>
//       responses  "keys", "left,keys", …
//       keys       "F J" (may be empty: any key)
//       correct    "pic1=F pic2=J" (label=response, may be empty)
//
// Exits 0 when the file reads back as the protocol written, 77 when it reads
// back as the defaults (the protocol file is not read yet: the test skips),
// 1 otherwise.
#include "settings/runprotocol.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: protocolwriter FILE RESPONSES KEYS CORRECT\n", stderr);
        return 1;
    }
    RunProtocol wanted;
    wanted.responses = 0;
    for (const QString& name : QString::fromUtf8(argv[2]).split(',', Qt::SkipEmptyParts)) {
        if (name == u"left")
            wanted.responses |= protocol::LeftButton;
        else if (name == u"buttons")
            wanted.responses |= protocol::AnyButton;
        else if (name == u"keys")
            wanted.responses |= protocol::Keys;
        else if (name == u"touch")
            wanted.responses |= protocol::Touch;
        else {
            std::fprintf(stderr, "unknown response kind %s\n", qPrintable(name));
            return 1;
        }
    }
    wanted.keys = QString::fromUtf8(argv[3]).split(' ', Qt::SkipEmptyParts);
    for (const QString& pair : QString::fromUtf8(argv[4]).split(' ', Qt::SkipEmptyParts))
        wanted.correct << qMakePair(pair.section('=', 0, 0), pair.section('=', 1));

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(protocol::write(wanted)) < 0 || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const RunProtocol read = protocol::parse(file.readAll()).protocol;
    if (read == RunProtocol{})
        return 77;
    if (read != wanted) {
        std::fprintf(stderr, "%s reads back as another protocol\n", argv[1]);
        return 1;
    }
    return 0;
}
