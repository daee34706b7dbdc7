// Tests of unreadable picture files and paths: a clear error and never a crash.
#include "pictures/picturedecoders.h"
#include "picturefixtures.h"
#include "support/testmain.h"

#include <QDir>
#include <QIODevice>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {
// A file of `size` bytes, `head` and then zeros, made as it is read; it
// counts the bytes it hands out.
class CountingFile : public QIODevice {
public:
    CountingFile(QByteArray head, qint64 size) : head_(std::move(head)), size_(size)
    {
        // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so handedOut
        // grows only by what a reader asked for. With buffering, a short read could be counted as
        // a whole block and the limit checked below would mean little.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // For a random-access device QIODevice keeps the position that readData starts from, and a
    // reader can seek and learn the size beforehand.
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    qint64 handedOut = 0;

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // The request is cut at the end of the file: with a size of 10, a position of 8 and a
        // request for 5, two bytes are given, and at the end itself none. Only the head is held in
        // memory, so a huge size costs nothing.
        const qint64 at = pos(), n = std::min(max, size_ - at);
        for (qint64 i = 0; i < n; ++i)
            data[i] = at + i < head_.size() ? head_[at + i] : '\0';
        // Bytes read again after a seek back count again, so a total equal to the size is what a
        // single pass from start to end gives.
        handedOut += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    qint64 size_;
};
} // namespace

