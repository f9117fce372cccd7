/*
 * Turns CGATS text into a list of patches with device colours, roles and reference colours, and
 * writes these with the measured values as a pair of tab separated files for the profiling engine.
 * The order of calls matters: a reference load in count mode sets referenceLines_, the definition
 * load builds patches_ and compares its own count with that number, and a reference load in fill
 * mode then gives the patches their colours. Measured values enter through the patches themselves.
 * saveForProfile can run once per chart, each run appending to the same two files.
 */
#include "target.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QStringList>

#include "CgatsFilter.h"
#include "ISO12642_QFile_Scanner.h"
#include "IlluminantIF.h"
#include "KorvelmarkFile_Parser.h"
#include "Splines.h"
#include "csContext.h"
#include "csSpectrum.h"
#include "kvlr_BezierLut.h"
#include "kvlr_Spline1.h"
#include "patch.h"
#include "TraceLog.h"

namespace {

// Load results.
const int kLoadOk = 0;
const int kLoadParseError = 5;
const int kLoadEmptyReference = 6;
const int kLoadEmptyDefinition = 7;
const int kLoadCountMismatch = 9;
const int kLoadNoColorSpace = 10;
const int kLoadBadValue = 11; // a colour value that is no finite number

// Colour spaces of a reference.
const int kSpaceXYZ = 0;
const int kSpaceLab = 1;
const int kSpaceSpectral = 2;
const int kSpaceNone = 3;

// Count mode only records how many data sets a reference has, so it can run before any patches
// exist. Fill mode hands colours to existing patches.
const unsigned int kModeCount = 1;
const unsigned int kModeFill = 2;

// Spectral column prefixes, tested in this order.
const char* const kSpectralPrefixes[] = {"R_", "SPECTRAL_", "nm_"};

// Wavelengths searched for spectral columns without a spectrum block, nm.
const int kSearchFirst = 300;
// Exclusive bound: the last wavelength looked up is 890.
const int kSearchBelow = 900;
const int kSearchStep = 10;
// Lies above every searched wavelength, so it works both as the start value for a minimum and as
// the sign that nothing was found.
const int kSearchNone = 1000;

// Reflectances above this are percentages.
const double kPercentThreshold = 3.0;
// Common grid of the reference spectra: 31 values from 400 nm by 10 nm.
const int kNormCount = 31;
const int kNormStart = 400;
const int kNormStep = 10;

// CONTROL codes of a definition: type, primary, counted as a reference row.
struct ControlCode {
    const char* code;
    PatchIF::PatchType type;
    PatchIF::PrimaryType primary;
    bool counted;
};

// Codes are compared whole, so GB and GBW do not clash and the order is free. A code that is not
// listed leaves the patch with its initial type and primary and does not add to definitionLines_.
const ControlCode kControlCodes[] = {
    {"I", PatchIF::PatchIgnore, PatchIF::PrimaryNone, false},
    {"N", PatchIF::PatchNormal, PatchIF::PrimaryNone, true},
    {"LC", PatchIF::PatchLC, PatchIF::PrimaryNone, true},
    {"BK", PatchIF::PatchBK, PatchIF::PrimaryNone, true},
    {"GB", PatchIF::PatchGreyBalance, PatchIF::PrimaryNone, true},
    {"GBW", PatchIF::PatchGreyBalance, PatchIF::PrimaryGBW, true},
    {"PC", PatchIF::PatchNormal, PatchIF::PrimaryC, true},
    {"PM", PatchIF::PatchNormal, PatchIF::PrimaryM, true},
    {"PY", PatchIF::PatchNormal, PatchIF::PrimaryY, true},
    {"PK", PatchIF::PatchNormal, PatchIF::PrimaryK, true},
    {"PR", PatchIF::PatchNormal, PatchIF::PrimaryR, true},
    {"PG", PatchIF::PatchNormal, PatchIF::PrimaryG, true},
    {"PB", PatchIF::PatchNormal, PatchIF::PrimaryB, true},
};

// Lightness curve for DCP output from raw shots: 8-bit grey 127 becomes 150.
const xyPair kLightnessCurve[] = {{0.0f, 0.0f}, {49.80392f, 58.82353f}, {100.0f, 100.0f}};

// The repaired text as the parsers read it: UTF-8 taken to Latin-1 bytes.
QByteArray repairedBytes(const std::string& repaired)
{
    return QString::fromUtf8(repaired.data(), int(repaired.size())).toLatin1();
}

// A device byte from a definition value: rounded half up, clamped to 0..255.
unsigned char deviceByte(const QString& value)
{
    // 12.4 gives 12, 12.5 gives 13 and 254.6 gives 255. Text that is no number converts to 0.
    const double t = std::trunc(value.toDouble() + 0.5);
    // Written as a negated test so that NaN also ends here; converting NaN to an integer type is
    // undefined.
    if (!(t > 0.0))
        return 0;
    if (t > 255.0)
        return 255;
    return static_cast<unsigned char>(t);
}

} // namespace

Target::Target()
    : columns_(0)
    , rows_(0)
    , referenceLines_(0)
    , definitionLines_(0)
    , noDevColors_(true)
    , numInputChannels_(0)
    , neutralizeLength_(0)
    , scaleRGBFactor_(1.0)
{
}

// The copy shares the patches, so a value set on a patch through one target shows in the other.
// The neutralize factors are duplicated and stay independent. The cache of repaired texts is not
// taken over. neutralizeLength_ stays 0 until the new array exists, so length and array agree
// throughout.
Target::Target(const Target& other)
    : spectralPrefix_(other.spectralPrefix_)
    , parseError_(other.parseError_)
    , columns_(other.columns_)
    , rows_(other.rows_)
    , referenceLines_(other.referenceLines_)
    , definitionLines_(other.definitionLines_)
    , patches_(other.patches_)
    , noDevColors_(other.noDevColors_)
    , numInputChannels_(other.numInputChannels_)
    , neutralizeLength_(0)
    , scaleRGBFactor_(other.scaleRGBFactor_)
{
    if (other.neutralizeFactors_) {
        neutralizeFactors_.reset(new double[other.neutralizeLength_]());
        std::copy(other.neutralizeFactors_.get(), other.neutralizeFactors_.get() + other.neutralizeLength_,
                  neutralizeFactors_.get());
        neutralizeLength_ = other.neutralizeLength_;
    }
}

