// Registers each test class so that the shared test main runs them all.
#pragma once
#include <QTest>

#include <functional>

// Every test binary holds several test classes; each registers itself with
// FLICKMARROW_TEST(Class) after its definition, and the shared main runs
// them all. The exit code is the number of classes with failures.
namespace testmain {
int add(const char* name, std::function<int(int, char**)> run);
}

#define FLICKMARROW_TEST(Class)                                                            \
    static const int Class##Registered = testmain::add(#Class, [](int argc, char** argv) { \
        Class test;                                                                        \
        return QTest::qExec(&test, argc, argv);                                            \
    });
