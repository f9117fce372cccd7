/*
 * Writes small CGATS files with one column per wavelength into a temporary directory and loads
 * them through IlluminantIF. The tests compare the status, the message, the wavelength grid and
 * the bands, which are the means over all sets of a file. Objects come from IlluminantIF::create()
 * and are owned by a unique_ptr. Status 0 is success, and the other values tell the kinds of
 * failure apart.
 */
#include "Illuminant.h"

#include <memory>

#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BoundedProbe.h"
#include "CgatsTestSupport.h"

namespace {

// Holds the three header keywords whose absence would put messages into the parser's error text.
const QByteArray kHeader = "IS12642\nORIGINATOR \"t\"\nDESCRIPTOR \"d\"\nCREATED \"c\"\n";

// A spectral file: one column per wavelength, values given per set.
QByteArray spectralFile(const QByteArray& prefix, const std::vector<int>& nm,
                        const std::vector<std::vector<double>>& sets)
{
    QByteArray text = kHeader + "BEGIN_DATA_FORMAT\n";
    for (int w : nm)
        text += prefix + QByteArray::number(w) + " ";
    // No NUMBER_OF_SETS is written, so the parser derives the count from the number of values.
    text += "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (const auto& set : sets) {
        // 17 significant digits bring a double back unchanged from text, so rounding in the file
        // can't disturb the comparisons of the means.
        for (double v : set)
            text += QByteArray::number(v, 'g', 17) + " ";
        text += "\n";
    }
    return text + "END_DATA\n";
}

// Each test gets its own fixture object and thus a fresh directory, which QTemporaryDir removes at
// the end.
class IlluminantTest : public ::testing::Test
{
protected:
    // Replaces a file of the same name. The QFile is closed when the function returns, so the
    // content is flushed before the caller loads the path.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir dir;
};

// Checks the empty state, a successful load and then the copying of the loaded object.
TEST_F(IlluminantTest, LoadsMeanOfSets)
{
    std::vector<int> nm;
    std::vector<std::vector<double>> sets(3);
    // 380 to 730 in steps of 10 gives 36 columns, so the valid band indexes are 0 to 35.
    for (int w = 380; w <= 730; w += 10) {
        nm.push_back(w);
        sets[0].push_back(w * 0.5);
        sets[1].push_back(w * 0.25 + 1.0);
        sets[2].push_back(-2.0);
    }
    std::unique_ptr<IlluminantIF> ill(IlluminantIF::create());
    // Starting from -1 shows that an object without data really writes zeros to all three.
    int start = -1, end = -1, inc = -1;
    ill->getIlluminantSpectrum(start, end, inc);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(inc, 0);
    EXPECT_EQ(ill->band(0), 0.0);

    QString message;
    ASSERT_EQ(ill->loadFromFile(write("r.cie", spectralFile("R_", nm, sets)), message), 0);
    EXPECT_EQ(message, "380-730/10 nm");
    ill->getIlluminantSpectrum(start, end, inc);
    EXPECT_EQ(start, 380);
    EXPECT_EQ(end, 730);
    EXPECT_EQ(inc, 10);
    for (int i = 0; i < 36; ++i) {
        const int w = 380 + 10 * i;
        // For 380 nm the sets hold 190, 96 and -2, so the mean is 284 / 3. The negative value is
        // averaged like the others.
        EXPECT_DOUBLE_EQ(ill->band(i), (w * 0.5 + w * 0.25 + 1.0 - 2.0) / 3.0) << w;
    }
    // An index on either side of the grid gives 0 instead of an error.
    EXPECT_EQ(ill->band(36), 0.0);
    EXPECT_EQ(ill->band(-1), 0.0);

    // Copies own their bands; a copy of another kind of object is refused.
    ill->setName("Lamp");
    std::unique_ptr<IlluminantIF> copy(IlluminantIF::create(*ill));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Lamp");
    EXPECT_EQ(copy->spmax(), 730);
    EXPECT_DOUBLE_EQ(copy->band(35), ill->band(35));
    // The original is destroyed before the copy is read again, so bands shared with it would show
    // up here.
    ill.reset();
    EXPECT_DOUBLE_EQ(copy->band(0), (380 * 0.5 + 380 * 0.25 - 1.0) / 3.0);

    // Implements the interface without being the class that create() returns, which is what the
    // refusal below needs.
    struct Other : IlluminantIF {
        void getIlluminantSpectrum(int&, int&, int&) const override {}
        double band(int) const override { return 0; }
        int spmin() const override { return 0; }
        int spmax() const override { return 0; }
        int spinc() const override { return 0; }
        const QString& name() const override { return n; }
        void setName(const QString&) override {}
        int loadFromFile(const QString&, QString&) override { return 1; }
        QString n;
    } other;
    EXPECT_EQ(IlluminantIF::create(other), nullptr);
}

