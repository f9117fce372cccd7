// Test-wide set-up: debug messages of the parsers are dropped.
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
    }
};

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new CgatsEnvironment);

} // namespace

namespace {

// The tests run under a German locale, where the C library reads "0.5" as 0,
// which is what the locale-free readers must not do.
TEST(TestLocale, DecimalSeparatorOfTheRun)
{
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.0);
}

} // namespace
