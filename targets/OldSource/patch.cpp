/*
 * Stores one chart patch: its texts and type, its device channels, three sets of sampled channels
 * with their deviations, and at most one reference colour. setLab, setXYZ and setSpect replace
 * that colour through replaceColor, which also decides whether the patch shares ownership of a
 * context. lab and xyz read from it and give 0 when there is none. The sampled arrays have a
 * common size, so setNumInputChannels has to run before their setters, as setNumDevChannels has to
 * before setDevColor.
 */
#include "patch.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include <QDebug>

#include "ciecolor.h"
#include "csSpectrum.h"
#include "TraceLog.h"

namespace {

// Stores v at index i when i lies inside an array of length n.
void store(double* array, unsigned int n, int i, double v)
{
    // A null array or an index out of range drops the value; load answers 0.0 in the same cases.
    if (array && i >= 0 && unsigned(i) < n)
        array[i] = v;
}

double load(const double* array, unsigned int n, int i)
{
    return (array && i >= 0 && unsigned(i) < n) ? array[i] : 0.0;
}

} // namespace

Patch::Patch()
    : type_(PatchNormal)
    , primary_(PrimaryNone)
    , numDevChannels_(0)
    , numInputChannels_(0)
    , stddev_(0.0)
    , stddevC1Tif_(0.0)
    , stddevShading_(0.0)
    , allocatedChannels_(0)
{
}

Patch::~Patch() = default;

void Patch::setName(const QString& name)
{
    name_ = name;
}

void Patch::setControl(const QString& control)
{
    control_ = control;
}

void Patch::setType(PatchIF::PatchType type)
{
    type_ = type;
}

void Patch::setPrimary(PatchIF::PrimaryType primary)
{
    primary_ = primary;
}

// A null context gives up the share held so far. It fits a colour on the standard context or on
// one that the caller keeps alive.
void Patch::replaceColor(std::unique_ptr<CIEColor> color, std::shared_ptr<const csContext> context)
{
    // The new colour is made before the old context is let go, so a colour made
    // on the old context never outlives it.
    refColor_ = std::move(color);
    context_ = std::move(context);
}

void Patch::setLab(double L, double a, double b)
{
    replaceColor(std::unique_ptr<CIEColor>(new CIEColor(CIEColor::CSpaceLab, float(L), float(a), float(b),
                                                        CIEColor::stdContext_)),
                 nullptr);
}

void Patch::setXYZ(double X, double Y, double Z)
{
    replaceColor(std::unique_ptr<CIEColor>(new CIEColor(CIEColor::CSpaceXYZ, float(X), float(Y), float(Z),
                                                        CIEColor::stdContext_)),
                 nullptr);
}

// The colour keeps only the raw pointer, so the caller must keep the context alive for as long as
// the colour uses it.
void Patch::setSpect(const double* values, int count, int startNM, int stepNM, const csContext* context)
{
    replaceColor(std::unique_ptr<CIEColor>(new CIEColor(values, count, startNM, stepNM, context)), nullptr);
}

void Patch::setSpect(const double* values, int count, int startNM, int stepNM,
                     std::shared_ptr<const csContext> context)
{
    // Built in a statement of its own: inside the replaceColor call the context could be moved
    // away before get() is evaluated, which would hand the colour a null pointer.
    std::unique_ptr<CIEColor> color(new CIEColor(values, count, startNM, stepNM, context.get()));
    replaceColor(std::move(color), std::move(context));
}

// Reaches only the colour. context_ is left as it is, so the patch takes no share in the new
// context and the caller must keep it alive.
void Patch::setContext(const csContext* context)
{
    if (refColor_)
        refColor_->setContext(context);
}

// Builds a new colour from the scaled samples so that XYZ and Lab are computed again. A factor of
// 0.01 turns a sample of 85 into 0.85.
void Patch::scaleSpect(double factor)
{
    if (!refColor_ || !refColor_->spectrum_)
        return;
    const csSpectrum& s = *refColor_->spectrum_;
    std::vector<double> values(s.num_);
    for (unsigned k = 0; k < s.num_; ++k)
        values[k] = double(s.values_[k]) * factor;
    // The old colour has to last until this is done, because s and the context pointer are read
    // from it. The context itself stays the same, so context_ needs no change.
    std::unique_ptr<CIEColor> color(new CIEColor(values.data(), int(values.size()), int(s.lStart_),
                                                 int(s.lInc_), refColor_->context_));
    refColor_ = std::move(color);
}

void Patch::normSpect(int count, int startNM, int stepNM)
{
    // The grid values are cast to unsigned below, so negative ones have to be refused first.
    if (!refColor_ || !refColor_->spectrum_ || count <= 0 || startNM < 0 || stepNM <= 0)
        return;
    csSpectrum* s = refColor_->spectrum_;
    s->resampleSelfAdv(unsigned(count), unsigned(startNM), unsigned(stepNM), 0, 0);
    refColor_->copySpectrum(*s);
}