Target& Target::operator=(const Target& other)
{
    if (this != &other) {
        // The copy is complete before anything here changes, so an exception while copying leaves
        // this target as it was. The old contents go away with the temporary; each side keeps its
        // own cache of repaired texts, as swap leaves that out.
        Target copy(other);
        swap(copy);
    }
    return *this;
}

Target::~Target() = default;

void Target::swap(Target& other)
{
    std::swap(spectralPrefix_, other.spectralPrefix_);
    std::swap(parseError_, other.parseError_);
    std::swap(columns_, other.columns_);
    std::swap(rows_, other.rows_);
    std::swap(referenceLines_, other.referenceLines_);
    std::swap(definitionLines_, other.definitionLines_);
    std::swap(patches_, other.patches_);
    std::swap(noDevColors_, other.noDevColors_);
    std::swap(numInputChannels_, other.numInputChannels_);
    std::swap(neutralizeFactors_, other.neutralizeFactors_);
    std::swap(neutralizeLength_, other.neutralizeLength_);
    std::swap(scaleRGBFactor_, other.scaleRGBFactor_);
}

int Target::rows() const
{
    return rows_;
}

void Target::rows(int n)
{
    rows_ = n;
}

int Target::columns() const
{
    return columns_;
}

void Target::columns(int n)
{
    columns_ = n;
}

int Target::referenceLines() const
{
    return referenceLines_;
}

int Target::definitionLines() const
{
    return definitionLines_;
}

PatchIF* Target::patch(unsigned int index) const
{
    // An index past the end gives null, which callers have to test for.
    return index < patches_.size() ? patches_[index].get() : nullptr;
}

PatchIF* Target::patch(unsigned int column, unsigned int row)
{
    const int cols = columns();
    // Patches are stored row by row: with 12 columns, column 3 of row 2 is 3 + 2 * 12 = 27. The
    // 64-bit product cannot wrap round to a small, valid-looking index. A negative column count is
    // taken as 0.
    const unsigned long long index =
        static_cast<unsigned long long>(column) + static_cast<unsigned long long>(row) * unsigned(std::max(cols, 0));
    return index < patches_.size() ? patches_[size_t(index)].get() : nullptr;
}

const QString& Target::parseError()
{
    return parseError_;
}

void Target::setNumInputChannels(unsigned int n)
{
    // Only growth reallocates. New entries are 0, which hasNeutralizeFactors treats as not set.
    // Going from 3 to 1 and then to 4 keeps only the first factor, because values are carried over
    // up to the current count and not up to the array length.
    if (n > numInputChannels_) {
        std::unique_ptr<double[]> factors(new double[n]());
        const unsigned int keep = std::min(numInputChannels_, neutralizeLength_);
        for (unsigned int k = 0; k < keep; ++k)
            factors[k] = neutralizeFactors_[k];
        neutralizeFactors_ = std::move(factors);
        neutralizeLength_ = n;
    }
    numInputChannels_ = n;
}

void Target::setNeutralizeFactor(unsigned int i, double v)
{
    if (neutralizeFactors_ && i < numInputChannels_ && i < neutralizeLength_)
        neutralizeFactors_[i] = v;
}

void Target::resetNeutralizeFactors()
{
    if (!neutralizeFactors_)
        return;
    for (unsigned int k = 0; k < numInputChannels_ && k < neutralizeLength_; ++k)
        neutralizeFactors_[k] = 0.0;
}

unsigned int Target::numInputChannels() const
{
    return numInputChannels_;
}

bool Target::hasNeutralizeFactors(unsigned int n) const
{
    if (!neutralizeFactors_ || numInputChannels_ < n || neutralizeLength_ < n)
        return false;
    // Each of the first n factors must be greater than zero. The negated comparison also turns
    // down NaN.
    for (unsigned int k = 0; k < n; ++k) {
        if (!(neutralizeFactors_[k] > 0.0))
            return false;
    }
    return true;
}

double Target::neutralizeFactor(unsigned int i) const
{
    if (!neutralizeFactors_ || i >= numInputChannels_ || i >= neutralizeLength_)
        return 0.0;
    return neutralizeFactors_[i];
}

void Target::setScaleRGBFactor(double f)
{
    scaleRGBFactor_ = f;
}

void Target::resetScaleRGBFactor()
{
    scaleRGBFactor_ = 1.0;
}

double Target::scaleRGBFactor() const
{
    return scaleRGBFactor_;
}

bool Target::refIsISO12642(const QString& text)
{
    // The test is a plain search for the keyword, in capitals only, so BEGIN_DATA_FORMAT satisfies
    // it as well.
    return text.contains(QLatin1String("BEGIN_DATA"), Qt::CaseSensitive);
}

std::string Target::cgats_max_korrigieren_proxy(const QString& text)
{
    // The whole text is the key, so counting and then filling from the same reference repairs it
    // just once. Entries stay for the life of the target unless other code removes them.
    auto it = repairedTexts_.constFind(text);
    if (it != repairedTexts_.constEnd())
        return it.value();
    const QByteArray bytes = text.toLatin1();
    // Latin-1 has one byte per QChar, which is why the length of the text is also the length of
    // the byte array.
    std::string repaired = cgats_max_korrigieren(bytes.constData(), static_cast<unsigned long>(text.size()));
    repairedTexts_.insert(text, repaired);
    return repaired;
}

