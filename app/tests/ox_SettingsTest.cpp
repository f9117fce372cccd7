// The settings store over the native per-user settings, kept in a test
// folder through XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "FileSizeLimit.h"
#include "ox_Settings.h"

namespace {

// Checks the settings singleton against a real settings file in a temporary folder. The suite
// setup points the environment there once, and SetUp drops the instance and deletes the file, so
// each test begins with defaults. Tests change values through the setters, destroy the instance
// where the file itself matters, and read back through a new instance, a separate QSettings or the
// raw bytes. Others store unusable values, write from several threads, make a write fail, or put a
// link in place of the file.
class Settings : public ::testing::Test {
protected:
    // One folder serves the whole suite, because QSettings keeps the configuration path it first
    // saw; a folder per test would be ignored after the first.
    static QTemporaryDir* dir;

    static void SetUpTestSuite()
    {
        // Before the first QSettings of the process: it keeps the folder.
        dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir->path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", dir->path().toLocal8Bit());
        // On Linux the organization becomes the folder and the application the file name below
        // XDG_CONFIG_HOME, so these two names must match the path in configFile().
        QCoreApplication::setOrganizationName(QStringLiteral("Korvelmark"));
        QCoreApplication::setApplicationName(QStringLiteral("OstrelRAW"));
    }
    static void TearDownTestSuite()
    {
        // The instance goes first, while its folder still exists; deleting the QTemporaryDir
        // removes the folder with its contents.
        ox_Settings::destroyInstance();
        delete dir;
    }
    void SetUp() override
    {
        // The order matters: an instance still alive could write its values out again after the
        // file was removed.
        ox_Settings::destroyInstance();
        QFile::remove(configFile());
    }
    static QString configFile() { return dir->path() + QStringLiteral("/config/Korvelmark/OstrelRAW.conf"); }
};

QTemporaryDir* Settings::dir = nullptr;

TEST_F(Settings, FirstRunGivesDefaults)
{
    ox_Settings* s = ox_Settings::instance();
    EXPECT_TRUE(s->showIntro());
    EXPECT_TRUE(s->sortingJobsAuto());
    EXPECT_EQ(s->pickerRadius(), 2);
    EXPECT_EQ(s->colorDeltaEThresholdLower(), 5.0);
    EXPECT_EQ(s->colorDeltaEThresholdUpper(), 10.0);
    EXPECT_EQ(s->neutralDeltaEThreshold(), 3.5);
    EXPECT_EQ(s->neutralLightThreshold(), 2.5);
    EXPECT_EQ(s->neutralChromaThreshold(), 2.5);
    EXPECT_EQ(s->overallDeltaEThreshold(), 5.0);
    EXPECT_TRUE(s->autoJobsList().isEmpty());
    EXPECT_TRUE(s->disabledJobsList().isEmpty());
    EXPECT_TRUE(s->fixedJobsList().isEmpty());
    EXPECT_TRUE(s->language().isEmpty());
    EXPECT_TRUE(s->lastJobID().isEmpty());
    EXPECT_FALSE(s->containsAutoJobsList());
    EXPECT_FALSE(s->containsAutoJobsList()); // a read writes nothing
    EXPECT_FALSE(s->containsSortingJobsAuto());
    // A second call hands out the same object, so a pointer taken earlier stays usable until
    // destroyInstance().
    EXPECT_EQ(ox_Settings::instance(), s);
    EXPECT_TRUE(ox_Settings::hasInstance());
}

TEST_F(Settings, ValuesPersistInTheNativeFile)
{
    ox_Settings* s = ox_Settings::instance();
    // The bar, ampersand and spaces must survive the escaping of the settings file format.
    s->setAutoJobsList(QStringLiteral("B|A & C"));
    s->setDisabledJobsList(QStringLiteral("X"));
    s->setFixedJobsList(QStringLiteral("A|B"));
    s->setSortingJobsAuto(false);
    s->setShowIntro(false);
    s->setNeutralDeltaEThreshold(1.25);
    s->setLanguage(QStringLiteral("de"));
    s->setPickerRadius(1);
    // Without this the reads below could be answered from memory. The old pointer is invalid from
    // here on and is fetched anew before its next use.
    ox_Settings::destroyInstance();
    EXPECT_FALSE(ox_Settings::hasInstance());
    ASSERT_TRUE(QFile::exists(configFile()));

    s = ox_Settings::instance();
    EXPECT_EQ(s->autoJobsList(), QStringLiteral("B|A & C"));
    EXPECT_EQ(s->disabledJobsList(), QStringLiteral("X"));
    EXPECT_EQ(s->fixedJobsList(), QStringLiteral("A|B"));
    EXPECT_TRUE(s->containsAutoJobsList());
    EXPECT_TRUE(s->containsDisabledJobsList());
    EXPECT_TRUE(s->containsFixedJobsList());
    EXPECT_TRUE(s->containsSortingJobsAuto());
    EXPECT_TRUE(s->containsShowIntro());
    EXPECT_FALSE(s->sortingJobsAuto());
    EXPECT_FALSE(s->showIntro());
    EXPECT_EQ(s->neutralDeltaEThreshold(), 1.25);
    EXPECT_EQ(s->language(), QStringLiteral("de"));
    EXPECT_EQ(s->pickerRadius(), 1);
    // Fixed keys carry a leading "/" that the pass-throughs do not add.
    EXPECT_TRUE(s->contains(QStringLiteral("/showIntro")));
    EXPECT_EQ(s->value(QStringLiteral("/language"), QVariant()).toString(), QStringLiteral("de"));
}

TEST_F(Settings, StoredTextsConvertOrFallBack)
{
    // Each row fills only one of the two expectations; the other holds a marker that turns its
    // check off.
    struct Case {
        const char* name;
        const char* key;
        QVariant stored;
        double threshold; // expected colorDeltaEThresholdLower, or NaN when not a threshold row
        int picker;       // expected pickerRadius, or -1
    };
    // NaN equals nothing, not even itself, so the loop has to recognise this marker with
    // std::isnan.
    const double none = std::numeric_limits<double>::quiet_NaN();
    // "inf" and "nan" do convert to doubles but are not finite, so the default 5.0 is returned, as
    // for "abc". The picker value 7 comes back unchanged, while the text "x" gives the default 2.
    const std::vector<Case> cases = {
        {"threshold text abc", "/colorDeltaEThresholdLower", QStringLiteral("abc"), 5.0, -1},
        {"threshold text 4.5", "/colorDeltaEThresholdLower", QStringLiteral("4.5"), 4.5, -1},
        {"threshold text inf", "/colorDeltaEThresholdLower", QStringLiteral("inf"), 5.0, -1},
        {"threshold text nan", "/colorDeltaEThresholdLower", QStringLiteral("nan"), 5.0, -1},
        {"picker 7", "/pickerRadius", 7, none, 7},
        {"picker text", "/pickerRadius", QStringLiteral("x"), none, 2},
    };
    ox_Settings* s = ox_Settings::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setValue() goes past the checks of the typed setters, so the getters alone have to cope
        // with what is stored.
        s->setValue(QLatin1String(c.key), c.stored);
        if (!std::isnan(c.threshold)) {
            EXPECT_EQ(s->colorDeltaEThresholdLower(), c.threshold);
        }
        if (c.picker >= 0) {
            EXPECT_EQ(s->pickerRadius(), c.picker);
        }
    }
}

