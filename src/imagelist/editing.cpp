// Adding and removing images, labels, selection and clipboard.
#include "app/mainform.h"

void TMainForm::AddImages() {}
void TMainForm::RemoveImages() {}
void TMainForm::EditLabel(int) {}
void TMainForm::SelectAllRecords() {}
void TMainForm::CopyRecords() {}
