/*
 * Checks that each SysBeep call writes its argument as one line to standard error.
 */
#include "SysBeep.h"

#include <gtest/gtest.h>

TEST(SysBeep, WritesOneLineToStandardError)
{
    testing::internal::CaptureStderr();
    SysBeep(1);
    SysBeep(30);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "beep (1)\nbeep (30)\n");
}
