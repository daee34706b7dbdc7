// The options dialog as seen from the main window, and the configuration file at start-up.
#include "app/mainform.h"
#include "app/windows.h"
#include "common/atomicfile.h"
#include "common/dialogs.h"
#include "common/textfile.h"
#include "common/workingdir.h"
#include "imagelist/stringgrid.h"
#include "settings/configfile.h"
#include "settings/csvcharacters.h"
#include "settings/optionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {
const char* const kApplied = "Changes applied.";
const char* const kEditError = "Error editing options!";
} // namespace

bool TMainForm::EditOptions()
{
    try {
        if (!OptionsForm)
            throw std::logic_error("no options dialog");
        TOptionsForm& form = *OptionsForm;
        form.showOptions(options);

        if (dialogs().exec(form) != QDialog::Accepted)
            return false;

        const QString delimiter = form.delimiterCombobox->currentText();
        const QString quoting = form.quotingCombobox->currentText();
        if (delimiter.isEmpty())
            throw std::invalid_argument("empty delimiter");
        // The dialog refuses such characters before it closes; a pair that
        // could never make a readable list is not stored either way. An
        // empty quoting box keeps the stored character, which the new
        // delimiter must not equal.
        const QString problem =
            csvcharacters::problem(delimiter, quoting.isEmpty() ? QString(options.Quoting) : quoting);
        if (!problem.isEmpty()) {
            setStatus(problem);
            return false;
        }
        options.Delimiter = delimiter.front();
        if (quoting.isEmpty())
            throw std::invalid_argument("empty quoting");
        options.Quoting = quoting.front();
        options.PlayMedia = form.mediaCheckBox->isChecked();
        options.MediaInterval = form.mediaInterval->value();
        options.MediaFile = form.mediaFile->text();
        options.UseBuffer = form.bufferCheckBox->isChecked();
        options.BufferSize = form.bufferSize->value();

        const QString path = configfile::locations(AppDir, ConfigFileName).write;
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!atomicfile::write(path, configfile::write(options)))
            throw std::runtime_error("configuration not written");
        workingdir::change(AppDir);
        // A list never saved has its relative names in the working folder.
        ImageList->recheckPictures();
        setStatus(QString::fromLatin1(kApplied));
        return true;
    } catch (...) {
        setStatus(QString::fromLatin1(kEditError));
        return false;
    }
}

bool TMainForm::LoadConfiguration()
{
    try {
        const QString path = configfile::locations(AppDir, ConfigFileName).read;
        if (!QFileInfo::exists(path))
            return true;
        // Fifteen short lines; a pipe or device of that name must not hold
        // up the start.
        constexpr qint64 kMaxConfigBytes = 1 << 20;
        const std::optional<QByteArray> bytes = textfile::readRegularFile(path, kMaxConfigBytes);
        if (!bytes)
            return false;
        const configfile::ReadResult read = configfile::read(*bytes, options);
        options = read.options;
        return read.ok();
    } catch (...) {
        return false;
    }
}
