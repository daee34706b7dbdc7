// The printed list.
#include "app/mainform.h"

void TMainForm::Print1Click() {}
