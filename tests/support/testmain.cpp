#include "support/testmain.h"

#include <QStringList>

// Built twice: with QApplication for the window tests, and with
// FLICKMARROW_TESTMAIN_GUI for the model's, which link no Qt Widgets.
#ifdef FLICKMARROW_TESTMAIN_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

#include <utility>
#include <vector>

namespace testmain {
namespace {
std::vector<std::pair<const char*, std::function<int(int, char**)>>>& registry()
{
    static std::vector<std::pair<const char*, std::function<int(int, char**)>>> tests;
    return tests;
}
} // namespace

int add(const char* name, std::function<int(int, char**)> run)
{
    registry().emplace_back(name, std::move(run));
    return int(registry().size());
}
} // namespace testmain

int main(int argc, char** argv)
{
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Flickmarrow"));
    // FLICKMARROW_TEST_CLASSES=A,B runs only those classes (a binary's
    // tests that need a real display server, run again on one).
    const QStringList only = qEnvironmentVariable("FLICKMARROW_TEST_CLASSES").split(u',', Qt::SkipEmptyParts);
    int failed = 0;
    for (auto& [name, run] : testmain::registry())
        if (only.isEmpty() || only.contains(QLatin1String(name)))
            failed += run(argc, argv) != 0 ? 1 : 0;
    return failed;
}
