// The six-channel camera model: the matrix model fitted on two RGB triples
// per patch, its parameter record, a colour match that applies such a
// record, and a test filler of the quick profile's arrays from two CGATS
// files.
#ifndef OSTREL_ENGINE_MULTICHANNELPROFILE_H
#define OSTREL_ENGINE_MULTICHANNELPROFILE_H

#include "PowMat.h"
#include "QuickProfile.h"

// The fitted model: channel count, value count, group flags and the packed
// parameter vector. One malloc'd block; the caller frees it.
struct MultiChannelCameraProfile {
    int channels;
    int valueCount;
    unsigned flags;
    double values[kPowMatMaxValues];
};

// Fits the matrix model on six inputs (device triples first and second,
// 0..255, and XYZ 0..100, three doubles per patch). Excluded patches stay
// out of the fit; their per-patch difference is -1. The difference outputs
// may be null; the control and black means are 0 without such patches.
// Returns 0; -32761 for n <= 0 or a null value array; kEngineBusy while a
// full run holds the engine mutex; -108; the fit's codes (-1 aborted).
int CreateInputProfile(MultiChannelCameraProfile** profile, int n, bool* exclude, char* control, double* first,
                       double* second, double* xyz, double* perPatchDE, double* maxDE, double* meanDE,
                       double* controlMeanDE, double* blackMeanDE, void* userData, QuickProgressProcPtr progress,
                       QuickAbortProcPtr abort);

// Applies a packed parameter vector to new colours.
class MultiChannelColorMatch {
public:
    virtual ~MultiChannelColorMatch();
    // The model's output (X, Y, Z 0..1) for two triples (0..1); without a
    // model out is left untouched.
    virtual void DoMatch(double* first, double* second, double* out) = 0;
    // A new match the caller deletes, or null without memory. It holds no
    // model unless channels is 6 and the vector holds every value the flags
    // ask for.
    static MultiChannelColorMatch* Create(double* vector, int valueCount, int channels, unsigned flags);
};

class MultiChannelColorMatchImpl : public MultiChannelColorMatch {
public:
    MultiChannelColorMatchImpl(double* vector, int valueCount, int channels, unsigned flags);
    ~MultiChannelColorMatchImpl() override;
    MultiChannelColorMatchImpl(const MultiChannelColorMatchImpl&) = delete;
    MultiChannelColorMatchImpl& operator=(const MultiChannelColorMatchImpl&) = delete;
    void DoMatch(double* first, double* second, double* out) override;
    bool mHasModel() const { return mModel != nullptr; }

private:
    unsigned mFlags;
    PowMat* mModel;
};

// Fills the quick profile's arrays from "test.pix" (device values and codes)
// and "test.cie" (XYZ) in folder (null: the private work folder). Returns 0;
// -1 for n <= 0 or a null array; -2 when the files hold no patch; -3 when n
// is smaller than the patch count; the reader's codes.
int FillTestData(int n, bool* exclude, char* control, double* device, double* xyz, const char* folder = nullptr);

#endif // OSTREL_ENGINE_MULTICHANNELPROFILE_H
