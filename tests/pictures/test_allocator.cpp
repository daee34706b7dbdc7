// Tests of the allocator: picture-sized blocks mapped apart and returned when freed.
#include "common/allocator.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
void* volatile kept = nullptr; // keeps the compiler from leaving a block out
constexpr char kAlone[] = "FLICKMARROW_ALLOCATOR_ALONE";
}

class TestAllocator : public QObject {
    Q_OBJECT
private slots:
    // A picture-sized block gets a mapping of its own, and goes back to the
    // system when freed, even after a larger block was freed (which, left
    // to itself, the C library takes as a reason to keep later pictures in
    // its heaps).
    void pictureBlocksAreMappedApart()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the GNU C library's own allocator is not in use");
#else
        // A sanitizer's allocator answers with zeros.
        if (mallinfo2().arena == 0)
            QSKIP("the GNU C library's own allocator is not in use");
        // The program sets the allocator up as it starts, before its heaps
        // hold anything; the other tests of this binary leave free blocks
        // there that a later block could be cut from. So the check runs in
        // a process of its own.
        if (!qEnvironmentVariableIsSet(kAlone)) {
            QProcess alone;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kAlone), QStringLiteral("1"));
            env.insert(QStringLiteral("FLICKMARROW_TEST_CLASSES"), QStringLiteral("TestAllocator"));
            alone.setProcessEnvironment(env);
            alone.setProcessChannelMode(QProcess::ForwardedChannels);
            alone.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(alone.waitForFinished(60000));
            QCOMPARE(alone.exitStatus(), QProcess::NormalExit);
            QCOMPARE(alone.exitCode(), 0);
            return;
        }
        allocator::keepPicturesApart();
        void* large = std::malloc(16u << 20);
        QVERIFY(large);
        std::memset(large, 1, 4096);
        kept = large;
        std::free(kept);
        const size_t before = mallinfo2().hblks;
        void* picture = std::malloc(6u << 20);
        QVERIFY(picture);
        kept = picture;
        const size_t during = mallinfo2().hblks;
        std::free(kept);
        kept = nullptr;
        QCOMPARE(during, before + 1);
        QCOMPARE(mallinfo2().hblks, before);
#endif
    }
};

FLICKMARROW_TEST(TestAllocator)
#include "test_allocator.moc"
