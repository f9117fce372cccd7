// Lining a patch set up with a reference set by the patches' labels.
#ifndef OSTREL_ENGINE_ALIGNLABELS_H
#define OSTREL_ENGINE_ALIGNLABELS_H

class CollectData;

// Removes entries of *set until its entry i carries the label of the
// reference's entry i for every i, then cuts it to the reference's count.
// A label is a name's first character and the integer after it (A1 = A01).
// Returns 0, or -32767 (the set is left with count 0) when it cannot match.
int AlignLabels(CollectData** set, CollectData** reference);

#endif // OSTREL_ENGINE_ALIGNLABELS_H
