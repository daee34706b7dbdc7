/*
 * Sets up the options dialog as a titled window under its parent.
 */
#include "settings/optionsform.h"

TOptionsForm::TOptionsForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));
}
