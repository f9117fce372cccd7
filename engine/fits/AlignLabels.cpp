/*
 * Matches the two sets in one forward pass. A set entry that does not fit the current reference
 * label is removed for good, so the set must hold the reference labels in the same order, with
 * extras allowed between them. Set A1, B7, A2 against reference A1, A2 loses B7 and succeeds.
 */
#include "AlignLabels.h"

#include "CollectData.h"

namespace {

const int kAlignFailed = -32767;

struct Label {
    unsigned char letter;
    bool hasNumber;      // names without a number compare by their letter alone
    long long number;
};

// Text after the digits is ignored, so "A1x" equals "A1". An empty name yields letter 0 without a
// number, and two such names match.
Label LabelOf(const char* name, int size)
{
    Label label = {static_cast<unsigned char>(name[0]), false, 0};
    if (name[0] == '\0')
        return label;
    int i = 1;
    while (i < size && (name[i] == ' ' || name[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < size && (name[i] == '+' || name[i] == '-')) {
        negative = name[i] == '-';
        ++i;
    }
    const long long kLimit = 1000000000000LL; // far beyond any patch number
    while (i < size && name[i] >= '0' && name[i] <= '9') {
        label.hasNumber = true;
        // Stops the number from overflowing; further digits are skipped but still consumed.
        if (label.number < kLimit)
            label.number = label.number * 10 + (name[i] - '0');
        ++i;
    }
    if (negative)
        label.number = -label.number;
    return label;
}

bool SameLabel(const G_COLOR& a, const G_COLOR& b)
{
    Label la = LabelOf(a.name, kPatchNameSize);
    Label lb = LabelOf(b.name, kPatchNameSize);
    return la.letter == lb.letter && la.hasNumber == lb.hasNumber && la.number == lb.number;
}

} // namespace

int AlignLabels(CollectData** setHandle, CollectData** referenceHandle)
{
    CollectData* set = *setHandle;
    CollectData* reference = *referenceHandle;
    for (int i = 0; i < reference->mCount; ++i) {
        if (i >= set->mCount) {
            set->mCount = 0;
            return kAlignFailed;
        }
        while (!SameLabel(set->mEntries[i], reference->mEntries[i])) {
            if (i + 1 >= set->mCount) {
                set->mCount = 0;
                return kAlignFailed;
            }
            // Closes the gap and keeps the order; the next entry lands in slot i and is compared
            // again.
            for (int k = i; k + 1 < set->mCount; ++k)
                set->mEntries[k] = set->mEntries[k + 1];
            --set->mCount;
        }
    }
    if (set->mCount > reference->mCount)
        set->mCount = reference->mCount;
    return 0;
}