TEST_F(Settings, ThresholdsAreNotOrderedButMustBeFinite)
{
    ox_Settings* s = ox_Settings::instance();
    // The lower threshold ends at 12 and the upper at 3; neither setter adjusts or refuses a value
    // because of the other.
    s->setColorDeltaEThresholdUpper(3.0);
    s->setColorDeltaEThresholdLower(12.0);
    EXPECT_EQ(s->colorDeltaEThresholdLower(), 12.0);
    EXPECT_EQ(s->colorDeltaEThresholdUpper(), 3.0);

    s->setOverallDeltaEThreshold(7.5);
    // A non-finite value is dropped, not replaced by the default: the 7.5 set before stays.
    s->setOverallDeltaEThreshold(std::numeric_limits<double>::infinity());
    s->setOverallDeltaEThreshold(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s->overallDeltaEThreshold(), 7.5);
    s->setNeutralLightThreshold(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(s->neutralLightThreshold(), 2.5);
    // The refused write leaves no key behind, so the 2.5 above is the default and not a stored
    // value.
    EXPECT_FALSE(s->contains(QStringLiteral("/neutralLightThreshold")));
}

TEST_F(Settings, LanguageIsTwoLetters)
{
    ox_Settings* s = ox_Settings::instance();
    s->setLanguage(QStringLiteral("fr"));
    // Too short, too long, a digit, path characters and a full locale name: each is refused and
    // "fr" stays.
    for (const char* bad : {"", "d", "deu", "d1", "../", "de_DE"}) {
        SCOPED_TRACE(bad);
        s->setLanguage(QLatin1String(bad));
        EXPECT_EQ(s->language(), QStringLiteral("fr"));
    }
    // Stored past the setter's check, three letters are refused on reading too, and the result is
    // empty rather than "xyz".
    s->setValue(QStringLiteral("/language"), QStringLiteral("xyz"));
    EXPECT_TRUE(s->language().isEmpty());
}

TEST_F(Settings, DestroyWithoutInstanceAndFreshStoreAfterwards)
{
    // SetUp has already destroyed the instance, so both calls meet an empty singleton and must do
    // nothing.
    ox_Settings::destroyInstance();
    ox_Settings::destroyInstance();
    EXPECT_FALSE(ox_Settings::hasInstance());
    ox_Settings* s = ox_Settings::instance();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(ox_Settings::hasInstance());
}

TEST_F(Settings, SafeFromSeveralThreads)
{
    ox_Settings* s = ox_Settings::instance();
    std::vector<std::thread> threads;
    // Each thread writes its own number, 0 to 3, as the radius, and the texts "0" to "199" in
    // order as the list, while reading both and asking for the instance.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([s, t] {
            for (int i = 0; i < 200; ++i) {
                s->setPickerRadius(t);
                s->setFixedJobsList(QString::number(i));
                (void)s->pickerRadius();
                (void)s->fixedJobsList();
                (void)ox_Settings::instance();
            }
        });
    }
    // All threads must have ended before the final values are read, or a late write could change
    // them.
    for (std::thread& t : threads)
        t.join();
    // Which thread writes last is open, so any radius from 0 to 3 is right. The list is certain:
    // the last write of all is the last one of some thread, and every thread ends with "199".
    const int r = s->pickerRadius();
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 3);
    EXPECT_EQ(s->fixedJobsList(), QStringLiteral("199"));
}

