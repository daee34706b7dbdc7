// Test helper: finds a Python with pandas to read back the files the program writes.
#pragma once
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Debian's Python, which has Debian's pandas (python3-pandas), before any
// other on the path; empty when none of them has pandas.
inline QString pythonWithPandas()
{
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")})
        if (QFileInfo(candidate).isExecutable() && QProcess::execute(candidate, {"-c", "import pandas"}) == 0)
            return candidate;
    return {};
}
