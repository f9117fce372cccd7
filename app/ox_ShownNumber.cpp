#include "ox_ShownNumber.h"

#include <algorithm>
#include <limits>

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

// Beyond this many decimals a value is shown with all its digits.
const int kMaxShownDecimals = 6;

// The value read back from its shown text.
double readBack(const QString& text)
{
    bool ok = false;
    const double value = ox_typedNumber(text, &ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

// The fewest decimals, at least one, whose shown text gives the value back; 0 when none does.
int exactDecimals(double value)
{
    for (int decimals = 1; decimals <= kMaxShownDecimals; ++decimals)
        if (readBack(ox_shownNumber(value, decimals)) == value)
            return decimals;
    return 0;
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

QString ox_shownThreshold(double value)
{
    const int decimals = exactDecimals(value);
    if (decimals > 0)
        return ox_shownNumber(value, decimals);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QString ox_shownAbove(double value, double threshold)
{
    int decimals = std::max(1, exactDecimals(threshold));
    QString text = ox_shownNumber(value, decimals);
    while (!(readBack(text) > threshold) && decimals < kMaxShownDecimals)
        text = ox_shownNumber(value, ++decimals);
    return text;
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