int Target::loadReferenceFromISO12642(QString const& text, unsigned int mode)
{
    if (text.isEmpty()) {
        qCDebug(lcTrace, "Target::loadReferenceFromISO12642: refData empty");
        return kLoadEmptyReference;
    }
    QBuffer buffer;
    buffer.setData(repairedBytes(cgats_max_korrigieren_proxy(text)));
    buffer.open(QIODevice::ReadOnly);
    return loadReferenceFromISO12642(buffer, mode);
}

// Parses the reference, then either counts its sets or fills the patches. In fill mode the row
// count and the numbers are checked before the first patch changes, so a refused reference leaves
// the old colours in place. Rows are matched to patches by order alone: an ignored patch takes no
// row, and the next patch gets the row it would have had.
int Target::loadReferenceFromISO12642(QBuffer& buffer, unsigned int mode)
{
    // The context of this load's spectral colours; each such colour keeps it alive.
    const std::shared_ptr<const csContext> context = std::make_shared<csContext>();
    parseError_ = QString();
    if (!buffer.isOpen())
        buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    KorvelmarkFile_Parser parser(scanner);
    if (parser.parse() != 0) {
        parseError_ = parser.parseErrorText;
        // Drops the count of an earlier reference, so that a later definition is not compared with
        // it.
        referenceLines_ = 0;
        return kLoadParseError;
    }
    if (mode == kModeCount) {
        referenceLines_ = parser.numberOfSets;
        return kLoadOk;
    }
    // An unknown mode shares the result code of a reference without colour columns.
    if (mode != kModeFill)
        return kLoadNoColorSpace;

    const int space = findTargetColorSpace(parser);
    if (space == kSpaceNone)
        return kLoadNoColorSpace;
    int start = 0, end = 0, step = 0;
    const bool spectra = space == kSpaceSpectral && retrieveSpectrumSettings(parser, start, end, step);
    if (space == kSpaceSpectral && !spectra)
        return kLoadOk;

    // Every patch that is not ignored takes one row; a reference with fewer
    // rows would leave patches black.
    long long needed = 0;
    for (const auto& p : patches_) {
        if (p->type() != PatchIF::PatchIgnore)
            ++needed;
    }
    // A chart of 24 patches with 4 ignored needs 20 rows. More rows than needed are accepted and
    // the surplus is not read.
    if (needed > std::max(parser.numberOfSets, 0)) {
        qCDebug(lcTrace, "Target::loadReferenceFromISO12642: %d data sets for %lld patches", parser.numberOfSets, needed);
        return kLoadCountMismatch;
    }

    // NaN, an infinity or a number beyond double's range is no colour: such a
    // reference is refused before any patch takes a value from it.
    const auto finiteRows = [&parser, needed](const std::vector<int>& columns) {
        for (long long row = 0; row < needed; ++row) {
            for (const int column : columns) {
                // Text that is no number converts to 0 and passes; an overflowing number converts
                // to an infinity and is refused.
                if (!std::isfinite(parser.getColumnValue(int(row), column).toDouble()))
                    return false;
            }
        }
        return true;
    };

    int r = 0;
    if (space == kSpaceLab || space == kSpaceXYZ) {
        const QString n0 = QLatin1String(space == kSpaceLab ? "LAB_L" : "XYZ_X");
        const QString n1 = QLatin1String(space == kSpaceLab ? "LAB_A" : "XYZ_Y");
        const QString n2 = QLatin1String(space == kSpaceLab ? "LAB_B" : "XYZ_Z");
        // Column positions are looked up once by name, so the file may list the three columns in
        // any order.
        const int c0 = parser.columnIndex(n0), c1 = parser.columnIndex(n1), c2 = parser.columnIndex(n2);
        if (!finiteRows({c0, c1, c2}))
            return kLoadBadValue;
        for (const auto& p : patches_) {
            if (p->type() == PatchIF::PatchIgnore)
                continue;
            const double v0 = parser.getColumnValue(r, c0).toDouble();
            const double v1 = parser.getColumnValue(r, c1).toDouble();
            const double v2 = parser.getColumnValue(r, c2).toDouble();
            if (space == kSpaceLab)
                p->setLab(v0, v1, v2);
            else
                p->setXYZ(v0, v1, v2);
            ++r;
        }
        return kLoadOk;
    }

    // n counts the steps, not the bands: 400 to 700 by 10 gives n = 30, hence the 31 entries below
    // and the loops that run up to and including n.
    const int n = (end - start) / step;
    std::vector<int> bands(size_t(n) + 1);
    for (int k = 0; k <= n; ++k)
        bands[size_t(k)] = parser.columnIndex(spectralPrefix_ + QString::number(start + k * step));
    if (!finiteRows(bands))
        return kLoadBadValue;
    std::vector<double> values(size_t(n) + 1);
    // Taken over the whole chart, because a single patch cannot tell the scale: a dark patch at
    // 2.5 percent would pass for a fraction when looked at alone.
    double largest = 0.0;
    for (const auto& p : patches_) {
        if (p->type() == PatchIF::PatchIgnore)
            continue;
        for (int k = 0; k <= n; ++k) {
            values[size_t(k)] = parser.getColumnValue(r, bands[size_t(k)]).toDouble();
            largest = std::max(largest, values[size_t(k)]);
        }
        // This overload shares ownership of the context, which is local to the load and is needed
        // again whenever the colour is recomputed.
        p->setSpect(values.data(), n + 1, start, step, context);
        ++r;
    }
    // A second pass, since the scale is known only after the last row. Scaling comes first because
    // it makes a new colour and computes Lab from the full spectrum as read. Resampling leaves
    // these values alone; in the reverse order they would come from the shortened grid.
    for (const auto& p : patches_) {
        if (largest > kPercentThreshold)
            p->scaleSpect(0.01);
        p->normSpect(kNormCount, kNormStart, kNormStep);
    }
    return kLoadOk;
}

