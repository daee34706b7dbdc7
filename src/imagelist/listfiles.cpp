// Saving and opening lists.
#include "app/mainform.h"

bool TMainForm::SaveList(bool) { return false; }
bool TMainForm::OpenList() { return false; }