// Every unreadable file is a clear error and no crash, through the same
// entry point the program uses.
class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a file name, whose extension decides how the contents are to be read, the
    // contents, and a piece of text that the error has to contain.
    void badFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray jpeg = fixtures::jpeg(fixtures::quadrants(64, 64));
        const QByteArray bmp = fixtures::bmp(fixtures::quadrants(64, 64));
        QByteArray noise(4096, '\0');
        // The fixed seed gives the same noise on every run, so a failure can be repeated.
        QRandomGenerator rng(6);
        for (char& c : noise)
            c = char(rng.bounded(256));
        const QList<QPair<QString, QString>> extensions{{"bmp", "a BMP"}, {"ico", "an ICO"}, {"wmf", "a WMF"}, {"emf", "an EMF"}, {"jpg", "a JPEG"}, {"jpeg", "a JPEG"}};
        // The second string carries its article, since the whole message is compared with it:
        // "wmf" gives "The file is not a WMF picture", "emf" gives "The file is not an EMF
        // picture".
        for (const auto& [ext, named] : extensions) {
            QTest::addRow("zero bytes .%s", qPrintable(ext)) << "a." + ext << QByteArray() << "empty";
            QTest::addRow("random bytes .%s", qPrintable(ext)) << "a." + ext << noise << "The file is not " + named + " picture";
        }
        QTest::newRow("jpeg named bmp") << "photo.bmp" << jpeg << "named as a BMP picture but holds a JPEG";
        QTest::newRow("bmp named jpg") << "photo.jpg" << bmp << "named as a JPEG picture but holds a BMP";
        QTest::newRow("jpeg named ico") << "photo.ico" << jpeg << "holds a JPEG";
        QTest::newRow("bmp named emf") << "photo.emf" << bmp << "named as an EMF picture but holds a BMP picture";
        // The contents are a good JPEG here and in the next row, so it is the extension alone that
        // causes the refusal.
        QTest::newRow("unknown extension") << "photo.png" << jpeg << "Unknown picture format \"png\"";
        QTest::newRow("no extension") << "photo" << jpeg << "Unknown picture format";
        QTest::newRow("truncated jpeg") << "a.jpg" << jpeg.left(jpeg.size() / 2) << "Premature end";
        // Cut well after the first piece the loader reads to tell the format.
        const QByteArray large = fixtures::jpeg(fixtures::noisy(900, 700));
        // The cut at three quarters then falls beyond 192 KiB, so the start of the file looks
        // whole and the damage shows only while decoding.
        Q_ASSERT(large.size() > 256 * 1024);
        QTest::newRow("large jpeg cut late") << "a.jpg" << large.left(large.size() * 3 / 4) << "Premature end";
        QTest::newRow("truncated bmp") << "a.bmp" << bmp.left(bmp.size() / 2) << "truncated";
        // 65500 is the longest side libjpeg itself accepts, so its own limit does not stop this
        // frame of about 4.3 billion pixels.
        QTest::newRow("jpeg bomb") << "a.jpg" << fixtures::withJpegSize(jpeg, 65500, 65500) << "too large";
        QByteArray bmpBomb = bmp;
        // Width and height are little-endian numbers at offsets 18 and 22. Their low bytes become
        // 0x50 and 0xC3, which is 0xC350 or 50000, and the upper bytes stay zero from the original
        // 64. The pixel data is still that of 64 by 64, so the size has to be refused before the
        // missing rows are noticed.
        bmpBomb[18] = bmpBomb[22] = char(0x50); // 50000-odd pixels square
        bmpBomb[19] = bmpBomb[23] = char(0xC3);
        QTest::newRow("bmp bomb") << "a.bmp" << bmpBomb << "too large";
    }
    void badFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(fixtures::writeFile(path, content));
        // A failed load must give both an error and a null image, so that a partly decoded picture
        // is not shown.
        const LoadedPicture p = loadPicture(path, QSize(800, 600));
        QVERIFY(!p.ok());
        QVERIFY(p.image.isNull());
        QVERIFY2(p.error.contains(message), qPrintable(p.error));
    }

    // A large file whose first bytes are not its format's is refused from
    // them, with the message a whole read gives, before the rest is read.
    void refusedFromFirstBytes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        using pictures::Format;
        // One byte below the limit, so the size is no ground for refusal and the error has to come
        // from the contents.
        const qint64 large = pictures::kMaxFileBytes - 1;
        const QByteArray text = QByteArray("not a picture\n").repeated(100);
        const QByteArray bmp = fixtures::bmp(fixtures::quadrants(64, 64));
        const QByteArray jpeg = fixtures::jpeg(fixtures::quadrants(64, 64));
        QTest::newRow("text named jpg") << int(Format::Jpeg) << text << large << "The file is not a JPEG picture";
        // With an empty head the device yields nothing but zeros.
        QTest::newRow("zeros named jpg") << int(Format::Jpeg) << QByteArray() << large << "The file is not a JPEG picture";
        QTest::newRow("bmp named jpg") << int(Format::Jpeg) << bmp << large << "The file is named as a JPEG picture but holds a BMP picture";
        QTest::newRow("text named bmp") << int(Format::Bmp) << text << large << "The file is not a BMP picture";
        QTest::newRow("jpeg named emf") << int(Format::Emf) << jpeg << large << "The file is named as an EMF picture but holds a JPEG picture";
        QTest::newRow("text named wmf") << int(Format::Wmf) << text << large << "The file is not a WMF picture";
        QTest::newRow("zeros named ico") << int(Format::Ico) << QByteArray() << large << "The file is not an ICO picture";
        // What the count is worth: a picture of the format is read to its end.
        QTest::newRow("bmp named bmp") << int(Format::Bmp) << bmp << qint64(bmp.size()) << QString();
    }
    void refusedFromFirstBytes()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        CountingFile file(head, size);
        // The format is passed in directly, so no file name takes part. The message is compared
        // whole here, unlike in badFiles, where a part is enough.
        const LoadedPicture p = pictures::loadFromDevice(file, pictures::Format(format), QSize(800, 600));
        QCOMPARE(p.error, message);
        if (message.isEmpty()) {
            QVERIFY(p.ok());
            QCOMPARE(file.handedOut, size);
        } else {
            // The files are nearly kMaxFileBytes long, so a count within 64 KiB shows that the
            // refusal came from the start and not after a full read.
            QVERIFY2(file.handedOut <= 64 * 1024, qPrintable(QString::number(file.handedOut)));
        }
    }

    void badPaths()
    {
        QTemporaryDir dir;
        // The directory has a picture's extension, so it is not turned away as an unknown format
        // and the load has to notice what it is.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.jpg")));
        const LoadedPicture folder = loadPicture(dir.filePath(QStringLiteral("folder.jpg")), QSize(800, 600));
        QVERIFY(!folder.ok());
        QVERIFY2(folder.error.contains(QStringLiteral("folder")), qPrintable(folder.error));
        const LoadedPicture missing = loadPicture(dir.filePath(QStringLiteral("missing.bmp")), QSize(800, 600));
        QVERIFY(!missing.ok());
        QVERIFY2(missing.error.contains(QStringLiteral("does not exist")), qPrintable(missing.error));
    }
};

FLICKMARROW_TEST(TestBadInput)
#include "test_badinput.moc"
