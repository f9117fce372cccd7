#ifndef OX_SHOWNNUMBER_H
#define OX_SHOWNNUMBER_H

#include <QString>

// A number as the user reads it, with that many decimals, in the notation of
// the chosen language (the default locale: "5,6" in German); a value that
// rounds to zero is shown without a minus sign. Not for numbers written to
// files, which stay in C notation.
QString ox_shownNumber(double value, int decimals);

// A number as the user reads it with at most that many significant digits
// ("24,5", "50"), in the notation of the chosen language.
QString ox_shownSignificant(double value, int digits);

// A value the user set (a threshold), as he set it: with the fewest decimals,
// at least one, that give the value back ("0,05", "5,0"), else with as many
// digits as it needs.
QString ox_shownThreshold(double value);

// A value said to lie above a threshold: with the decimals the threshold is
// shown with, or more until the shown value is above the threshold
// (0.0512 above 0.05 is "0.051", not "0.05" nor "0.1").
QString ox_shownAbove(double value, double threshold);

// A number the user typed, in the notation of the chosen language or in C
// notation ("2,5" or "2.5" in German); group separators are refused, so
// "2,5" in English is no number rather than 25.
double ox_typedNumber(const QString& text, bool* ok);

#endif // OX_SHOWNNUMBER_H
