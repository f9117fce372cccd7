#include "GridTestSupport.h"

#include <QString>

#include "patchif.h"
#include "target.h"

namespace gridtest {

bool makeTarget(Target& target, int rows, int columns, const QStringList& codes)
{
    const int count = rows * columns;
    QString text = QStringLiteral("IS12642\nORIGINATOR \"tests\"\nDESCRIPTOR \"grid\"\n"
                                  "CREATED \"2026\"\nKEYWORD \"CONTROL\"\n"
                                  "NUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCONTROL\n"
                                  "END_DATA_FORMAT\nNUMBER_OF_SETS %1\nBEGIN_DATA\n")
                       .arg(count);
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1\t%2\n").arg(i + 1).arg(i < codes.size() ? codes.at(i) : QStringLiteral("N"));
    text += QStringLiteral("END_DATA\n");
    target.rows(rows);
    target.columns(columns);
    // No reference is loaded, so the chart model reports a count mismatch (9)
    // but keeps the patch list, which is all the grid needs.
    const int result = target.loadDefFromISO12642(text);
    return (result == 0 || result == 9) && target.patch(unsigned(count - 1)) != nullptr;
}

} // namespace gridtest