// Storage only grows; a smaller n lowers the count and leaves the arrays alone. Going from 8
// channels to 3 and then to 10 allocates anew and carries over the first 3 values, with the rest
// 0.
void Patch::setNumInputChannels(unsigned int n)
{
    if (n > allocatedChannels_) {
        // All three arrays are allocated, zero-filled, before any member changes, so a failed
        // allocation leaves the patch intact.
        std::unique_ptr<double[]> color(new double[n]());
        std::unique_ptr<double[]> c1Tif(new double[n]());
        std::unique_ptr<double[]> shading(new double[n]());
        // Only the values of the current count carry over.
        const unsigned int keep = std::min(numInputChannels_, allocatedChannels_);
        for (unsigned int k = 0; k < keep; ++k) {
            color[k] = sampledColor_[k];
            c1Tif[k] = sampledC1Tif_[k];
            shading[k] = sampledShading_[k];
        }
        sampledColor_ = std::move(color);
        sampledC1Tif_ = std::move(c1Tif);
        sampledShading_ = std::move(shading);
        allocatedChannels_ = n;
    }
    numInputChannels_ = n;
}

void Patch::setSampledColor(int i, double v)
{
    assert(sampledColor_ != NULL && "sampledColor_ != NULL");
    // The limit is the allocated size, which can be above numInputChannels() once the count has
    // been lowered.
    store(sampledColor_.get(), allocatedChannels_, i, v);
}

void Patch::setStddev(double v)
{
    stddev_ = v;
}

void Patch::setSampledC1Tif(int i, double v)
{
    assert(sampledC1Tif_ != NULL && "sampledC1Tif_ != NULL");
    store(sampledC1Tif_.get(), allocatedChannels_, i, v);
}

void Patch::setStddevC1Tif(double v)
{
    stddevC1Tif_ = v;
}

void Patch::setSampledShading(int i, double v)
{
    assert(sampledShading_ != NULL && "sampledShading_ != NULL");
    store(sampledShading_.get(), allocatedChannels_, i, v);
}

void Patch::setStddevShading(double v)
{
    stddevShading_ = v;
}

// The channel count can be set once; with assertions off a second call is ignored. Even a count of
// 0 uses up that one call, because an empty array is still a non-null pointer.
void Patch::setNumDevChannels(int n)
{
    assert(devColor_ == NULL && "devColor_ == NULL");
    if (devColor_)
        return;
    numDevChannels_ = std::max(n, 0);
    devColor_.reset(new unsigned char[size_t(numDevChannels_)]());
}

void Patch::setDevColor(int i, unsigned char v)
{
    assert(devColor_ != NULL && "devColor_ != NULL");
    if (devColor_ && i >= 0 && i < numDevChannels_)
        devColor_[i] = v;
}

const QString& Patch::name() const
{
    return name_;
}

const QString& Patch::control() const
{
    return control_;
}

PatchIF::PatchType Patch::type() const
{
    return type_;
}

PatchIF::PrimaryType Patch::primary() const
{
    return primary_;
}

// An index other than 0, 1 or 2 gives 0.0, the same as a patch without a reference colour.
double Patch::lab(int i) const
{
    if (!refColor_)
        return 0.0;
    switch (i) {
    case 0:
        return refColor_->L_;
    case 1:
        return refColor_->a_;
    case 2:
        return refColor_->b_;
    }
    return 0.0;
}

double Patch::xyz(int i) const
{
    if (!refColor_)
        return 0.0;
    switch (i) {
    case 0:
        return refColor_->X_;
    case 1:
        return refColor_->Y_;
    case 2:
        return refColor_->Z_;
    }
    return 0.0;
}

// The patch keeps ownership. The pointer ends with the colour, so setLab, setXYZ, setSpect and
// scaleSpect invalidate it.
csSpectrum* Patch::spectrum() const
{
    return refColor_ ? refColor_->spectrum_ : nullptr;
}

int Patch::numInputChannels() const
{
    return int(numInputChannels_);
}

int Patch::devColor(int i) const
{
    // A missing channel reads as 0, just like a channel stored as 0.
    return (devColor_ && i >= 0 && i < numDevChannels_) ? int(devColor_[i]) : 0;
}

double Patch::sampledColor(int i) const
{
    return load(sampledColor_.get(), allocatedChannels_, i);
}

double Patch::stddev() const
{
    return stddev_;
}

double Patch::sampledC1Tif(int i) const
{
    return load(sampledC1Tif_.get(), allocatedChannels_, i);
}

double Patch::stddevC1Tif() const
{
    return stddevC1Tif_;
}

double Patch::sampledShading(int i) const
{
    return load(sampledShading_.get(), allocatedChannels_, i);
}

double Patch::stddevShading() const
{
    return stddevShading_;
}

bool Patch::hasSpectrum() const
{
    return refColor_ && refColor_->spectrum_;
}

// Without a colour the result is 0, but a colour without a spectrum gives -1, so ask hasSpectrum
// first. spMax and spInc answer the same way.
int Patch::spMin() const
{
    if (!refColor_)
        return 0;
    return refColor_->spectralStartNM();
}

int Patch::spMax() const
{
    if (!refColor_)
        return 0;
    return refColor_->spectralEndNM();
}

int Patch::spInc() const
{
    if (!refColor_)
        return 0;
    return refColor_->spectralDeltaLambda();
}

void Patch::debug() const
{
    // The temporary Latin-1 bytes live until the call is finished, which keeps the %s pointer
    // valid.
    qCDebug(lcTrace, "patch _name=%s, _type=%d, _primary=%d", name_.toLatin1().constData(), int(type_), int(primary_));
}
