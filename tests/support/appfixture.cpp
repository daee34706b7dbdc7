// Test fixture: the program's windows in a scratch folder, with scripted dialogs.
#include "support/appfixture.h"

#include "testrun/runform.h"
#include "testrun/runlog.h"

#include <QFile>

AppFixture::AppFixture()
    : oldCwd_(QDir::currentPath())
{
}

AppFixture::~AppFixture()
{
    destroyWindows();
    QDir::setCurrent(oldCwd_);
}

void AppFixture::create()
{
    createWindows(dialogs, appDir());
    // The run log writes into the scratch folder, never into the user's own,
    // and only for tests that attach it (attachRunLog()): the others see the
    // status line of the run alone.
    ResultsLog->setFolder(path(QStringLiteral("results")));
    // As on a computer without a name: logs named as the tests expect.
    ResultsLog->setHost(QString());
    RunForm->setRunListener(nullptr);
    // Runs in table order with no code asked, whatever the user chose.
    MainForm->RandomOrder1->setChecked(false);
    MainForm->AskParticipant1->setChecked(false);
    // Trials as they always were, whatever run settings the user kept last.
    MainForm->runProtocol = RunProtocol{};
}

void AppFixture::attachRunLog() const
{
    RunForm->setRunListener(ResultsLog);
}

void AppFixture::writeFile(const QString& name, const QByteArray& bytes) const
{
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

void AppFixture::setRecords(const QList<QPair<QString, QString>>& records) const
{
    std::vector<GridRow> rows;
    rows.push_back(grid().row(0));
    int n = 0;
    for (const auto& [label, file] : records)
        rows.push_back({QString::number(++n), label, file, QString()});
    rows.push_back({});
    grid().setAllRows(std::move(rows));
}