// Decides which columns supply the reference colours: spectra win over XYZ, and XYZ wins over Lab.
// Each kind gets its own pass, so the order of columns in the file cannot change that ranking. For
// spectra it also stores the prefix in spectralPrefix_, from which retrieveSpectrumSettings and
// the fill loop build their column names; it must therefore run before them.
int Target::findTargetColorSpace(KorvelmarkFile_Parser& parser)
{
    const QStringList columns = parser.getOrderedColumns();
    for (const QString& c : columns) {
        for (const char* prefix : kSpectralPrefixes) {
            if (c.startsWith(QLatin1String(prefix))) {
                spectralPrefix_ = QLatin1String(prefix);
                return kSpaceSpectral;
            }
        }
    }
    for (const QString& c : columns) {
        if (c.startsWith(QLatin1String("XYZ_")))
            return kSpaceXYZ;
    }
    for (const QString& c : columns) {
        if (c.startsWith(QLatin1String("LAB_")))
            return kSpaceLab;
    }
    return kSpaceNone;
}

// Finds the first wavelength, the last one and the step. A spectrum block with three positive
// values is used when present; otherwise the grid is worked out from the column names. False means
// no regular grid, and the outputs are then not set.
bool Target::retrieveSpectrumSettings(KorvelmarkFile_Parser& parser, int& start, int& end, int& step)
{
    if (parser.spectrumStart() >= 1 && parser.spectrumEnd() >= 1 && parser.spectrumInc() >= 1) {
        // A block whose end lies before its start has no grid.
        if (parser.spectrumEnd() < parser.spectrumStart() ||
            (parser.spectrumEnd() - parser.spectrumStart()) / parser.spectrumInc() >
                KorvelmarkFile_Parser::kMaxSpectrumColumns)
            return false;
        start = parser.spectrumStart();
        end = parser.spectrumEnd();
        step = parser.spectrumInc();
        return true;
    }

    int first = kSearchNone, last = 0, count = 0;
    for (int nm = kSearchFirst; nm < kSearchBelow; nm += kSearchStep) {
        if (parser.columnIndex(spectralPrefix_ + QString::number(nm)) != -1) {
            first = std::min(first, nm);
            last = std::max(last, nm);
            ++count;
        }
    }
    // Two different wavelengths are the least that define a step; this also keeps the division
    // below away from zero.
    if (first >= kSearchNone || count < 2 || first >= last)
        return false;
    // Assumes even spacing: 18 columns from 380 to 720 give 340 / 17 = 20. The step is at least
    // 10, because the columns found lie 10 nm or more apart, so the loop below always advances.
    const int inc = (last - first) / (count - 1);
    // Confirms the assumed spacing. Columns at 400, 410 and 430 would give a step of 15, and the
    // missing 415 turns the grid down. The last wavelength needs no check, as it was found above.
    for (int nm = first; nm < last; nm += inc) {
        if (parser.columnIndex(spectralPrefix_ + QString::number(nm)) == -1)
            return false;
    }
    // Stored in the parser too, so that its spectrum settings agree with the grid in use.
    parser.setSpectrumStart(first);
    parser.setSpectrumEnd(last);
    parser.setSpectrumInc(inc);
    start = first;
    end = last;
    step = inc;
    return true;
}

// Repairs the text without the cache and loads it. Any failure of that load, including a count
// mismatch, sets rows and columns to 0, so the grid lookups of a caller find no cells. Empty text
// returns earlier and leaves the grid unchanged.
int Target::loadDefFromISO12642(const QString& text)
{
    if (text.isEmpty()) {
        qCDebug(lcTrace, "Target::loadDefFromISO12642: empty TargetData");
        return kLoadEmptyDefinition;
    }
    const QByteArray bytes = text.toLatin1();
    QBuffer buffer;
    buffer.setData(repairedBytes(cgats_max_korrigieren(bytes.constData(), static_cast<unsigned long>(text.size()))));
    buffer.open(QIODevice::ReadOnly);
    const int result = loadDefFromISO12642(buffer);
    if (result != kLoadOk) {
        qCDebug(lcTrace, "loadDef not ok.");
        rows_ = 0;
        columns_ = 0;
    }
    return result;
}

// Builds one patch per data set. A parse error keeps the existing patches; once parsing succeeds
// they are replaced, even when the counts then turn out to differ. Needs referenceLines_ from an
// earlier reference load in count mode.
int Target::loadDefFromISO12642(QBuffer& buffer)
{
    parseError_ = QString();
    if (!buffer.isOpen())
        buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    KorvelmarkFile_Parser parser(scanner);
    if (parser.parse() != 0) {
        referenceLines_ = 0;
        parseError_ = parser.parseErrorText;
        return kLoadParseError;
    }

    patches_.clear();
    definitionLines_ = 0;
    const int control = parser.columnIndex(QStringLiteral("CONTROL"));
    const int rgb[3] = {parser.columnIndex(QStringLiteral("RGB_R")), parser.columnIndex(QStringLiteral("RGB_G")),
                        parser.columnIndex(QStringLiteral("RGB_B"))};
    const int sampleLoc = parser.columnIndex(QStringLiteral("SAMPLE_LOC"));
    const int sampleId = parser.columnIndex(QStringLiteral("SAMPLE_ID"));
    // The first row speaks for the whole chart: device colours are read only if all three RGB
    // fields are there. The test is for null and not for empty.
    if (!parser.getColumnValue(0, rgb[0]).isNull() && !parser.getColumnValue(0, rgb[1]).isNull() &&
        !parser.getColumnValue(0, rgb[2]).isNull())
        noDevColors_ = false;

    const int sets = std::max(parser.numberOfSets, 0);
    patches_.reserve(size_t(sets));
    for (int i = 0; i < sets; ++i) {
        std::shared_ptr<Patch> p = std::make_shared<Patch>();
        if (!noDevColors_)
            p->setNumDevChannels(3);
        const QString code = parser.getColumnValue(i, control);
        p->setControl(code);
        for (const ControlCode& c : kControlCodes) {
            if (code == QLatin1String(c.code)) {
                p->setType(c.type);
                p->setPrimary(c.primary);
                if (c.counted)
                    ++definitionLines_;
                break;
            }
        }
        if (!noDevColors_) {
            for (int k = 0; k < 3; ++k)
                p->setDevColor(k, deviceByte(parser.getColumnValue(i, rgb[k])));
        }
        // The location on the chart is the preferred name; the sample ID stands in when it is
        // empty.
        QString name = parser.getColumnValue(i, sampleLoc);
        if (name.isEmpty())
            name = parser.getColumnValue(i, sampleId);
        p->setName(name);
        patches_.push_back(std::move(p));
    }
    return definitionLines_ == referenceLines_ ? kLoadOk : kLoadCountMismatch;
}

