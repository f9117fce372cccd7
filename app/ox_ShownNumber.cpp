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

double ox_typedNumber(const QString& text, bool* ok)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool read = false;
    double value = locale.toDouble(text, &read);
    if (!read) {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        value = c.toDouble(text, &read);
    }
    if (ok)
        *ok = read;
    return read ? value : 0.0;
}
