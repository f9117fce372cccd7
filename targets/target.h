#ifndef TARGET_H
#define TARGET_H

#include <memory>
#include <string>
#include <vector>

#include <QMap>
#include <QString>

#include "targetif.h"

class KorvelmarkFile_Parser;
class Patch;
class QBuffer;

// The one implementation of TargetIF. Patches are shared between copies of a
// target (a patch lives while any target lists it); the neutralize factors are
// each target's own; the cache of repaired reference texts is never copied.
class Target : public TargetIF
{
public:
    Target();
    Target(const Target& other);
    Target& operator=(const Target& other);
    ~Target() override;
    // Exchanges everything but the caches.
    void swap(Target& other);

    bool saveForProfile(const QString& referencePath, const QString& measurementPath, bool first, bool last,
                        unsigned long& setCount, unsigned long& referenceSetsPos, unsigned long& measurementSetsPos,
                        csContext::Observer observer, csContext::Illuminant illuminant,
                        const QString& illuminantFile, bool& badData, bool neutralize, const kvlr_BezierLut* lut,
                        const kvlr_Spline1* spline, double gamma, double maxValue, bool labOnly) override;
    bool refIsISO12642(const QString& text) override;
    int loadReferenceFromISO12642(QString const& text, unsigned int mode) override;
    int loadDefFromISO12642(const QString& text) override;
    void ACRCorrectLightness() override;
    int rows() const override;
    void rows(int n) override;
    int columns() const override;
    void columns(int n) override;
    int referenceLines() const override;
    int definitionLines() const override;
    PatchIF* patch(unsigned int index) const override;
    PatchIF* patch(unsigned int column, unsigned int row) override;
    const QString& parseError() override;
    void setNumInputChannels(unsigned int n) override;
    void setNeutralizeFactor(unsigned int i, double v) override;
    void resetNeutralizeFactors() override;
    unsigned int numInputChannels() const override;
    bool hasNeutralizeFactors(unsigned int n) const override;
    double neutralizeFactor(unsigned int i) const override;
    void setScaleRGBFactor(double f) override;
    void resetScaleRGBFactor() override;
    double scaleRGBFactor() const override;

    // The text repaired by cgats_max_korrigieren, once per distinct text.
    std::string cgats_max_korrigieren_proxy(const QString& text);
    // Number of texts the repair cache holds.
    int repairedTextCount() const { return repairedTexts_.size(); }
    int loadReferenceFromISO12642(QBuffer& buffer, unsigned int mode);
    int loadDefFromISO12642(QBuffer& buffer);
    // 0 XYZ, 1 Lab, 2 spectral (sets the spectral prefix), 3 none.
    int findTargetColorSpace(KorvelmarkFile_Parser& parser);
    // The spectral grid of the reference; false when there is no usable one.
    bool retrieveSpectrumSettings(KorvelmarkFile_Parser& parser, int& start, int& end, int& step);

    // Most set numbers the six-character NUMBER_OF_SETS field holds.
    static const unsigned long kMaxSets = 999999;

private:
    QString spectralPrefix_;
    QString parseError_;
    int columns_;
    int rows_;
    int referenceLines_;
    int definitionLines_;
    std::vector<std::shared_ptr<Patch>> patches_;
    bool noDevColors_;
    unsigned int numInputChannels_;
    std::unique_ptr<double[]> neutralizeFactors_;
    unsigned int neutralizeLength_; // allocated entries of neutralizeFactors_
    double scaleRGBFactor_;
    QMap<QString, std::string> repairedTexts_;
};

#endif // TARGET_H