// Lifts the lightness of the reference colours in place and leaves a and b alone. It starts from
// the current Lab values, so a second call lifts them again.
void Target::ACRCorrectLightness()
{
    // The middle point is the grey pair on the L scale: 127 / 255 * 100 = 49.80392 and 150 / 255 *
    // 100 = 58.82353.
    const std::vector<xyPair> curve(std::begin(kLightnessCurve), std::end(kLightnessCurve));
    for (const auto& p : patches_) {
        if (p->type() == PatchIF::PatchIgnore)
            continue;
        const float L = float(p->lab(0)), a = float(p->lab(1)), b = float(p->lab(2));
        // Lab reads as three zeros when a patch has no reference colour, and such a patch must not
        // be given one here. A true black is skipped by the same test.
        if (L == 0.0f && a == 0.0f && b == 0.0f)
            continue;
        bool ok = false;
        const float lifted = spline1(curve, 1.0f, L, &ok);
        if (ok)
            p->setLab(lifted, a, b);
    }
}

// ---- Engine input files -------------------------------------------------------

namespace {

const char kIdentity[] = "\"Korvelmark Ostrel\"";
// Measured means are 16-bit; the files carry them on the 8-bit scale.
const double kSampleScale = 257.0;
// Full scale of the files: the largest 16-bit mean, 65535, divided by 257 is 255.
const double kByteMax = 255.0;
const int kValueWidth = 6;
const int kLabPrecision = 2;
const int kSpectrumPrecision = 4;
const unsigned long kObserver10 = 1;
// Must be as long as kValueWidth. The final count is written over it in place, padded with spaces;
// any other length would damage the line break after it or leave marks behind.
const char kPlaceholder[] = "######";

// Covers the early returns, where a failed close no longer matters. Files that must be complete go
// through closeFile, which reports errors.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

void appendInt(std::string& out, long long v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// printf "%<width>.<precision>f" without the C library's locale.
void appendFixed(std::string& out, double v, int width, int precision)
{
    // Large enough for any double at the precisions used here: up to 309 digits before the point,
    // plus sign, point and decimals. The width only pads and never cuts, so 12.5 at width 6 and
    // precision 2 becomes one space and 12.50, while -100.25 takes seven characters.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
    const int len = r.ec == std::errc() ? int(r.ptr - buf) : 0;
    if (len < width)
        out.append(size_t(width - len), ' ');
    out.append(buf, size_t(len));
}

// A CONTROL code as one data field: Latin-1, every byte that a reader could
// take for a field or line break, a quote or a comment becomes '_'; an empty
// code is written as "N".
std::string controlField(const QString& code)
{
    std::string out = code.toLatin1().toStdString();
    for (char& c : out) {
        // Compared as unsigned, because bytes from 0x80 up are negative where char is signed and
        // would count as control characters.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7f || c == '"' || c == '#')
            c = '_';
    }
    if (out.empty())
        out = "N";
    return out;
}

// A name between double quotes on one header line: control characters and
// quotes become '_'.
std::string quotedName(const QString& name)
{
    // Spaces and # may stay, unlike in controlField, because the quotes hold the name together as
    // one field.
    std::string out = name.toLatin1().toStdString();
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < ' ' || u == 0x7f || c == '"')
            c = '_';
    }
    return "\"" + out + "\"";
}

// Gives the name for the ILLUMINANT header line. The numbered families rely on consecutive enum
// values: IllumF1 + 6 becomes CIE_F7. An illuminant outside these lists gives an empty string, and
// the caller then turns to the name of the illuminant file.
QString standardIlluminantName(int illuminant)
{
    switch (illuminant) {
    case csContext::IllumD50:
        return QStringLiteral("CIE_D50");
    case csContext::IllumA:
        return QStringLiteral("CIE_A");
    case csContext::IllumD65:
        return QStringLiteral("CIE_D65");
    case csContext::IllumE:
        return QStringLiteral("CIE_E");
    case csContext::IllumD55:
        return QStringLiteral("CIE_D55");
    case csContext::IllumD75:
        return QStringLiteral("CIE_D75");
    case csContext::IllumB:
        return QStringLiteral("CIE_B");
    case csContext::IllumC:
        return QStringLiteral("CIE_C");
    default:
        break;
    }
    if (illuminant >= csContext::IllumF1 && illuminant <= csContext::IllumF12)
        return QStringLiteral("CIE_F%1").arg(illuminant - csContext::IllumF1 + 1);
    if (illuminant >= csContext::IllumFL3_1 && illuminant <= csContext::IllumFL3_15)
        return QStringLiteral("CIE_FL3_%1").arg(illuminant - csContext::IllumFL3_1 + 1);
    if (illuminant >= csContext::IllumHP1 && illuminant <= csContext::IllumHP5)
        return QStringLiteral("CIE_HP%1").arg(illuminant - csContext::IllumHP1 + 1);
    return QString();
}

