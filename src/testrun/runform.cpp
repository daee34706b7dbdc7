/*
 * Sets up the run dialog as a titled window under its parent.
 */
#include "testrun/runform.h"

TRunForm::TRunForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Run Test"));
}
