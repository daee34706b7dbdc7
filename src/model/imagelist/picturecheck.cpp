// Telling which records name a missing picture file, checked as rows come on screen.
#include "imagelist/picturecheck.h"

#include "imagelist/listrules.h"
#include "imagelist/listdocument.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {
constexpr qsizetype kLongestPath = 4096;
}

PictureCheck::PictureCheck(ListDocument& model)
    : QObject(&model), model_(model)
{
    // Rows that move or change are answered afresh.
    const auto forget = [this] { answers_.clear(); };
    connect(&model, &QAbstractItemModel::modelReset, this, forget);
    connect(&model, &QAbstractItemModel::rowsInserted, this, forget);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, forget);
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // A reaction time written by a run changes nothing here.
                if (from.column() > 2)
                    return;
                for (int r = from.row(); r <= to.row(); ++r)
                    answers_.erase(r + 1);
            });
    // Files may have come or gone while the user was in another program.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            recheck();
    });
}

bool PictureCheck::missing(int row) const
{
    if (row < 1 || row >= model_.gridRowCount() - 1)
        return false;
    if (answers_.empty())
        folder_ = baseFolder_ ? baseFolder_() : QDir::currentPath();
    if (const auto found = answers_.find(row); found != answers_.end())
        return found->second;
    const QString& name = model_.cell(2, row);
    bool isMissing = false;
    // Only records are run; an empty name has nothing to mark.
    // A name longer than any path cannot be a file, and is not copied about.
    if (IsNumber(model_.cell(0, row)) && !name.isEmpty())
        isMissing = name.size() > kLongestPath || !QFileInfo(QDir(folder_).filePath(name)).isFile();
    answers_.emplace(row, isMissing);
    return isMissing;
}

void PictureCheck::recheck()
{
    answers_.clear();
    emit changed();
}