bool writeAll(FILE* f, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

// Closes the file; false when a write before or the close failed.
bool closeFile(FilePtr& f)
{
    // Ownership is given up first so that the deleter does not close the file a second time. The
    // error flag has to be read before fclose, after which the stream may not be touched. fclose
    // writes out buffered data, so a full disk may show only there. The pointer must hold an open
    // file.
    FILE* raw = f.release();
    const bool failed = std::ferror(raw) != 0;
    return std::fclose(raw) == 0 && !failed;
}

// Overwrites the six-character set-count placeholder at pos.
bool fillPlaceholder(const QString& path, unsigned long pos, unsigned long count)
{
    // Update mode keeps the contents and allows writing in the middle; append mode would put the
    // number at the end whatever the position.
    FilePtr f(std::fopen(path.toUtf8().constData(), "r+b"));
    if (!f)
        return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(f.get());
    // The position is compared with the size before the subtraction, which would otherwise wrap.
    // The - 1 takes off the terminating zero of the literal.
    if (size < 0 || pos > static_cast<unsigned long>(size) ||
        static_cast<unsigned long>(size) - pos < sizeof kPlaceholder - 1)
        return false;
    if (std::fseek(f.get(), long(pos), SEEK_SET) != 0)
        return false;
    std::string text;
    appendFixed(text, double(count), kValueWidth, 0);
    if (!writeAll(f.get(), text))
        return false;
    return closeFile(f);
}

} // namespace

