// Test-wide set-up: debug messages of the parsers are dropped, and the locale
// named by OSTREL_TEST_LOCALE (for example de_DE.UTF-8) is made current so the
// suite can be run once with a decimal comma.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

void dropDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

class CgatsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qInstallMessageHandler(dropDebug);
        const char* locale = std::getenv("OSTREL_TEST_LOCALE");
        if (locale && *locale) {
            ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << "locale " << locale << " is not installed";
        }
    }
};

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CgatsEnvironment);

} // namespace

namespace {

// Under a German locale the C library reads "0.5" as 0, which is what the
// locale-free readers must not do.
TEST(TestLocale, DecimalSeparatorOfTheRun)
{
    const char* locale = std::getenv("OSTREL_TEST_LOCALE");
    if (!locale || std::string(locale).rfind("de_", 0) != 0)
        GTEST_SKIP() << "run without OSTREL_TEST_LOCALE=de_DE.UTF-8";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.0);
}

} // namespace
