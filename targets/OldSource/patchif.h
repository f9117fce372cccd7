#ifndef PATCHIF_H
#define PATCHIF_H

#include <QString>

class csContext;
class csSpectrum;

// One field of a colour chart as the rest of the program sees it: name and
// CONTROL code, role and primary, device colour, reference colour and the
// values measured in the chart image, the C1 TIFF and the shading image.
class PatchIF
{
public:
    enum PatchType : int {
        PatchNormal = 0,
        PatchIgnore = 1,
        PatchGreyBalance = 2,
        PatchLC = 3,
        PatchBK = 4,
    };

    enum PrimaryType : int {
        PrimaryNone = 0,
        PrimaryC = 1,
        PrimaryM = 2,
        PrimaryY = 3,
        PrimaryK = 4,
        PrimaryR = 5,
        PrimaryG = 6,
        PrimaryB = 7,
        PrimaryGBW = 8,
    };

    virtual ~PatchIF() {}

    virtual void setName(const QString& name) = 0;
    virtual void setControl(const QString& control) = 0;
    virtual void setType(PatchIF::PatchType type) = 0;
    virtual void setPrimary(PatchIF::PrimaryType primary) = 0;
    virtual void setLab(double L, double a, double b) = 0;
    virtual void setXYZ(double X, double Y, double Z) = 0;
    // count values from startNM by stepNM nm; the context must outlive the colour.
    virtual void setSpect(const double* values, int count, int startNM, int stepNM, const csContext* context) = 0;
    virtual void setContext(const csContext* context) = 0;
    virtual void scaleSpect(double factor) = 0;
    virtual void setNumInputChannels(unsigned int n) = 0;
    virtual void setSampledColor(int i, double v) = 0;
    virtual void setStddev(double v) = 0;
    virtual void setSampledC1Tif(int i, double v) = 0;
    virtual void setStddevC1Tif(double v) = 0;
    virtual void setSampledShading(int i, double v) = 0;
    virtual void setStddevShading(double v) = 0;
    virtual void setNumDevChannels(int n) = 0;
    virtual void setDevColor(int i, unsigned char v) = 0;
    virtual const QString& name() const = 0;
    virtual const QString& control() const = 0;
    virtual PatchIF::PatchType type() const = 0;
    virtual PatchIF::PrimaryType primary() const = 0;
    virtual double lab(int i) const = 0;
    virtual double xyz(int i) const = 0;
    virtual csSpectrum* spectrum() const = 0;
    virtual int numInputChannels() const = 0;
    virtual int devColor(int i) const = 0;
    virtual double sampledColor(int i) const = 0;
    virtual double stddev() const = 0;
    virtual double sampledC1Tif(int i) const = 0;
    virtual double stddevC1Tif() const = 0;
    virtual double sampledShading(int i) const = 0;
    virtual double stddevShading() const = 0;
    virtual bool hasSpectrum() const = 0;
    virtual int spMin() const = 0;
    virtual int spMax() const = 0;
    virtual int spInc() const = 0;
    virtual void debug() const = 0;
};

#endif // PATCHIF_H
