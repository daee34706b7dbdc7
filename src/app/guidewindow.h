// The user's guide built into the program, for when no PDF viewer can show it.
#pragma once
#include <QString>

class QWidget;

// The user's guide built into the program, for when no PDF viewer can show
// usersGuide.pdf: a read-only window with the guide's headings, tables and
// pictures. Shows (or raises) the window beside `parent`; false when the
// guide's text cannot be read.
bool ShowBuiltInGuide(QWidget* parent, const QString& source = QStringLiteral(":/guide/usersGuide.md"));
