#ifndef KVLR_COLORPROFILEDCP_H
#define KVLR_COLORPROFILEDCP_H

#include <QVector>

#include "kvlr_ColorProfileDCPIF.h"
#include "kvlr_GradationCurve.h"

// A DNG camera profile read from a ".dcp" file or its bytes.
class kvlr_ColorProfileDCP : public kvlr_ColorProfileDCPIF
{
public:
    typedef double Matrix3x3[3][3];

    explicit kvlr_ColorProfileDCP(QByteArray const& bytes);
    explicit kvlr_ColorProfileDCP(QString const& path);
    explicit kvlr_ColorProfileDCP(kvlr_ColorProfileIF const& other);
    ~kvlr_ColorProfileDCP() override;

    // New valid profile owned by the caller, or null.
    static kvlr_ColorProfileDCP* createProfile(QByteArray const& bytes);
    static kvlr_ColorProfileDCP* createProfile(QString const& path);
    static kvlr_ColorProfileDCP* createProfile(kvlr_ColorProfileIF const& other);

    bool isDCP() const override;
    int lightSource1() const override;
    int lightSource2() const override;
    QByteArray privateData() const override;
    double temperature() const override;
    void setTemperature(double kelvin) override;
    // A readable DCP structure, from bytes or from a file that still exists.
    bool isValid() const override;
    eColorSpace dataColorSpace() const override;
    eColorSpace profileConnectionSpace() const override;
    eProfileClass profileClass() const override;
    QString description() const override;
    QByteArray buffer() const override;
    QString path() const override;
    bool save(QString const& dest) const override;
    bool getColorants(double (*m)[3]) const override;
    bool getColorants(kvlr_ColorimetryIF::xyzColor* rgb) const override;
    bool getColorants(kvlr_ColorimetryIF::xyzColor* r, kvlr_ColorimetryIF::xyzColor* g,
                      kvlr_ColorimetryIF::xyzColor* b) const override;
    bool getTRCs(std::vector<int>* trcs, double* gammas, bool* isGamma, bool* isLstar) const override;
    bool getMatrixTag(eTagID tag, double (*m)[3]) const override;
    bool getTextTag(eTagID tag, QString& text) const override;
    bool getXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor& xyz, int* err = nullptr) const override;
    bool setXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor const& xyz, int* err = nullptr) override;
    bool getTRCTag(eTagID tag, std::vector<int>& table, double* gamma) const override;
    bool setTRCTag(eTagID tag, double gamma) override;
    bool getProfileTag(unsigned int sig, unsigned int* size, void* data, int* err = nullptr) override;
    bool setProfileTag(unsigned int sig, unsigned int* size, void* data, int* err = nullptr) override;

    // Camera RGB (source, 'RGB ', three or more channels) to 16-bit XYZ (1.0 = 32768) through
    // the colour matrices weighted by temperature, the tone curve and the hue/sat map. With
    // white-balance gains (three, all above 0: the reciprocal of the shot's As Shot neutral)
    // as a DNG converter renders it (getConverterCam2xyz, the map at that white's weight, the
    // tone curve in linear ProPhoto RGB). False on mismatched sizes or spaces, an invalid
    // profile, no invertible colour matrix or unsupported sample widths.
    bool matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst, double const* wbGains) const override;

    // Camera RGB to XYZ: the inverse colour matrices blended by the calibration weight.
    bool getCam2xyzOLD(Matrix3x3& out) const;
    // The hue/sat maps blended by the calibration weight, owned by the caller (delete[]); null
    // without a usable map.
    double* createHueSatMap() const;
    // The same at a weight w of calibration 1.
    double* createHueSatMap(double w) const;
    // Applies a hue/sat map (hue shift in degrees, saturation and value scales) to xyz in place.
    void applyHueSatMap(int hueDivs, int satDivs, int valDivs, double const* map,
                        kvlr_ColorimetryIF::xyzColor& xyz) const;
    // Weight of calibration 1 at the scene temperature (interpolated in inverse temperature);
    // 0 without temperatures.
    double getWeightFromTemperature() const;
    // DNG-style blends of the stored colour and forward matrices; false when both are absent.
    bool getColorMatrix(Matrix3x3& out) const;
    bool getForwardMatrix(Matrix3x3& out) const;
    // Camera RGB to D50 XYZ for a camera neutral (three doubles).
    bool getCam2xyz(double const* neutral, Matrix3x3& out) const;
    // Camera RGB to D50 XYZ as a DNG converter renders a shot of that As Shot neutral (three
    // doubles above 0): the white found from the neutral through the normalised colour
    // matrices weighted by its own temperature, the forward matrices or the colour matrix
    // with the white adapted to D50, scaled so that the neutral keeps the luminance the
    // stored inverse colour matrices give it. *weight (may be null): calibration 1's weight
    // at that white. False without an invertible colour matrix.
    bool getConverterCam2xyz(double const* neutral, Matrix3x3& out, double* weight = nullptr) const;

    virtual void swap(kvlr_ColorProfileDCP& other);

    // Stored tag values; a missing or rejected tag reads as empty or all-zero.
    kvlr_GradationCurve const& toneCurve() const { return m_toneCurve; }
    int defaultBlackRender() const { return m_defaultBlackRender; }
    int embedPolicy() const { return m_embedPolicy; }
    int hueSatMapEncoding() const { return m_hueSatMapEncoding; }
    QVector<int> const& hueSatMapDims() const { return m_hueSatMapDims; }
    QVector<double> const& hueSatMap1() const { return m_hueSatMap1; }
    QVector<double> const& hueSatMap2() const { return m_hueSatMap2; }
    QVector<int> const& lookTableDims() const { return m_lookTableDims; }
    QVector<double> const& lookTable() const { return m_lookTable; }
    Matrix3x3 const& colorMatrix1() const { return m_colorMatrix1; }
    Matrix3x3 const& colorMatrix2() const { return m_colorMatrix2; }
    Matrix3x3 const& forwardMatrix1() const { return m_forwardMatrix1; }
    Matrix3x3 const& forwardMatrix2() const { return m_forwardMatrix2; }

    // Text dumps on standard error; a null label takes the default.
    static void dumpCurve(kvlr_GradationCurve const& curve, char const* label = nullptr);
    static void dumpMatrix(double const (*m)[3], char const* label = nullptr);
    static void dumpVector(double const* v, char const* label = nullptr);
    static void dumpHueSatMap(QVector<double> const& map, QVector<int> const& dims, char const* label = nullptr);
    static void dumpHueSatMap(double const* map, int hueDivs, int satDivs, int valDivs, char const* label = nullptr);
    // Neutral entries (0, 1, 1) everywhere.
    static void fillHueSatMap(double* map, int hueDivs, int satDivs, int valDivs);
    static void fillHueSatMap(QVector<double>& map, QVector<int> const& dims);

