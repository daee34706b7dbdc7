// The Run Settings dialog as seen from the main window.
#include "app/mainform.h"
#include "common/dialogs.h"
#include "settings/protocolfile.h"
#include "settings/runsettingsform.h"

namespace {
const char* const kApplied = "Run settings applied.";
const char* const kNotStored = "Run settings applied; they could not be kept for the next start!";
} // namespace

bool TMainForm::EditRunSettings()
{
    TRunSettingsForm form(this);
    form.showProtocol(runProtocol);
    if (dialogs().exec(form) != QDialog::Accepted)
        return false;
    // OK refuses what cannot be taken; a dialog closed some other way
    // changes nothing then.
    QString why;
    const std::optional<RunProtocol> edited = form.editedProtocol(&why);
    if (!edited) {
        setStatus(why);
        return false;
    }
    runProtocol = *edited;
    setStatus(QString::fromLatin1(protocol::storeLast(runProtocol) ? kApplied : kNotStored));
    return true;
}
