// Reading a run log's comma-separated records into a table of named columns.
#include "results/logreader.h"

#include "common/textfile.h"

namespace logreader {
namespace {

// LF, CR LF, or a CR that ends the file.
bool lineEndAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    return c == QLatin1Char('\n')
           || (c == QLatin1Char('\r') && (i + 1 == text.size() || text.at(i + 1) == QLatin1Char('\n')));
}

} // namespace

Parsed parse(const QByteArray& bytes)
{
    Parsed parsed;
    const QString text = textfile::decode(bytes);
    const qsizetype size = text.size();
    qsizetype i = 0;
    int line = 1;
    bool first = true;
    while (i < size) {
        const int startLine = line;
        QStringList cells;
        QString cell;
        bool quoted = false; // the cell so far was quoted
        bool endOfRecord = false;
        while (!endOfRecord) {
            if (i >= size) {
                cells << cell;
                break;
            }
            const QChar c = text.at(i);
            if (c == QLatin1Char('"') && cell.isEmpty() && !quoted) {
                // A quoted cell: runs to the mark that is not doubled.
                quoted = true;
                const int openedOn = line;
                ++i;
                for (;;) {
                    if (i >= size) {
                        parsed.error = QStringLiteral("a quoted cell that begins on line %1 is never closed").arg(openedOn);
                        return parsed;
                    }
                    const QChar q = text.at(i++);
                    if (q == QLatin1Char('"')) {
                        if (i < size && text.at(i) == QLatin1Char('"')) {
                            cell += q;
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (q == QLatin1Char('\n'))
                        ++line;
                    cell += q;
                }
                // Only a comma or the line's end may follow the closing mark.
                if (i < size && text.at(i) != QLatin1Char(',') && !lineEndAt(text, i)) {
                    parsed.error = QStringLiteral("line %1 has text after a quoted cell").arg(line);
                    return parsed;
                }
                continue;
            }
            if (c == QLatin1Char(',')) {
                cells << cell;
                cell.clear();
                quoted = false;
                ++i;
            } else if (lineEndAt(text, i)) {
                cells << cell;
                i += c == QLatin1Char('\r') && i + 1 < size ? 2 : 1;
                ++line;
                endOfRecord = true;
            } else if (quoted) {
                parsed.error = QStringLiteral("line %1 has text after a quoted cell").arg(line);
                return parsed;
            } else {
                cell += c;
                ++i;
            }
        }
        if (cells.size() == 1 && cells.first().isEmpty() && !quoted)
            continue; // an empty line
        if (first) {
            parsed.table.columns = cells;
            first = false;
            continue;
        }
        if (cells.size() != parsed.table.columns.size()) {
            parsed.error = QStringLiteral("line %1 has %2 cells, not %3")
                               .arg(startLine)
                               .arg(cells.size())
                               .arg(parsed.table.columns.size());
            return parsed;
        }
        parsed.table.rows << cells;
        parsed.table.lines << startLine;
    }
    if (first)
        parsed.error = QStringLiteral("the file is empty");
    return parsed;
}

} // namespace logreader
