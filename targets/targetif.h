#ifndef TARGETIF_H
#define TARGETIF_H

#include <QString>

#include "csContext.h"

class PatchIF;
class kvlr_BezierLut;
class kvlr_Spline1;

// One colour chart of a job as the rest of the program sees it: the grid, its
// patches, the chart loading from the definition and reference texts, the
// neutralize and scale-RGB factors, and the writing of the engine input files.
class TargetIF
{
public:
    virtual ~TargetIF() {}

    // Appends this chart's rows to the reference (".cie") and measurement
    // (".pix") files; first creates them, last closes their data blocks. True
    // when both files were written and both set counts filled in.
    virtual bool saveForProfile(const QString& referencePath, const QString& measurementPath, bool first,
                                bool last, unsigned long& setCount, unsigned long& referenceSetsPos,
                                unsigned long& measurementSetsPos, csContext::Observer observer,
                                csContext::Illuminant illuminant, const QString& illuminantFile, bool& badData,
                                bool neutralize, const kvlr_BezierLut* lut, const kvlr_Spline1* spline,
                                double gamma, double maxValue, bool labOnly) = 0;
    virtual bool refIsISO12642(const QString& text) = 0;
    // Mode 1 counts the reference's data sets, mode 2 gives the patches their
    // reference colours. 0, or 5 parse error, 6 empty text, 9 too few data
    // sets, 10 no usable colour columns or another mode.
    virtual int loadReferenceFromISO12642(QString const& text, unsigned int mode) = 0;
    // Builds the patch list. 0, or 5 parse error, 7 empty text, 9 count differs
    // from the reference's.
    virtual int loadDefFromISO12642(const QString& text) = 0;
    virtual void ACRCorrectLightness() = 0;
    virtual int rows() const = 0;
    virtual void rows(int n) = 0;
    virtual int columns() const = 0;
    virtual void columns(int n) = 0;
    virtual int referenceLines() const = 0;
    virtual int definitionLines() const = 0;
    // Null for an index outside the patch list.
    virtual PatchIF* patch(unsigned int index) const = 0;
    virtual PatchIF* patch(unsigned int column, unsigned int row) = 0;
    virtual const QString& parseError() = 0;
    virtual void setNumInputChannels(unsigned int n) = 0;
    virtual void setNeutralizeFactor(unsigned int i, double v) = 0;
    virtual void resetNeutralizeFactors() = 0;
    virtual unsigned int numInputChannels() const = 0;
    virtual bool hasNeutralizeFactors(unsigned int n) const = 0;
    virtual double neutralizeFactor(unsigned int i) const = 0;
    virtual void setScaleRGBFactor(double f) = 0;
    virtual void resetScaleRGBFactor() = 0;
    virtual double scaleRGBFactor() const = 0;
};

#endif // TARGETIF_H
