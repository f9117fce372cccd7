#include "ox_ShownNumber.h"

#include <QLocale>

namespace {

// The text without its minus sign when every digit in it is a zero ("-0,00").
QString withoutNegativeZero(const QString& text, const QLocale& locale)
{
    const QChar minus = locale.negativeSign();
    if (!text.startsWith(minus))
        return text;
    const QChar zero = locale.zeroDigit();
    for (const QChar c : text)
        if (c.isDigit() && c != zero)
            return text;
    return text.mid(1);
}

} // namespace

QString ox_shownNumber(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return withoutNegativeZero(locale.toString(value, 'f', decimals), locale);
}

QString ox_shownSignificant(double value, int digits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return withoutNegativeZero(locale.toString(value, 'g', digits), locale);
}
