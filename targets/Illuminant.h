#ifndef ILLUMINANT_H
#define ILLUMINANT_H

#include "IlluminantIF.h"

#include <memory>

#include <QString>

// Illuminant spectrum averaged over the data sets of a CGATS file.
// While bands are loaded: spinc_ > 0, spmax_ >= spmin_, and
// (spmax_ - spmin_) / spinc_ + 1 values, value i at spmin_ + i * spinc_ nm.
class Illuminant : public IlluminantIF
{
public:
    // Plausible wavelengths of a spectral column, nm.
    static constexpr int kMinWavelength = 100;
    static constexpr int kMaxWavelength = 2500;
    static constexpr int kMaxBands = 2401;

    Illuminant();
    Illuminant(const Illuminant& other);
    Illuminant& operator=(const Illuminant&) = delete;
    ~Illuminant() override;

    void getIlluminantSpectrum(int& start, int& end, int& increment) const override;
    double band(int index) const override;
    int spmin() const override;
    int spmax() const override;
    int spinc() const override;
    const QString& name() const override;
    void setName(const QString& name) override;
    int loadFromFile(const QString& path, QString& message) override;

private:
    int bandCount() const;

    std::unique_ptr<double[]> bands_;
    int spmin_;
    int spmax_;
    int spinc_;
    QString name_;
};

#endif // ILLUMINANT_H