// Runs one file per status. A fresh object for each case keeps earlier loads out of the result.
TEST_F(IlluminantTest, Statuses)
{
    struct Case {
        const char* name;
        QByteArray text; // empty: no file
        int status;
        // "before" is the text set ahead of the call and means that the message was left alone;
        // "long" is a marker handled in the loop.
        QString message;
    };
    // 400, 410 and 430 give a step of 10, so 420 is reported missing, with the column prefix of
    // the file. A single wavelength has no neighbour to give a step, and the message shows 1000
    // for it.
    const Case cases[] = {
        { "no file", QByteArray(), 1, "before" },
        { "parse error", "IS12642\n", 2,
          "ORIGINATOR is missing\nDESCRIPTOR is missing\nCREATED is missing\n"
          "NUMBER_OF_FIELDS, DATA_FORMAT, NUMBER_OF_SETS, DATA is missing\n" },
        { "no data set", kHeader + "BEGIN_DATA_FORMAT\nR_380\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n", 3, "before" },
        { "no spectral column", spectralFile("LAB_", { 1, 2 }, { { 1, 2 } }), 4, "before" },
        { "grid column missing", spectralFile("nm", { 400, 410, 430 }, { { 1, 2, 3 } }), 5, " nm420" },
        { "several missing", spectralFile("SPECTRAL_", { 400, 410, 440 }, { { 1, 2, 3 } }), 5,
          " SPECTRAL_420 SPECTRAL_430" },
        { "single band", spectralFile("nm", { 555 }, { { 7 } }), 0, "555-555/1000 nm" },
        // Implausible grids are bad files.
        { "wavelength far too large", spectralFile("R_", { 380, 2147483647 }, { { 1, 2 } }), 4, "before" },
        { "wavelength zero", spectralFile("R_", { 0, 380 }, { { 1, 2 } }), 4, "before" },
        { "negative wavelength", spectralFile("R_", { -5, 380 }, { { 1, 2 } }), 4, "before" },
        { "name without number", kHeader + "BEGIN_DATA_FORMAT\nR_380 R_x\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2\nEND_DATA\n",
          4, "before" },
        { "sparse grid over the whole plausible range", spectralFile("R_", { 100, 101, 2500 }, { { 1, 2, 3 } }), 5,
          "long" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IlluminantIF> ill(IlluminantIF::create());
        QString message = "before";
        const QString path = c.text.isEmpty() ? dir.filePath("missing.cie") : write("f.cie", c.text);
        EXPECT_EQ(ill->loadFromFile(path, message), c.status);
        if (c.message == "long") {
            // From 100 and 101 the step is 1, so 102 to 2499 are missing: 2398 names, each with a
            // blank in front.
            EXPECT_EQ(message.count(' '), 2398);
        } else {
            EXPECT_EQ(message, c.message);
        }
        if (c.status != 0) {
            // A failed first load has to leave the object as empty as it was created.
            EXPECT_EQ(ill->spinc(), 0);
            EXPECT_EQ(ill->band(0), 0.0);
        }
    }
}

// A pipe named as the illuminant file is refused as a missing file at once;
// nothing waits for a writer.
TEST_F(IlluminantTest, PipeIsRefusedAtOnce)
{
    const QString pipe = dir.filePath(QStringLiteral("Lamp.cie"));
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does so here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The status as the child's exit code; -1 when it waited.
    const int code = testsupport::exitCodeWithin(
        [&] {
            // 100 lies outside the statuses used by the tests, so a failed create() can't pass for
            // a load result.
            std::unique_ptr<IlluminantIF> ill(IlluminantIF::create());
            QString message;
            return ill ? ill->loadFromFile(pipe, message) : 100;
        },
        60);
    EXPECT_EQ(code, 1);
}

// A load replaces the grid and bands only when it succeeds; the failing second file has a gap at
// 420.
TEST_F(IlluminantTest, FailedLoadKeepsBands)
{
    std::unique_ptr<IlluminantIF> ill(IlluminantIF::create());
    QString message;
    ASSERT_EQ(ill->loadFromFile(write("a.cie", spectralFile("R_", { 400, 405 }, { { 3, 4 }, { 5, 6 } })),
                                message), 0);
    EXPECT_EQ(ill->loadFromFile(write("b.cie", spectralFile("nm", { 400, 410, 430 }, { { 1, 2, 3 } })), message), 5);
    EXPECT_EQ(ill->spmin(), 400);
    EXPECT_EQ(ill->spmax(), 405);
    EXPECT_EQ(ill->spinc(), 5);
    // Still the mean of 4 and 6 from the first file.
    EXPECT_DOUBLE_EQ(ill->band(1), 5.0);

    // Values that are not numbers count as 0.
    ASSERT_EQ(ill->loadFromFile(write("c.cie", kHeader + "BEGIN_DATA_FORMAT\nR_400 R_410\nEND_DATA_FORMAT\n"
                                                          "BEGIN_DATA\nx 4\nnan inf\n2 1e400\nEND_DATA\n"),
                                message), 0);
    // x and nan count as 0 but their sets stay in the divisor, which gives 2 / 3. In the other
    // column inf and 1e400, too large for a double, count as 0 as well, which leaves 4 / 3.
    EXPECT_DOUBLE_EQ(ill->band(0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(ill->band(1), 4.0 / 3.0);
}

} // namespace
