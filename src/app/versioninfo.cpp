// The version block built into the program, and reading its strings by key.
#include "app/versioninfo.h"

#include "app/version.h"

const VersionBlock& programVersionBlock()
{
    // The lambda fills the block during the first call only. Later calls return the same object,
    // so the pointer a reader holds stays good between calls.
    static const VersionBlock block = [] {
        VersionBlock b;
        // getString turns this pair into the key of the table below, so the two have to be changed
        // together.
        b.translations = {{0x0409, 0x04E4}};
        const QString version = QStringLiteral(FLICKMARROW_VERSION_TEXT);
        b.stringTables[QStringLiteral("040904E4")] = {
            {QStringLiteral("CompanyName"), QString()},
            {QStringLiteral("FileDescription"), QStringLiteral("Flickmarrow - check reaction time")},
            {QStringLiteral("FileVersion"), version},
            {QStringLiteral("InternalName"), QStringLiteral("Flickmarrow")},
            {QStringLiteral("LegalCopyright"), QStringLiteral("The Flickmarrow developers")},
            {QStringLiteral("LegalTrademarks"), QStringLiteral("Flickmarrow")},
            {QStringLiteral("OriginalFilename"), QStringLiteral("flickmarrow")},
            {QStringLiteral("ProductName"), QStringLiteral("Flickmarrow - Image Reaction Time Check")},
            {QStringLiteral("ProductVersion"), version},
            {QStringLiteral("Comments"), QStringLiteral("flickmarrow@users.invalid")},
        };
        return b;
    }();
    return block;
}

void VersionReader::setFileName(const QString& fileName)
{
    fileName_ = fileName;
}

QString VersionReader::getString(const QString& key) const
{
    if (!block_ || block_->translations.isEmpty())
        return {};
    const auto& [language, codePage] = block_->translations.first();
    // Each number becomes four hex digits, padded with zeros: 0x0409 and 0x04E4 give "040904e4".
    // arg writes hex letters small and the map compares keys by case, so without toUpper the table
    // would not be found.
    const QString tableKey = QStringLiteral("%1%2").arg(language, 4, 16, QLatin1Char('0')).arg(codePage, 4, 16, QLatin1Char('0')).toUpper();
    const auto table = block_->stringTables.constFind(tableKey);
    if (table == block_->stringTables.constEnd())
        return {};
    // Keys match by exact case, and value() gives an empty string for an absent one.
    return table->value(key);
}
