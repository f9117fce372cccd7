/*
 * Runs AlignLabels over short lists of patch names and checks which rows of the set survive. Fill
 * stores each row's original position in sampleID, so the rows left after trimming can be compared
 * with the expected positions. The reference must keep its length, and the caller's pointer must
 * still name the same set.
 */
#include "AlignLabels.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"

namespace {

void Fill(CollectData* set, const std::vector<std::string>& names)
{
    set->mAllocate(int(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        // Clearing the entry supplies the terminator, because strncpy adds none when a name fills
        // all kPatchNameSize - 1 characters.
        std::memset(&set->mEntries[i], 0, sizeof(G_COLOR));
        std::strncpy(set->mEntries[i].name, names[i].c_str(), kPatchNameSize - 1);
        set->mEntries[i].sampleID = int(i);
    }
}

TEST(AlignLabels, TrimsTheSetToTheReference)
{
    struct Case {
        const char* name;
        std::vector<std::string> set;
        std::vector<std::string> reference;
        int result;
        std::vector<int> kept; // original indices left in the set
    };
    const Case cases[] = {
        {"extra in between and after", {"A1", "A2", "X9", "A3", "A4"}, {"A1", "A2", "A3"}, 0, {0, 1, 3}},
        {"other row removed", {"A1", "B1", "A2"}, {"A1", "A2"}, 0, {0, 2}},
        {"wrong order fails", {"A2", "A1"}, {"A1", "A2"}, -32767, {}},
        {"leading zeros and blanks", {"A01", "A 2"}, {"A1", "A2"}, 0, {0, 1}},
        {"equal sets unchanged", {"A1", "B2", "C3"}, {"A1", "B2", "C3"}, 0, {0, 1, 2}},
        {"case matters", {"a1", "A1"}, {"A1"}, 0, {1}},
        {"trailing text ignored", {"B12x"}, {"B12"}, 0, {0}},
        {"shorter set fails", {"A1"}, {"A1", "A2"}, -32767, {}},
        {"names without numbers", {"white", "wx", "black"}, {"white", "black"}, 0, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData set, reference;
        Fill(&set, c.set);
        Fill(&reference, c.reference);
        CollectData* s = &set;
        CollectData* r = &reference;
        EXPECT_EQ(AlignLabels(&s, &r), c.result);
        EXPECT_EQ(s, &set);
        // Failing cases list no kept rows, so a failure must leave the set with a count of 0. The
        // assertion also guards the indexing below.
        ASSERT_EQ(set.mCount, int(c.kept.size()));
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(set.mEntries[i].sampleID, c.kept[i]);
        EXPECT_EQ(reference.mCount, int(c.reference.size()));
    }
}

} // namespace