private:
    kvlr_ColorProfileDCP(kvlr_ColorProfileDCP const&) = delete;
    kvlr_ColorProfileDCP& operator=(kvlr_ColorProfileDCP const&) = delete;

    void readFile(QString const& path);
    void parse(QByteArray const& data);

    QByteArray m_buffer;
    QString m_path;
    QString m_profileName;
    kvlr_GradationCurve m_toneCurve;
    int m_defaultBlackRender = 0;
    int m_embedPolicy = 0;
    int m_hueSatMapEncoding = 0;
    QVector<int> m_hueSatMapDims;
    QVector<double> m_hueSatMap1;
    QVector<double> m_hueSatMap2;
    QVector<int> m_lookTableDims;
    QVector<double> m_lookTable;
    double m_colorMatrix1[3][3] = {};
    double m_colorMatrix2[3][3] = {};
    double m_forwardMatrix1[3][3] = {};
    double m_forwardMatrix2[3][3] = {};
    int m_calibrationIlluminant1 = 0;
    int m_calibrationIlluminant2 = 0;
    double m_temperature = 0.0;
    QByteArray m_privateData;
    // True when the bytes had a DCP header and every entry lay inside them.
    bool m_wellFormed = false;
};

void swap(kvlr_ColorProfileDCP& a, kvlr_ColorProfileDCP& b);

#endif // KVLR_COLORPROFILEDCP_H
