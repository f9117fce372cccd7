// The error log: entry ring of at most 4999 entries, 99,999 bytes of text,
// reading by index, printing and the dump format.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "csError.h"

namespace {

const char kBadEntry[] = "internal error: bad entry requested!";

class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        csError::reset();
        csError::dumpLevel = 0;
        csError::directOutput = false;
    }
    void TearDown() override { SetUp(); }

    static std::string dumped()
    {
        std::ostringstream out;
        csError::dump(out);
        return out.str();
    }
};

TEST_F(ErrorLog, DumpFormatPerLevel)
{
    logWarn("io", "%d files", 3);
    EXPECT_EQ(dumped(), "W 'io' 3 files\n");

    csError::reset();
    logDebug("a", "%s", "debug");
    logInfo("b", "%.1f", 2.5);
    logError("c", "code %d", -4);
    logFatal("d", "%s/%s", "x", "y");
    csError::log(csError::eWarning, "e", "plain");
    // Levels outside 0-4 are taken as the nearest one.
    csError::log(9, "f", "high");
    csError::log(-3, "g", "low");
    EXPECT_EQ(dumped(), "D 'a' debug\nI 'b' 2.5\nE 'c' code -4\nF 'd' x/y\nW 'e' plain\nF 'f' high\nD 'g' low\n");

    std::ostringstream one;
    csError::printEntry(one, 2);
    csError::printLastEntry(one);
    csError::printEntry(one, 7); // no such entry
    EXPECT_EQ(one.str(), "E 'c' code -4\nD 'g' low\n");
}

TEST_F(ErrorLog, DumpLevelFiltersPrintingOnly)
{
    logDebug("a", "0");
    logWarn("b", "2");
    logError("c", "3");
    logFatal("d", "4");
    csError::dumpLevel = csError::eError;
    EXPECT_EQ(dumped(), "E 'c' 3\nF 'd' 4\n");
    std::ostringstream out;
    csError::printEntry(out, 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(csError::level(0), csError::eDebug);
    EXPECT_STREQ(csError::shortText(1), "b");
    EXPECT_STREQ(csError::longText(0), "0");
}

TEST_F(ErrorLog, BadIndexesAndEmptyLog)
{
    std::ostringstream out;
    csError::printLastEntry(out);
    csError::dump(out);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(csError::lastEntry(), 0u);
    EXPECT_STREQ(csError::shortText(0), kBadEntry);

    logError("x", "y");
    EXPECT_EQ(csError::lastEntry(), 0u);
    EXPECT_EQ(csError::level(1), 0);
    EXPECT_STREQ(csError::shortText(1), kBadEntry);
    EXPECT_STREQ(csError::longText(1), kBadEntry);
    EXPECT_STREQ(csError::longText(0xFFFFFFFFu), kBadEntry);

    csError::emergencyDump();
    EXPECT_STREQ(csError::shortText(0), kBadEntry);
}

TEST_F(ErrorLog, RingHoldsAtMost4999Entries)
{
    for (unsigned i = 0; i < csError::kMaxEntries - 1; ++i)
        logInfo("n", "%u", i);
    EXPECT_EQ(csError::lastEntry(), 4998u);
    EXPECT_STREQ(csError::longText(4998), "4998");
    EXPECT_STREQ(csError::longText(0), "0");
    // The 5000th entry empties the log together with all others.
    logInfo("n", "last");
    EXPECT_EQ(csError::lastEntry(), 0u);
    EXPECT_STREQ(csError::shortText(0), kBadEntry);
    EXPECT_EQ(dumped(), "");
    logInfo("n", "again");
    EXPECT_STREQ(csError::longText(0), "again");
}

TEST_F(ErrorLog, TextBufferOf100kB)
{
    // 99 entries of 1003 bytes ("s", 1000 characters, two zero bytes) use
    // 99,297 bytes; the 100th does not fit and starts an empty log.
    const std::string kilo(1000, 'k');
    for (int i = 0; i < 99; ++i)
        logInfo("s", "%s", kilo.c_str());
    EXPECT_EQ(csError::lastEntry(), 98u);
    const std::string marked = std::string(999, 'm') + "!";
    logInfo("s", "%s", marked.c_str());
    EXPECT_EQ(csError::lastEntry(), 0u);
    EXPECT_EQ(std::string(csError::longText(0)), marked);
    logInfo("t", "next");
    EXPECT_EQ(csError::lastEntry(), 1u);
    // Entry 1 lies right behind entry 0 in the buffer.
    EXPECT_EQ(csError::shortText(1), csError::longText(0) + marked.size() + 1);

    // Exactly filling the usable 99,999 bytes still fits.
    csError::reset();
    const std::string fill(99999 - 2 - 1, 'f');
    logInfo("s", "%s", fill.c_str());
    EXPECT_EQ(std::string(csError::longText(0)).size(), fill.size());
    logInfo("u", "%s", "after");
    EXPECT_EQ(csError::lastEntry(), 0u);
    EXPECT_STREQ(csError::longText(0), "after");

    // A text longer than the whole buffer is cut, with its zero byte.
    csError::reset();
    const std::string huge(150000, 'h');
    logError("s", "%s", huge.c_str());
    EXPECT_EQ(csError::lastEntry(), 0u);
    EXPECT_EQ(std::string(csError::longText(0)).size(), 99999u - 2u - 1u);
    const std::string hugeShort(120000, 'x');
    logError(hugeShort.c_str(), "%s", "lost");
    EXPECT_EQ(std::string(csError::shortText(0)).size(), 99998u);
    EXPECT_STREQ(csError::longText(0), "");
    logError("ok", "fine");
    EXPECT_STREQ(csError::longText(csError::lastEntry()), "fine");
}

TEST_F(ErrorLog, DirectOutputEchoesToStandardError)
{
    csError::directOutput = true;
    ::testing::internal::CaptureStderr();
    logWarn("io", "%d files", 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "W: 'io'\n3 files\n");
    EXPECT_EQ(dumped(), "W 'io' 3 files\n");
}

} // namespace
