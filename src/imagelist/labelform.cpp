/*
 * Sets up the label dialog, which so far has only its title.
 */
#include "imagelist/labelform.h"

TLabelForm::TLabelForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Label"));
}
