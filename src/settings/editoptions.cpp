// The options dialog as seen from the main window, and the configuration file at start-up.
#include "app/mainform.h"

bool TMainForm::EditOptions() { return false; }
bool TMainForm::LoadConfiguration() { return true; }