// Writes one chart to the reference and the measurement file. The call with first set creates both
// files, writes the headers and sets setCount and the two positions; later calls append and need
// those three values handed back unchanged. The call with last set closes the data blocks. Row n
// of one file belongs to row n of the other. The return value covers limits and file errors, while
// badData reports on the measured numbers, so a caller has to look at both.
bool Target::saveForProfile(const QString& referencePath, const QString& measurementPath, bool first, bool last,
                            unsigned long& setCount, unsigned long& referenceSetsPos,
                            unsigned long& measurementSetsPos, csContext::Observer observer,
                            csContext::Illuminant illuminant, const QString& illuminantFile, bool& badData,
                            bool neutralize, const kvlr_BezierLut* lut, const kvlr_Spline1* spline, double gamma,
                            double maxValue, bool labOnly)
{
    bool nanSeen = false;
    bool positiveSeen = false;
    // Each return goes through here, so badData is set on failures too. It is also true when no
    // measured value above zero was seen, which includes a return before any row was handled.
    const auto finish = [&](bool result) {
        badData = nanSeen || !positiveSeen;
        if (badData)
            qCDebug(lcTrace, "found NaN: %d, pixel values != 0: %d", int(nanSeen), int(positiveSeen));
        return result;
    };

    // The grid's cells in row order; cells without a patch are left out of every step.
    std::vector<Patch*> cells;
    for (int r = 0; r < rows(); ++r) {
        for (int c = 0; c < columns(); ++c) {
            // patch() returns the interface, but patches_ holds Patch objects, so the downcast is
            // valid.
            if (PatchIF* p = patch(unsigned(c), unsigned(r)))
                cells.push_back(static_cast<Patch*>(p));
        }
    }
    // Tested before the files are opened, so a refused chart leaves them untouched. A first call
    // ignores the old setCount, as it is about to be reset.
    if ((first ? 0 : setCount) + cells.size() > kMaxSets) {
        qCDebug(lcTrace, "Target::saveForProfile: more than %lu data sets", kMaxSets);
        return finish(false);
    }

    // 1. Spectral grid of the reference rows.
    int spStart = 0, spEnd = 0, spStep = 0, bands = 0;
    if (!labOnly) {
        // The first patch with a spectrum sets the grid for all rows; 400 to 700 by 10 gives 31
        // bands.
        for (const Patch* p : cells) {
            if (p->hasSpectrum()) {
                spStart = p->spMin();
                spEnd = p->spMax();
                spStep = p->spInc();
                bands = spStep > 0 ? (spEnd - spStart) / spStep + 1 : 0;
                break;
            }
        }
    }

    // 2. and 3. Contexts of the reference colours and of their Lab values.
    csContext refContext;
    csContext labContext;
    if (bands > 0) {
        refContext.setPreferredSpectralResolution(unsigned(spStart), unsigned(spEnd), unsigned(spStep));
        labContext.setPreferredSpectralResolution(unsigned(spStart), unsigned(spEnd), unsigned(spStep));
    }
    refContext.setObserver(observer);
    labContext.setObserver(observer);

    QString illuminantName = standardIlluminantName(illuminant);
    if (illuminantName.isEmpty() && !illuminantFile.isEmpty()) {
        const QFileInfo info(illuminantFile);
        if (info.exists())
            illuminantName = info.completeBaseName();
        else
            qCDebug(lcTrace, "failed to set illuminant: '%s'", qUtf8Printable(illuminantFile));
    }
    if (illuminant != csContext::IllumCustom)
        refContext.setIlluminant(illuminant);
    if (illuminant == csContext::IllumCustom && !illuminantFile.isEmpty()) {
        std::unique_ptr<IlluminantIF> custom(IlluminantIF::create());
        QString message;
        int start = 0, end = 0, inc = 0;
        // A file that does not load, or whose grid is unusable, leaves the illuminant of
        // refContext as it was, and the export carries on.
        if (custom && custom->loadFromFile(illuminantFile, message) == 0) {
            custom->getIlluminantSpectrum(start, end, inc);
            if (start != 0 && end != 0 && inc > 0 && end >= start) {
                const int count = (end - start) / inc + 1;
                std::vector<float> samples(static_cast<size_t>(count));
                for (int k = 0; k < count; ++k)
                    samples[size_t(k)] = float(custom->band(k));
                const csSpectrum spectrum(samples.data(), unsigned(count), unsigned(start), unsigned(inc));
                refContext.refinePreferredSpectralResolution(unsigned(start), unsigned(end), unsigned(inc));
                refContext.setIlluminantSpectrum(spectrum);
            }
        }
    }

    // 4. Shading maxima and the brightest shading channel.
    double shadingMax[3] = {0.0, 0.0, 0.0};
    for (const Patch* p : cells) {
        for (int k = 0; k < 3; ++k) {
            const double s = p->sampledShading(k) / kSampleScale;
            if (s > 0.0 && s > shadingMax[k])
                shadingMax[k] = s;
        }
    }
    // Picks the channel with the highest shading maximum; on a tie the lower channel number wins.
    int brightest = 0;
    if (shadingMax[2] > shadingMax[0] && shadingMax[2] > shadingMax[1])
        brightest = 2;
    else if (shadingMax[1] > shadingMax[0])
        brightest = 1;
    // Stays 0 when no shading was measured, which switches the shading correction off further
    // down.
    const double shadingTop = std::max({shadingMax[0], shadingMax[1], shadingMax[2]});

    // Applies just one tone curve: the table if given, else the spline, else the gamma. Gamma 0
    // and 1 both mean no change. With gamma 2, 63.75 becomes 255 * sqrt(0.25) = 127.5.
    const auto curve = [&](double v) {
        if (lut)
            return lut->apply(v / kByteMax) * kByteMax;
        if (spline)
            return spline->apply(v / kByteMax, 1.0) * kByteMax;
        if (gamma != 0.0 && gamma != 1.0)
            return kByteMax * std::pow(v / kByteMax, 1.0 / gamma);
        return v;
    };
    const auto clampByte = [](double v) { return v < 0.0 ? 0.0 : (v > kByteMax ? kByteMax : v); };

    // 5. Files.
    const char* mode = first ? "wb" : "ab";
    FilePtr refFile(std::fopen(referencePath.toUtf8().constData(), mode));
    if (!refFile)
        return finish(false);
    FilePtr measFile(std::fopen(measurementPath.toUtf8().constData(), mode));
    if (!measFile)
        return finish(false);

    std::string ref;
    std::string meas;
    ref.reserve(cells.size() * size_t(40 + 8 * bands));
    meas.reserve(cells.size() * 40);

    // 6. Headers.
    if (first) {
        const Patch* header = nullptr;
        // The first measured patch describes the files: its channel count sets the columns of the
        // measurement header. The other patches should have as many channels, because each row is
        // written with its own count.
        for (const Patch* p : cells) {
            if (p->numInputChannels() > 0) {
                header = p;
                break;
            }
        }
        if (!header)
            return finish(false);
        // Rows carry spectra only under a header that declares them.
        if (!header->hasSpectrum())
            bands = 0;

        ref += "IS12642\n";
        ref += std::string("DESCRIPTOR\t") + kIdentity + "\n";
        ref += std::string("MATERIAL\t") + kIdentity + "\n";
        ref += std::string("MANUFACTURER\t") + kIdentity + "\n";
        ref += "ILLUMINANT\t" + quotedName(illuminantName) + "\n";
        ref += unsigned(observer) == kObserver10 ? "OBSERVER\t\"10\"\n" : "OBSERVER\t\"2\"\n";
        ref += "CREATED\t\"xxx\"\n";
        ref += "PROD_DATE\t\"xxx\"\n";
        ref += std::string("SERIAL\t") + kIdentity + "\n";
        ref += "NUMBER_OF_FIELDS\t";
        // Five fixed fields plus the bands. The bands number steps + 1, hence the 6: 400 to 700 by
        // 10 gives 30 + 6 = 36.
        appendInt(ref, bands > 0 ? (spEnd - spStart) / spStep + 6 : 5);
        ref += "\nBEGIN_DATA_FORMAT\n";
        if (bands > 0) {
            ref += "SAMPLE_ID\tCONTROL\tLAB_L\tLAB_A\tLAB_B\t";
            for (int nm = spStart; nm <= spEnd; nm += spStep) {
                ref += "R_";
                appendInt(ref, nm);
                ref += '\t';
            }
            ref += '\n';
        } else {
            ref += "SAMPLE_ID\tCONTROL\tLAB_L\tLAB_A\tLAB_B\n";
        }
        ref += "END_DATA_FORMAT\nNUMBER_OF_SETS\t";
        // The length of the text so far is also the offset in the file, because a first call
        // starts with an empty file and writes this text from its beginning.
        referenceSetsPos = ref.size();
        ref += kPlaceholder;
        ref += "\nBEGIN_DATA\n";

        const int channels = header->numInputChannels();
        meas += "IS12642\n";
        meas += std::string("DESCRIPTOR\t") + kIdentity + "\n";
        meas += std::string("MATERIAL\t") + kIdentity + "\n";
        meas += std::string("MANUFACTURER\t") + kIdentity + "\n";
        meas += "CREATED\t\"xxx\"\n";
        meas += "PROD_DATE\t\"xxx\"\n";
        meas += std::string("SERIAL\t") + kIdentity + "\n";
        meas += "KEYWORD\t\"CONTROL\"\n";
        meas += "NUMBER_OF_FIELDS\t";
        appendInt(meas, channels + 2);
        meas += "\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCONTROL";
        static const char* const kRgbNames[] = {"RGB_R", "RGB_G", "RGB_B"};
        // Channels are numbered from 1 here: the first three are named as RGB, the fourth becomes
        // MCLR_4.
        for (int k = 1; k <= channels; ++k) {
            meas += '\t';
            if (k <= 3) {
                meas += kRgbNames[k - 1];
            } else {
                meas += "MCLR_";
                appendInt(meas, k);
            }
        }
        meas += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t";
        measurementSetsPos = meas.size();
        meas += kPlaceholder;
        meas += "\nBEGIN_DATA\n";
        // Also serves as SAMPLE_ID, so the numbering runs on across the charts that are appended.
        setCount = 0;
    }

    // 7. Channel maxima for the maxValue scaling.
    int channelCount = -1;
    std::vector<double> channelMax;
    for (const Patch* p : cells) {
        const int n = p->numInputChannels();
        if (n <= 0)
            continue;
        // The first measured patch fixes the number of channels and supplies the starting maxima;
        // the others can only raise them.
        if (channelCount < 0) {
            channelCount = n;
            channelMax.assign(size_t(n), 0.0);
            for (int k = 0; k < n; ++k)
                channelMax[size_t(k)] = p->sampledColor(k) / kSampleScale;
            continue;
        }
        for (int k = 0; k < channelCount; ++k) {
            const double v = p->sampledColor(k) / kSampleScale;
            if (v > channelMax[size_t(k)])
                channelMax[size_t(k)] = v;
        }
    }
    double top = 0.0;
    bool topSet = false;
    // The count is still -1 when nothing was measured, and must be ruled out before the conversion
    // to unsigned.
    const bool neutralizeMax = neutralize && channelCount > 0 && hasNeutralizeFactors(unsigned(channelCount));
    // The maxima pass through the same neutralizing and tone curve as the rows do, because the
    // scaling is applied after those steps. With a top of 200 and maxValue 250, a row value of 100
    // becomes 125.
    for (int k = 0; k < channelCount; ++k) {
        double m = channelMax[size_t(k)];
        if (neutralizeMax)
            m = clampByte(m * neutralizeFactor(unsigned(k)));
        m = curve(m);
        if (!topSet || m > top)
            top = m;
        topSet = true;
    }
    const bool scaleToMax = maxValue != 0.0 && top > 0.0;

    // 9. and 10. One measurement row and one reference row per patch.
    const QString ignored = QStringLiteral("I");
    std::vector<float> zeros;
    // Each cell gives one row in both files under the same number, ignored ones included, so that
    // the rows stay in step.
    for (Patch* p : cells) {
        // Primaries keep their code only in the first chart. In appended charts they are written
        // as N, in both files, so that repeats are not marked as primaries again.
        const std::string control =
            !first && p->primary() != PatchIF::PrimaryNone ? std::string("N") : controlField(p->control());

        appendInt(meas, static_cast<long long>(setCount));
        meas += '\t';
        meas += control;
        meas += '\t';
        const int n = p->numInputChannels();
        const bool neutralizeRow = neutralize && hasNeutralizeFactors(unsigned(std::max(n, 0)));
        for (int k = 0; k < n; ++k) {
            double v = p->sampledColor(k) / kSampleScale;
            // Both checks look at the value as measured, before any correction could hide or
            // create such a number.
            if (std::isnan(v))
                nanSeen = true;
            if (v > 0.0)
                positiveSeen = true;
            // Evens out the light with one shading channel for all colour channels. At a top of
            // 200 and a local shading of 180, a value of 100 becomes 100 / 0.9 = 111.11. When
            // shading exists the neutralize factors are not used, not even for a patch whose own
            // shading is zero.
            if (shadingTop > 0.0) {
                const double s = p->sampledShading(brightest) / kSampleScale;
                if (s > 0.0)
                    v = v / (s / shadingTop);
            } else if (neutralizeRow) {
                v = clampByte(v * neutralizeFactor(unsigned(k)));
            }
            v = curve(v);
            if (scaleToMax)
                v = v * maxValue / top;
            appendFixed(meas, v, kValueWidth, kLabPrecision);
            meas += '\t';
        }
        meas += '\n';

        // Makes a spectral colour recompute its XYZ under the chosen illuminant and observer;
        // colours given as XYZ keep their values. The Lab written out comes from labContext and
        // not from the patch.
        p->setContext(&refContext);
        const float X = float(p->xyz(0)), Y = float(p->xyz(1)), Z = float(p->xyz(2));
        float L = 0.0f, a = 0.0f, b = 0.0f;
        labContext.xyz2lab(X, Y, Z, &L, &a, &b);
        const bool isIgnored = p->control() == ignored;
        appendInt(ref, static_cast<long long>(setCount));
        ref += '\t';
        ref += control;
        ref += '\t';
        appendFixed(ref, isIgnored ? 0.0 : double(L), kValueWidth, kLabPrecision);
        ref += '\t';
        appendFixed(ref, isIgnored ? 0.0 : double(a), kValueWidth, kLabPrecision);
        ref += '\t';
        appendFixed(ref, isIgnored ? 0.0 : double(b), kValueWidth, kLabPrecision);
        ref += '\t';
        const csSpectrum* spectrum = isIgnored ? nullptr : p->spectrum();
        // The number of bands is fixed by the header, so each row writes as many. A patch without
        // a spectrum, or an ignored one, gives zeros, and a shorter spectrum repeats its last
        // value.
        for (int k = 0; k < bands; ++k) {
            double v = 0.0;
            if (spectrum && spectrum->num_ > 0)
                v = spectrum->values_[std::min(unsigned(k), spectrum->num_ - 1)];
            appendFixed(ref, v, kValueWidth, kSpectrumPrecision);
            ref += '\t';
        }
        ref += '\n';
        // refContext ends with this function, so the patch must let go of its pointer to it. Null
        // puts the colour back on the standard context.
        p->setContext(nullptr);
        ++setCount;
    }

    // 11. Data block ends after the last chart.
    if (last) {
        ref += "END_DATA\n";
        meas += "END_DATA\n";
    }
    // Both writes and both closes are done before any result is tested, so trouble with one file
    // does not leave the other half handled.
    const bool refWritten = writeAll(refFile.get(), ref);
    const bool measWritten = writeAll(measFile.get(), meas);
    const bool refClosed = closeFile(refFile);
    const bool measClosed = closeFile(measFile);
    if (!refWritten || !measWritten || !refClosed || !measClosed)
        return finish(false);

    // 12. Both files state the sets they hold.
    if (!fillPlaceholder(referencePath, referenceSetsPos, setCount) ||
        !fillPlaceholder(measurementPath, measurementSetsPos, setCount))
        return finish(false);
    return finish(true);
}
