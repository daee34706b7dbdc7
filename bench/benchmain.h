// Shared main of the benchmarks: runs them inside an offscreen Qt application.
#pragma once
#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

// Runs the registered benchmarks inside a Qt application (offscreen unless a
// platform is chosen). `inside`, when given, runs the benchmarks itself, so
// it can set up and tear down around them.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& inside = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (inside)
        inside();
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
