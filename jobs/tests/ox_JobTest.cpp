/*
 * Checks the job object in memory and the film-curve files it keeps on disk. The JobObject tests
 * build a job, put target infos into its m_targets and read the result through the job's getters,
 * which answer for the currently selected target. The FilmCurves tests pass a curve folder as the
 * first constructor argument, then write curves, look them up by camera name and load the files
 * again. Each of those tests starts from a fresh folder of its own, but inside a test the later
 * writes depend on the files and links made earlier, so the steps cannot be reordered.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "csSpectrum.h"
#include "kvlr_ColorCurve.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

namespace {

// The info is made with new and not deleted here. The tests hand the pointer to setTargetInfo on
// the job's target list and leave it there.
ox_targetInfo* namedTarget(const QString& name, const QString& referenceData = QString())
{
    ox_targetInfo* info = new ox_targetInfo;
    info->name = name;
    info->referenceData = referenceData;
    return info;
}

TEST(JobObject, NewJobDefaults)
{
    ox_Job job(QStringLiteral("curves"), QStringLiteral("temp"));
    EXPECT_EQ(job.profileExtension(), QStringLiteral("icc"));
    EXPECT_EQ(job.targetIlluminant(), QStringLiteral("D50"));
    EXPECT_EQ(job.profileType(), ox_JobIF::eICC);
    EXPECT_EQ(job.profileTypeString(), QStringLiteral("ICC"));
    EXPECT_TRUE(job.m_enabled);
    EXPECT_FALSE(job.initiallyDisabled());
    EXPECT_FALSE(job.useWhite());
    EXPECT_FALSE(job.isC1InsteadOfDCP());
    EXPECT_EQ(job.currentTarget(), 0);
    // A new job already has a slot for target 0, so the list holds one empty path and is not
    // itself empty.
    EXPECT_EQ(job.chartImageFilePathList(), QStringList(QString()));
    EXPECT_EQ(job.chartImageFileNames(), QStringList(QString()));
    EXPECT_EQ(job.exifInfos().size(), 1);
    EXPECT_FALSE(job.isRawImages());
    EXPECT_FALSE(job.isC1Images());
    EXPECT_EQ(job.gammaLut(), nullptr);
    EXPECT_EQ(job.gammaCurve(), nullptr);
    EXPECT_EQ(job.illuminantSpectrum(), nullptr);
    EXPECT_EQ(job.profileName(), QString());
    EXPECT_EQ(job.humanReadableJobName(), QString());
    EXPECT_EQ(job.humanReadableTargetName(), QString());
    EXPECT_EQ(job.imageOrgSize(), QSize(0, 0));
    EXPECT_TRUE(job.chartPixmap().isNull());
    EXPECT_EQ(job.targetMetaData().referenceLines, 0);
    // An index of -1 asks for the current target's picture. Index 0 is current but the job has no
    // targets yet, so the image is null.
    EXPECT_TRUE(job.targetImage(-1).isNull());
}

TEST(JobObject, ProfileTypeTexts)
{
    struct Case
    {
        int type;
        const char* text;
    } cases[] = { { 0, "ICC" }, { 1, "DNG" }, { 2, "ICC for Capture One" }, { 7, "?" } };
    ox_Job job{ QString(), QString() };
    for (const Case& c : cases) {
        // One job is used for all cases, so each type must replace the one before. The setter
        // takes 7 as well, and the text then falls back to a question mark.
        job.setProfileType(static_cast<ox_JobIF::eProfileType>(c.type));
        EXPECT_EQ(job.profileTypeString(), QLatin1String(c.text));
    }
}

TEST(JobObject, IlluminantSpectrumIsAnOwnedCopy)
{
    const float values[] = { 1.0f, 2.0f, 3.0f };
    csSpectrum spectrum(values, 3, 400, 10);
    ox_Job job{ QString(), QString() };
    job.setIlluminantSpectrum(&spectrum);
    // Changing the source after the call tells a copy from a kept pointer: the job must still show
    // 1.0 where the source now has 9.0.
    spectrum.setEntry(0, 9.0f);
    ASSERT_NE(job.illuminantSpectrum(), nullptr);
    EXPECT_NE(job.illuminantSpectrum(), &spectrum);
    EXPECT_EQ(job.illuminantSpectrum()->values_[0], 1.0f);
    EXPECT_EQ(job.illuminantSpectrum()->lStart_, 400u);
    job.setIlluminantSpectrum(nullptr);
    EXPECT_EQ(job.illuminantSpectrum(), nullptr);
}

TEST(JobObject, SpectralReferences)
{
    // The field count decides the kind: 36 fields read as spectral, 4 as not spectral. The third
    // text has no such line and leaves the question open.
    const QString spectral = QStringLiteral("NUMBER_OF_FIELDS 36\nBEGIN_DATA\nEND_DATA\n");
    const QString lab = QStringLiteral("NUMBER_OF_FIELDS 4\nBEGIN_DATA\nEND_DATA\n");
    const QString undecided = QStringLiteral("BEGIN_DATA\nEND_DATA\n");
    struct Case
    {
        const char* name;
        QStringList references;
        bool spectral;
    } cases[] = {
        { "no targets", {}, true },
        { "spectral and undecided", { spectral, undecided }, true },
        { "one Lab among spectral ones", { spectral, lab, spectral }, false },
        { "undecided only", { undecided }, true },
    };
    // A single Lab reference makes the whole job non-spectral. Undecided references do not count
    // against it, and neither does an empty list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ox_Job job{ QString(), QString() };
        for (int i = 0; i < c.references.size(); ++i)
            job.m_targets.setTargetInfo(namedTarget(QStringLiteral("T%1").arg(i), c.references[i]));
        EXPECT_EQ(job.isReferenceSpectral(), c.spectral);
    }

    // The current target's metadata counts an undecided reference as not spectral.
    ox_Job job{ QString(), QString() };
    job.m_targets.setTargetInfo(namedTarget(QStringLiteral("U"), undecided));
    EXPECT_FALSE(job.targetMetaData().spectral);
    // The same name again replaces the first info instead of adding a second one. If it were
    // appended, target 0 would still hold the undecided reference and the next check would fail.
    job.m_targets.setTargetInfo(namedTarget(QStringLiteral("U"), spectral));
    EXPECT_TRUE(job.targetMetaData().spectral);
}

TEST(JobObject, SelectingTargetsGrowsEveryContainer)
{
    ox_Job job{ QString(), QString() };
    job.selectTarget(1);
    job.selectTarget(2);
    EXPECT_EQ(job.currentTarget(), 2);
    EXPECT_EQ(job.chartImageFilePathList().size(), 3);
    EXPECT_EQ(job.exifInfos().size(), 3);
    EXPECT_EQ(job.whiteImageFilePath(), QString());
    EXPECT_EQ(job.chartC1TifFilePath(), QString());
    // Both pointers are used without a null check, so selecting a target must also have created
    // its chart target and patch grid, empty at first.
    EXPECT_EQ(job.target()->rows(), 0);
    EXPECT_EQ(job.patchGrid()->rows(), 0u);
    job.selectTarget(2);
    EXPECT_EQ(job.chartImageFilePathList().size(), 3);

    // Jumping from 0 straight to 3 must fill the gap too: index 3 needs four entries, 0 to 3, in
    // each list.
    ox_Job direct{ QString(), QString() };
    direct.selectTarget(3);
    EXPECT_EQ(direct.chartImageFilePathList().size(), 4);
    EXPECT_EQ(direct.exifInfos().size(), 4);
    // A negative index is ignored and the selection stays where it was.
    direct.selectTarget(-1);
    EXPECT_EQ(direct.currentTarget(), 3);
}

TEST(JobObject, ResetRuntimeKeepsTargetsAndSettings)
{
    ox_Job job{ QString(), QString() };
    for (const char* name : { "A", "B", "C" }) {
        ox_targetInfo* info = namedTarget(QLatin1String(name));
        info->addShot(QStringLiteral("/shots/%1.NEF").arg(QLatin1String(name)));
        job.m_targets.setTargetInfo(info);
    }
    job.setExpertSetName(QStringLiteral("Set"));
    job.setProfileName(QStringLiteral("Profile"));
    // Moves away from target 0 and gives the selected one 4 rows, so the reset has a selection,
    // grown lists and row data to undo.
    job.selectTarget(2);
    job.target()->rows(4);
    job.resetRuntime();

    EXPECT_EQ(job.currentTarget(), 0);
    EXPECT_EQ(job.profileName(), QString());
    EXPECT_EQ(job.chartImageFilePathList(), QStringList(QString()));
    EXPECT_EQ(job.exifInfos().size(), 1);
    EXPECT_EQ(job.target()->rows(), 0);
    ASSERT_EQ(job.m_targets.size(), 3);
    // The infos survive the reset but lose the shots added above. The expert set name survives as
    // well, while the profile name is cleared with the run.
    for (const ox_targetInfo* info : job.m_targets)
        EXPECT_TRUE(info->shots.isEmpty());
    EXPECT_EQ(job.expertSetName(), QStringLiteral("Set"));
    // The target name follows the selection, which is back at index 0 and so at "A".
    EXPECT_EQ(job.humanReadableTargetName(), QStringLiteral("A"));
}

TEST(JobObject, TargetPictureOutsideTheTargetsIsNull)
{
    ox_Job job{ QString(), QString() };
    ox_targetInfo* info = namedTarget(QStringLiteral("A"));
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The picture is stored as the base64 text of a PNG. The three tabs after it must not keep it
    // from being decoded.
    info->targetImageData = QString::fromLatin1(png.toBase64()) + QStringLiteral("\t\t\t");
    job.m_targets.setTargetInfo(info);
    EXPECT_EQ(job.targetImage(-1).size(), QSize(30, 20));
    EXPECT_EQ(job.targetImage(0).size(), QSize(30, 20));
    EXPECT_TRUE(job.targetImage(1).isNull());
    // The selection may lie beyond the target list: index 4 is current while only target 0 exists.
    // The picture lookup must check the range and give a null image.
    job.selectTarget(4);
    EXPECT_TRUE(job.targetImage(-1).isNull());
}

// ---- film-curve files

kvlr_ColorCurve filmCurve(double middle)
{
    kvlr_ColorCurve curve;
    curve.setType(QStringLiteral("n"));
    curve.setRanges(0.0, 1.0, 0.0, 1.0, 0);
    curve.addPoint(0.0, 0.0, 0);
    curve.addPoint(0.5, middle, 0);
    curve.addPoint(1.0, 1.0, 0);
    return curve;
}

TEST(FilmCurves, WrittenOnceThenExtracted)
{
    const QString folder = jobtest::freshFolder(QStringLiteral("curves")) + QStringLiteral("/Film Curves");
    ox_Job job(folder, QString());
    const QString camera = QStringLiteral("Ostrel TestCam 1");
    EXPECT_FALSE(job.hasFilmCurve(camera));
    // The folder is made on first use.
    EXPECT_TRUE(QFileInfo(folder).isDir());

    ASSERT_TRUE(job.writeFilmCurve(filmCurve(0.7), camera));
    // The file name is the camera name without its spaces, so "Ostrel TestCam 1" becomes
    // OstrelTestCam1.xml.
    const QString main = folder + QStringLiteral("/OstrelTestCam1.xml");
    ASSERT_TRUE(QFileInfo::exists(main));
    EXPECT_TRUE(job.hasFilmCurve(camera));
    EXPECT_TRUE(job.hasFilmCurve(QStringLiteral("OSTREL TESTCAM 1")));

    // The user's curve is never replaced: later ones go to "Extracted", each replacing the one before.
    const QByteArray mainBytes = jobtest::readFile(main);
    ASSERT_TRUE(job.writeFilmCurve(filmCurve(0.6), camera));
    ASSERT_TRUE(job.writeFilmCurve(filmCurve(0.55), camera));
    EXPECT_EQ(jobtest::readFile(main), mainBytes);
    const kvlr_ColorCurve extracted(folder + QStringLiteral("/Extracted/OstrelTestCam1.xml"));
    ASSERT_FALSE(extracted.isEmpty(0));
    // Point 1 is the middle one. Its 0.55 shows that the third write replaced the 0.6 of the
    // second.
    EXPECT_EQ(extracted.toSpline1(0).y(1), 0.55);
    // The listing does not descend into "Extracted", so just the user's curve is counted.
    EXPECT_EQ(QDir(folder).entryList(QStringList(QStringLiteral("*.xml")), QDir::Files).size(), 1);
}

TEST(FilmCurves, LookupRules)
{
    const QString folder = jobtest::freshFolder(QStringLiteral("curves2"));
    ox_Job job(folder, QString());
    // Another letter case of the file name is found; an empty curve file counts as none.
    ASSERT_TRUE(filmCurve(0.7).save(folder + QStringLiteral("/nikonD810.XML")));
    ASSERT_TRUE(kvlr_ColorCurve().save(folder + QStringLiteral("/EmptyCam.xml")));
    EXPECT_TRUE(job.hasFilmCurve(QStringLiteral("Nikon D810")));
    EXPECT_FALSE(job.hasFilmCurve(QStringLiteral("Empty Cam")));
    EXPECT_FALSE(job.hasFilmCurve(QStringLiteral("Other Cam")));

    // Names that are no file names are refused, as are folders that cannot be had.
    EXPECT_FALSE(job.writeFilmCurve(filmCurve(0.7), QStringLiteral("../escape")));
    EXPECT_FALSE(job.writeFilmCurve(filmCurve(0.7), QStringLiteral("..")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/../escape.xml")));
    // A plain file stands where a parent folder is needed, so the curve folder below it cannot be
    // created. Both the lookup and the write must then report false.
    ASSERT_TRUE(jobtest::writeFile(folder + QStringLiteral("/plainfile"), "x"));
    ox_Job blocked(folder + QStringLiteral("/plainfile/curves"), QString());
    EXPECT_FALSE(blocked.hasFilmCurve(QStringLiteral("Nikon D810")));
    EXPECT_FALSE(blocked.writeFilmCurve(filmCurve(0.7), QStringLiteral("Nikon D810")));
    ox_Job none{ QString(), QString() };
    EXPECT_FALSE(none.writeFilmCurve(filmCurve(0.7), QStringLiteral("Nikon D810")));
    // Without a camera name and without a shot the job's own name is empty: nothing is written.
    EXPECT_FALSE(job.writeFilmCurve(filmCurve(0.7), QString()));
}

// Links among the film curves (dangling, to a user's file, a linked
// "Extracted" folder) are never written through: a linked curve name counts
// as taken, and a link where the curve must go refuses the write.
TEST(FilmCurves, LinksAreNeverWrittenThrough)
{
    // Everything in "outside" stands for the user's own data, reached from the curve folders
    // through links only.
    const QString root = jobtest::freshFolder(QStringLiteral("curves-links"));
    const QString folder = root + QStringLiteral("/Film Curves");
    const QString outside = root + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(jobtest::writeFile(outside + QStringLiteral("/notes.txt"), "the user's notes"));
    ox_Job job(folder, QString());

    // A dangling link in the curve's place: the curve goes to "Extracted", the target is never made.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/made.xml"), folder + QStringLiteral("/CamA.xml")));
    EXPECT_TRUE(job.writeFilmCurve(filmCurve(0.6), QStringLiteral("Cam A")));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/made.xml")));
    EXPECT_FALSE(kvlr_ColorCurve(folder + QStringLiteral("/Extracted/CamA.xml")).isEmpty(0));

    // A link in "Extracted" where the curve would go, and "Extracted" itself a link: refused.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/notes.txt"), folder + QStringLiteral("/CamB.xml")));
    // This link needs the "Extracted" folder, which the write for Cam A has just made.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/notes.txt"), folder + QStringLiteral("/Extracted/CamB.xml")));
    EXPECT_FALSE(job.writeFilmCurve(filmCurve(0.6), QStringLiteral("Cam B")));
    const QString linkedFolder = root + QStringLiteral("/Linked Curves");
    ASSERT_TRUE(QDir().mkpath(linkedFolder));
    // A real curve for Cam C takes the first place, so the write has to turn to "Extracted", which
    // is here a link to the outside folder.
    ASSERT_TRUE(filmCurve(0.7).save(linkedFolder + QStringLiteral("/CamC.xml")));
    ASSERT_TRUE(QFile::link(outside, linkedFolder + QStringLiteral("/Extracted")));
    ox_Job linked(linkedFolder, QString());
    EXPECT_FALSE(linked.writeFilmCurve(filmCurve(0.6), QStringLiteral("Cam C")));

    EXPECT_EQ(jobtest::readFile(outside + QStringLiteral("/notes.txt")), QByteArray("the user's notes"));
    // Hidden entries are listed too, so a leftover temporary file would also be noticed.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{ QStringLiteral("notes.txt") });
}

} // namespace
