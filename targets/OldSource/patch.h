#ifndef PATCH_H
#define PATCH_H

#include <memory>

#include "patchif.h"

class CIEColor;

// The one implementation of PatchIF. Owns its reference colour, device bytes and
// measured arrays; never copied (targets share patches). A spectral reference
// colour may hold its colorimetric context, which then lives as long as it.
class Patch : public PatchIF
{
public:
    Patch();
    ~Patch() override;

    void setName(const QString& name) override;
    void setControl(const QString& control) override;
    void setType(PatchIF::PatchType type) override;
    void setPrimary(PatchIF::PrimaryType primary) override;
    void setLab(double L, double a, double b) override;
    void setXYZ(double X, double Y, double Z) override;
    void setSpect(const double* values, int count, int startNM, int stepNM, const csContext* context) override;
    // The same, with the context kept alive by the patch.
    void setSpect(const double* values, int count, int startNM, int stepNM,
                  std::shared_ptr<const csContext> context);
    void setContext(const csContext* context) override;
    void scaleSpect(double factor) override;
    // Resamples the spectrum in place (zero outside the old range); Lab and XYZ
    // stay until the context next changes.
    void normSpect(int count, int startNM, int stepNM);
    // A larger n reallocates and keeps the old values; a smaller one only lowers
    // the count.
    void setNumInputChannels(unsigned int n) override;
    // Stores outside the allocated arrays are ignored.
    void setSampledColor(int i, double v) override;
    void setStddev(double v) override;
    void setSampledC1Tif(int i, double v) override;
    void setStddevC1Tif(double v) override;
    void setSampledShading(int i, double v) override;
    void setStddevShading(double v) override;
    // Allocates n zero bytes; once per patch.
    void setNumDevChannels(int n) override;
    void setDevColor(int i, unsigned char v) override;
    const QString& name() const override;
    const QString& control() const override;
    PatchIF::PatchType type() const override;
    PatchIF::PrimaryType primary() const override;
    // 0 for an index other than 0..2 or without a reference colour.
    double lab(int i) const override;
    double xyz(int i) const override;
    csSpectrum* spectrum() const override;
    int numInputChannels() const override;
    int devColor(int i) const override;
    double sampledColor(int i) const override;
    double stddev() const override;
    double sampledC1Tif(int i) const override;
    double stddevC1Tif() const override;
    double sampledShading(int i) const override;
    double stddevShading() const override;
    bool hasSpectrum() const override;
    // Spectral grid; 0 without a reference colour, -1 when it has no spectrum.
    int spMin() const override;
    int spMax() const override;
    int spInc() const override;
    void debug() const override;

private:
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    void replaceColor(std::unique_ptr<CIEColor> color, std::shared_ptr<const csContext> context);

    QString name_;
    QString control_;
    PatchIF::PatchType type_;
    PatchIF::PrimaryType primary_;
    int numDevChannels_;
    std::unique_ptr<unsigned char[]> devColor_;
    std::unique_ptr<CIEColor> refColor_;
    unsigned int numInputChannels_;
    std::unique_ptr<double[]> sampledColor_;
    double stddev_;
    std::unique_ptr<double[]> sampledC1Tif_;
    double stddevC1Tif_;
    std::unique_ptr<double[]> sampledShading_;
    double stddevShading_;
    // Allocated length of the three measured arrays.
    unsigned int allocatedChannels_;
    // Context of a spectral reference colour made by a chart load, kept alive here.
    std::shared_ptr<const csContext> context_;
};

#endif // PATCH_H
