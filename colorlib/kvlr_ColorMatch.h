#ifndef KVLR_COLORMATCH_H
#define KVLR_COLORMATCH_H

#include <cstdint>

#include "kvlr_ColorMatchIF.h"

// The colour match: own copies of both profiles, a colour world built on first use and dropped
// whenever a setting changes, and the cached 'chad' and 'lumi' tags of both ends. A DCP input is
// converted to XYZ by the DCP itself, then through a world from the XYZ proxy profile.
// Const operations may rebuild the world: one colour match serves one thread at a time.
class kvlr_ColorMatch : public kvlr_ColorMatchIF
{
public:
    typedef double Matrix3x3[3][3];
    typedef kvlr_ColorProfileIF::eColorSpace eColorSpace;

    kvlr_ColorMatch();
    kvlr_ColorMatch(QString const& input, QString const& output, eRenderingIntent intent);
    kvlr_ColorMatch(QString const& input, kvlr_ColorProfileIF const& output, eRenderingIntent intent);
    kvlr_ColorMatch(kvlr_ColorProfileIF const& input, QString const& output, eRenderingIntent intent);
    kvlr_ColorMatch(kvlr_ColorProfileIF const& input, kvlr_ColorProfileIF const& output, eRenderingIntent intent);
    ~kvlr_ColorMatch() override;
    kvlr_ColorMatch(kvlr_ColorMatch const&) = delete;
    kvlr_ColorMatch& operator=(kvlr_ColorMatch const&) = delete;

    bool matchColors(rgbColor* rgb, int count) const override;
    bool matchColors(rgbColor const* in, rgbColor* out, int count) const override;
    bool matchColors(rgbColor const* in, XYZColor* out, int count, bool chad, bool lumi) const override;
    bool matchColors(XYZColor const* in, rgbColor* out, int count, bool chad, bool lumi) const override;
    bool matchColors(rgbColor const* in, LabColor* out, int count) const override;
    bool matchColors(cmykColor const* in, LabColor* out, int count) const override;
    bool matchColors(LabColor const* in, rgbColor* out, int count) const override;
    bool matchColors(LabColor const* in, cmykColor* out, int count) const override;
    bool matchImage(QImage const& src, QImage& dst) const override;
    bool matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst, double const* gains) const override;
    void setInputProfile(QString const& path) override;
    void setInputProfile(kvlr_ColorProfileIF const& profile) override;
    void setOutputProfile(QString const& path) override;
    void setOutputProfile(kvlr_ColorProfileIF const& profile) override;
    void setRenderingIntent(eRenderingIntent intent) override;
    double temperature() const override;
    void setTemperature(double kelvin) override;
    bool getInputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor& xyz) const override;
    bool setInputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor const& xyz) override;
    bool getOutputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor& xyz) const override;
    bool setOutputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor const& xyz) override;

    // Builds the world and the adaptation data (the world may stay null).
    void updateMatchWorld() const;
    // Drops the world and resets the adaptation data.
    void invalidateMatchWorld() const;

    // Diagnostics: printed to the trace, nothing written.
    static void test();
    static void testCMYK();
    static void testMatchColorsLab(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count, double gamma,
                                   double const (*matrix)[3]);
    static void testMatchImageLab(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count, double gamma,
                                  double const (*matrix)[3]);
    static void testMatchColorsRGB(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count,
                                   double gammaIn, double const (*matrixIn)[3], double gammaOut,
                                   double const (*matrixOut)[3]);
    static void testMatchImageRGB(kvlr_ColorMatchIF const* match, rgbColor const* colors, int count,
                                  double gammaIn, double const (*matrixIn)[3], double gammaOut,
                                  double const (*matrixOut)[3]);
    static void dumpImage(char const* name, QImage const& image);
    static void dumpImage(char const* name, uint8_t const* data, int width, int height, int bytesPerLine);
    static void dumpImage(char const* name, kvlr_ColorImageIF const& image);
    static void dumpImage(char const* name, uint8_t const* data, int width, int height, int bitsPerChannel,
                          int channels, int64_t rowOffset, int64_t columnOffset, int64_t channelOffset);

private:
    // Notes the colour spaces of the profiles the constructor took.
    void takeSpaces();
    // The profile the world starts from: the XYZ proxy for a DCP input, else the input.
    kvlr_ColorProfileIF const* sourceProfile() const;
    bool hasWorld() const;
    bool isDcpInput() const;
    void replaceProfile(kvlr_ColorProfileIF*& slot, eColorSpace& space, kvlr_ColorProfileIF* profile);
    bool convertXYZ(XYZColor const* in, rgbColor* out, int count, bool chad, bool lumi) const;

    mutable kvlr_ColorWorldIF* m_world = nullptr;
    kvlr_ColorProfileIF* m_input = nullptr;
    kvlr_ColorProfileIF* m_output = nullptr;
    kvlr_ColorProfileIF* m_xyzProxy = nullptr;
    eRenderingIntent m_intent = kvlr_ColorWorldIF::eRI_Perceptual;
    eColorSpace m_inputSpace = kvlr_ColorProfileIF::eCS_None;
    eColorSpace m_outputSpace = kvlr_ColorProfileIF::eCS_None;
    mutable Matrix3x3 m_inputChadInverse = {};
    mutable Matrix3x3 m_outputChad = {};
    mutable xyzColor m_inputLumi;
    mutable xyzColor m_outputLumi;
};

#endif // KVLR_COLORMATCH_H
