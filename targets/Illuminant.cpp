/*
 * Loads an illuminant spectrum from a measurement file and answers queries about it.
 * loadFromFile() parses the file, works out the wavelength grid from the column names, averages
 * each column over the data sets and stores the result only when every step has succeeded. The
 * numeric accessors read that stored grid and report zeros as long as no bands are loaded.
 */
#include "Illuminant.h"

#include <algorithm>
#include <cmath>

#include <QDebug>
#include <QFile>
#include <QStringList>

#include "ISO12642_QFile_Scanner.h"
#include "KorvelmarkFile_Parser.h"
#include "PlatformReadFile.h"
#include "TraceLog.h"

namespace {

// Prefixes of spectral column names, in the order they are tried.
const char* const kSpectralPrefixes[] = { "R_", "nm", "SPECTRAL_" };

// Starting values of the grid search: above any plausible wavelength.
const int kSearchStart = 1000;
// An illuminant spectrum file, at most.
const qint64 kMaxIlluminantFileSize = 16 * 1024 * 1024;

} // namespace

Illuminant::Illuminant()
    : spmin_(0)
    , spmax_(0)
    , spinc_(0)
{
}

Illuminant::Illuminant(const Illuminant& other)
    : IlluminantIF()
    , spmin_(0)
    , spmax_(0)
    , spinc_(0)
    , name_(other.name_)
{
    qCDebug(lcTrace, "Name des Illuminant: %s", qUtf8Printable(name_));
    // Without valid bands the copy takes only the name and stays empty. Otherwise it gets its own
    // array, so the two objects share no band memory.
    if (other.bands_ && other.spmax_ >= other.spmin_ && other.spinc_ > 0) {
        const int n = other.bandCount();
        bands_.reset(new double[n]);
        std::copy(other.bands_.get(), other.bands_.get() + n, bands_.get());
        spmin_ = other.spmin_;
        spmax_ = other.spmax_;
        spinc_ = other.spinc_;
    }
}

Illuminant::~Illuminant()
{
    qCDebug(lcTrace, "Name des Illuminant: %s", qUtf8Printable(name_));
}

// Needs loaded bands, because spinc_ is 0 before that and would divide by zero. 380 to 730 in
// steps of 10 gives 350 / 10 + 1 = 36.
int Illuminant::bandCount() const
{
    return (spmax_ - spmin_) / spinc_ + 1;
}

void Illuminant::getIlluminantSpectrum(int& start, int& end, int& increment) const
{
    start = spmin();
    end = spmax();
    increment = spinc();
}

double Illuminant::band(int index) const
{
    if (!bands_ || index < 0 || index >= bandCount())
        return 0.0;
    return bands_[index];
}

int Illuminant::spmin() const
{
    return bands_ ? spmin_ : 0;
}

int Illuminant::spmax() const
{
    return bands_ ? spmax_ : 0;
}

int Illuminant::spinc() const
{
    return bands_ ? spinc_ : 0;
}

const QString& Illuminant::name() const
{
    return name_;
}

void Illuminant::setName(const QString& name)
{
    name_ = name;
}

// Returns 0 on success and 1 to 5 for the check that failed. A failed load leaves the previous
// spectrum in place; message is written only for codes 0, 2 and 5.
int Illuminant::loadFromFile(const QString& path, QString& message)
{
    QFile file;
    if (platform::openRegularFile(path, kMaxIlluminantFileSize, &file) != platform::ReadFileOk)
        return 1;

    ISO12642_QFile_Scanner scanner(&file);
    KorvelmarkFile_Parser parser(scanner);
    const int parsed = parser.parse();
    file.close();
    if (parsed != 0) {
        message = parser.parseErrorText;
        return 2;
    }

    const int sets = parser.numberOfSets;
    if (sets < 1)
        return 3;

    const QStringList columns = parser.getDefinedColumns();
    qCDebug(lcTrace, "columns: %s", qUtf8Printable(columns.join(QLatin1Char(','))));

    QString prefix;
    int min = kSearchStart;
    int inc = kSearchStart;
    int max = 0;
    for (const QString& column : columns) {
        if (parser.columnIndex(column) == -1)
            continue;
        // The first column that matches a prefix fixes it for the rest; columns with another
        // prefix are then ignored.
        if (prefix.isEmpty()) {
            for (const char* p : kSpectralPrefixes) {
                if (column.startsWith(QLatin1String(p))) {
                    prefix = QLatin1String(p);
                    break;
                }
            }
        }
        if (prefix.isEmpty() || !column.startsWith(prefix))
            continue;
        bool ok = false;
        int x = column.mid(prefix.size()).toInt(&ok, 10);
        // A suffix that is no number pulls min to 0 or below, under kMinWavelength, so the whole
        // load ends with code 4.
        if (!ok)
            x = 0;
        // min is updated first, so inc only takes positive gaps: 380, 390, 400 gives 10. A lone
        // column at 560 leaves inc at 1000 and makes one band.
        min = std::min(min, x);
        if (x > min)
            inc = std::min(inc, x - min);
        max = std::max(max, x);
    }
    if (max < min)
        return 4;
    // Wavelengths outside any spectrometer's range mean a bad file, and bound the grid below.
    if (min < kMinWavelength || max > kMaxWavelength || (max - min) / inc + 1 > kMaxBands)
        return 4;

    // Each grid step needs its own column: with R_380, R_390 and R_410, inc is 10 and R_400 is
    // reported missing.
    QString missing;
    for (int x = min; x <= max; x += inc) {
        const QString name = prefix + QString::number(x);
        if (parser.columnIndex(name) == -1)
            missing += QLatin1Char(' ') + name;
    }
    if (!missing.isEmpty()) {
        message = missing;
        return 5;
    }

    const int n = (max - min) / inc;
    std::unique_ptr<double[]> values(new double[n + 1]);
    for (int i = 0; i <= n; ++i)
        values[i] = 0.0;
    for (int i = 0; i <= n; ++i) {
        const int column = parser.columnIndex(prefix + QString::number(min + i * inc));
        for (int s = 0; s < sets; ++s) {
            const double v = parser.getColumnValue(s, column).toDouble();
            // Text, NaN and infinities count as 0.
            if (std::isfinite(v))
                values[i] += v;
        }
    }
    // The divisor includes sets whose value counted as 0: 10 and a text average to 5 over two
    // sets.
    for (int i = 0; i <= n; ++i)
        values[i] /= sets;

    bands_ = std::move(values);
    spmin_ = min;
    spmax_ = max;
    spinc_ = inc;
    message = QStringLiteral("%1-%2/%3 nm").arg(min).arg(max).arg(inc);
    qCDebug(lcTrace, "ciespace: %s", qUtf8Printable(message));
    return 0;
}
