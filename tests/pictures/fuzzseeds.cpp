// Writes the EMF fuzz target's seeds that the test fixtures make: picture_fuzz_seeds CORPUS_FOLDER.
#include "metafilewriter.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdio>

// Builds two metafiles in memory, each with one value at INT_MIN, and writes them below the corpus
// folder given as the only argument. Missing folders are created and existing files of those names
// overwritten. The exit code is 2 for a wrong argument count, 1 at the first file that can't be
// written, else 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"fuzz_picture_emf/text_escapement_min.emf", fixtures::emfTurnedText(INT_MIN)},
        {"fuzz_picture_emf/pen_width_min.emf", fixtures::emfLineWithPen(INT_MIN)},
    };
    for (const auto& seed : seeds) {
        const QString path = corpus.filePath(QString::fromLatin1(seed.name));
        QFile file(path);
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
            || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
