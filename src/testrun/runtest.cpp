// Starting a test run and presenting the current record.
#include "app/mainform.h"

void TMainForm::RunTest() {}
bool TMainForm::ShowCurrentImage() { return false; }
void TMainForm::FillImageBuffer() {}
