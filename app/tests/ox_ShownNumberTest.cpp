// Numbers as the user reads them: a threshold as it was set, and a value said
// to lie above it with the decimals that show it above.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include "ox_ShownNumber.h"

namespace {

// Checks the text shown for a threshold and for a value above it, with English and German number
// formats. A guard object sets the process-wide default locale for one scope and restores it at
// the end, so each table row runs twice in turn.
class DefaultLocale
{
public:
    explicit DefaultLocale(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    ~DefaultLocale() { QLocale::setDefault(m_before); }

private:
    // Built before the constructor body runs, so it still captures the default locale that was in
    // force before the change.
    QLocale m_before;
};

TEST(ShownNumber, ThresholdAsSetAndValueAboveIt)
{
    // At two decimals 0.0512 would read 0.05, the same as its threshold, so a third is added:
    // 0.051. A threshold of 1.125 needs three decimals, and 1.25 follows it as 1.250.
    const struct {
        const char* name;
        double value;
        double threshold;
        const char* shownThreshold; // English
        const char* shownValue;
    } cases[] = {
        { "two decimals set", 0.08, 0.05, "0.05", "0.08" },
        { "rounds onto the threshold", 0.0512, 0.05, "0.05", "0.051" },
        { "rounds up past it", 0.058, 0.05, "0.05", "0.06" },
        { "one decimal set", 6.23, 5.0, "5.0", "6.2" },
        { "one decimal, close above", 5.04, 5.0, "5.0", "5.04" },
        { "three decimals set", 1.25, 1.125, "1.125", "1.250" },
        { "far below one", 0.00002, 0.00001, "0.00001", "0.00002" },
        { "more digits than any decimals", 0.2, 0.123456789, "0.123456789", "0.2" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const DefaultLocale english(QLocale::English);
            EXPECT_EQ(ox_shownThreshold(c.threshold), QLatin1String(c.shownThreshold));
            EXPECT_EQ(ox_shownAbove(c.value, c.threshold), QLatin1String(c.shownValue));
        }
        {
            const DefaultLocale german(QLocale::German);
            // The German text differs from the English one only in the decimal comma.
            EXPECT_EQ(ox_shownThreshold(c.threshold), QString::fromLatin1(c.shownThreshold).replace('.', ','));
            EXPECT_EQ(ox_shownAbove(c.value, c.threshold), QString::fromLatin1(c.shownValue).replace('.', ','));
        }
    }
}

} // namespace
