// Main of every test program. The tests run under a German locale: its decimal
// comma shows any number reading or writing that follows the C library's locale
// instead of the file formats' C numbers.
#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

constexpr const char* kTestLocale = "de_DE.UTF-8";

class MissingLocale : public testing::Environment
{
public:
    void SetUp() override
    {
        FAIL() << "the locale " << kTestLocale
               << " is not installed: ./test.sh generates it (or run locale-gen with it in /etc/locale.gen)";
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Set in the environment as well: Qt applications take the locale from it.
    ::setenv("LC_ALL", kTestLocale, 1);
    const bool installed = std::setlocale(LC_ALL, "") != nullptr;
    testing::InitGoogleTest(&argc, argv);
    if (!installed)
        testing::AddGlobalTestEnvironment(new MissingLocale);
    return RUN_ALL_TESTS();
}