// A file that cannot be opened gives an empty array, so a missing target or a folder compares
// equal before and after.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A change that cannot be written (files may not grow past 16 bytes, as on a
// full disk) is told, and the settings file keeps what it held.
TEST_F(Settings, ChangeOnAFullDiskIsToldAndTheOldFileKept)
{
    ox_Settings* s = ox_Settings::instance();
    s->setDisabledJobsList(QStringLiteral("Alpha"));
    // Taken before the limited run, so that a problem reported there can only come from the second
    // change.
    ASSERT_EQ(s->takeWriteProblem(), ox_Settings::WriteProblem::None);
    const QByteArray old = fileBytes(configFile());
    ASSERT_TRUE(old.contains("Alpha"));
    // The new list alone has 22 characters and cannot fit into 16 bytes. The outcome is returned
    // as a number, 0 when the failure was reported, and checked outside the limited run.
    const int result = testsupport::runWithFileSizeLimit(16, [s] {
        s->setDisabledJobsList(QStringLiteral("Alpha|Beta|Gamma|Delta"));
        return s->takeWriteProblem() == ox_Settings::WriteProblem::NotSaved ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    // Comparing all bytes also catches a file that was cut short or partly overwritten by the
    // failed write.
    EXPECT_EQ(fileBytes(configFile()), old);
}

// A settings file that is a link, as tools that keep dotfiles in a folder of
// their own make it: a link to a regular file of the user's is followed and
// written through (the link stays); any other link (dangling, to a folder, to
// another user's file) is read but never written through: changes last for
// the run and the user is told once.
TEST_F(Settings, LinkedFileIsFollowedOnlyToAFileOfTheUsersOwn)
{
    const QString outside = dir->path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    // QFile::link() does not create missing parent folders, so the settings folder has to exist
    // first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(configFile()).absolutePath()));
    // The radius is what the first read must give: 1 where the target is a file written below, 2,
    // the default, where the link leads to no readable file.
    struct Case {
        const char* name;
        QString target;
        bool othersFile;
        int radius;
        bool followed;
    };
    const Case cases[] = {
        { "to a file of one's own", outside + QStringLiteral("/own.conf"), false, 1, true },
        { "dangling", outside + QStringLiteral("/autostart/evil.desktop"), false, 2, false },
        { "to a folder", outside, false, 2, false },
        { "to another user's file", outside + QStringLiteral("/other.conf"), true, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ox_Settings::destroyInstance();
        // Removing a link deletes the link and not its target, so the file of the previous row
        // stays as it is.
        QFile::remove(configFile());
        if (c.radius == 1) {
            QFile::remove(c.target);
            // The block ends the life of this QSettings, which writes the file out before its
            // owner is changed or its bytes are read.
            QSettings elsewhere(c.target, QSettings::IniFormat);
            elsewhere.setValue(QStringLiteral("/pickerRadius"), 1);
        }
        // The user is tested first, so chown() is tried only as root. If either condition fails,
        // this row alone is skipped and the test goes on.
        if (c.othersFile && (::geteuid() != 0 || ::chown(QFile::encodeName(c.target).constData(), 12345, 12345) != 0)) {
            std::printf("[ SKIPPED  ] %s: only root gives a file to another user\n", c.name);
            continue;
        }
        const QByteArray before = fileBytes(c.target);
        ASSERT_TRUE(QFile::link(c.target, configFile()));
        ox_Settings* s = ox_Settings::instance();
        EXPECT_EQ(s->pickerRadius(), c.radius);
        // Two changes are made, yet the problem may be reported only once: the first take returns
        // it and clears it, the second finds None.
        s->setPickerRadius(0);
        s->setShowIntro(false);
        EXPECT_EQ(s->keepsChanges(), c.followed);
        const ox_Settings::WriteProblem told =
            c.followed ? ox_Settings::WriteProblem::None : ox_Settings::WriteProblem::Link;
        EXPECT_EQ(s->takeWriteProblem(), told);
        EXPECT_EQ(s->takeWriteProblem(), ox_Settings::WriteProblem::None);
        // Even without a file to write to, the changes hold in memory for as long as the instance
        // lives.
        EXPECT_EQ(s->pickerRadius(), 0);
        EXPECT_FALSE(s->showIntro());
        ox_Settings::destroyInstance();
        // Saving by putting a new file in place of the old one would turn the link into a regular
        // file; this check rules that out.
        EXPECT_TRUE(QFileInfo(configFile()).isSymLink());
        if (c.followed) {
            // A separate QSettings opens the target directly, which shows that the values went
            // through the link.
            QSettings kept(c.target, QSettings::IniFormat);
            EXPECT_EQ(kept.value(QStringLiteral("/pickerRadius")).toInt(), 0);
            EXPECT_EQ(kept.value(QStringLiteral("/showIntro")).toBool(), false);
        } else {
            EXPECT_EQ(fileBytes(c.target), before);
        }
    }
    // Not even the parent folder of the dangling target may be created by an attempt to save.
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/autostart")));
}

} // namespace
