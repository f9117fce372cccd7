// Small patch sets for the device-tool tests and the reference files of the
// Debian packages they read.
#ifndef OSTREL_ENGINE_DEVICETOOLS_TESTS_DEVICETOOLSTESTUTIL_H
#define OSTREL_ENGINE_DEVICETOOLS_TESTS_DEVICETOOLSTESTUTIL_H

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgatsReader.h"
#include "CollectData.h"

// FOGRA39L and TR002 characterisation data of the icc-profiles-free package:
// CMYK percentages with XYZ and Lab.
static const char* const kFogra39File = "/usr/share/color/icc/FOGRA39L.ti3";
static const char* const kTR002File = "/usr/share/color/icc/TR002.ti3";

// One patch of a synthetic set: device values and Lab.
struct ToolPatch {
    float device[4];
    LABCol lab;
    const char* control;
};

// A Lab set of the given device space from the patches; XYZ follows Lab.
inline void MakeToolSet(CollectData* set, const std::vector<ToolPatch>& patches, uint32_t space,
                        int channels)
{
    ASSERT_EQ(set->mAllocate(int(patches.size())), 0);
    set->mDeviceSpace = space;
    set->mChannels = int16_t(channels);
    set->mColorSpace = kSpaceLab;
    set->mColorChannels = 3;
    for (size_t i = 0; i < patches.size(); ++i) {
        G_COLOR& e = set->mEntries[i];
        for (int c = 0; c < kMaxDeviceChannels; ++c)
            e.device[c] = c < 4 ? patches[i].device[c] : -1.0f;
        std::snprintf(e.name, sizeof(e.name), "P%zu", i + 1);
        if (patches[i].control)
            std::snprintf(e.control, sizeof(e.control), "%s", patches[i].control);
        e.sampleID = int32_t(i);
        ASSERT_EQ(set->mPut_LAB_Entry(int(i), patches[i].lab), 0);
    }
}

// A reference file of a Debian package; a missing one fails the test.
inline std::unique_ptr<CollectData> ReadPackageFile(const char* path)
{
    std::unique_ptr<CollectData> set(new CollectData);
    CollectData* p = set.get();
    const int err = CollectTheData(path, &p);
    EXPECT_EQ(err, 0) << path << " not readable: install icc-profiles-free (scripts/setup.sh)";
    if (err != 0)
        return nullptr;
    return set;
}

#endif // OSTREL_ENGINE_DEVICETOOLS_TESTS_DEVICETOOLSTESTUTIL_H
