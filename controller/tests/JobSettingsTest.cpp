// Editing a job's expert settings, locks and information, the lock test of
// the expert step, and the expert-settings sets with their files.
#include <memory>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "ManageTestSupport.h"
#include "OstrelQt.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_jobExpertSettings.h"

namespace {

// Runs an OstrelQt controller on a freshly reset data folder and checks that three places agree
// after each edit: the current ox_Job, the currentJob map the window is fed from, and the set
// files on disk. SetUp writes the jobs Alpha and Spectral, starts the controller and makes Alpha
// current. A test then calls the controller and compares job() with key() and flag(), or reads the
// files back. The Sets fixture reuses this set-up for saving, applying, duplicating and deleting
// sets.
class JobSettings : public ::testing::Test
{
protected:
    // The folder is emptied first, so no job or set of an earlier test remains, and both jobs are
    // on disk before the controller starts.
    void SetUp() override
    {
        ctltest::resetDataFolder();
        mgtest::writeJob(QStringLiteral("Alpha"), { { QStringLiteral("ColorChecker"), QString() } });
        // The third field, 40, is what sets this job apart from Alpha. The lock test uses it as
        // the job with spectral data.
        mgtest::writeJob(QStringLiteral("Spectral"), { { QStringLiteral("ColorChecker"), QString(), 40 } });
        c.reset(new OstrelQt);
        c->init(QStringLiteral("/usr/bin/OstrelRAW"));
        makeCurrent(QStringLiteral("Alpha"));
    }

    // The ASSERT macros return from this helper only. A failure during SetUp makes gtest skip the
    // test body, but a failure in a later call lets the calling test run on.
    void makeCurrent(const QString& name)
    {
        ASSERT_TRUE(c->setCurrentJob(name, QStringLiteral("test"), true));
        c->refreshCurrentJob4UI();
        ASSERT_NE(c->currentJobPtr(), nullptr);
    }

    // Asks the controller on each call, because makeCurrent can switch jobs in the middle of a
    // test and a stored pointer would then belong to the earlier one.
    ox_Job* job() { return c->currentJobPtr(); }
    // A missing key reads as an empty string, so a test that expects "empty" first puts text there
    // if it has to prove that the controller cleared it.
    QString key(const char* name) { return c->currentJob.value(QLatin1String(name)).toString(); }
    // A missing key reads as false, so an EXPECT_FALSE alone does not show that the key was
    // written.
    bool flag(const char* name) { return c->currentJob.value(QLatin1String(name)).toBool(); }

    std::unique_ptr<OstrelQt> c;
};

// Each row starts from the set name "Studio" and makes one change. The name is put back for each
// row, but the setting values carry over from row to row, which the checks after the loop rely on.
TEST_F(JobSettings, ValueChangesDetachTheSetLockAndInfoChangesDoNot)
{
    struct Case
    {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and get the
        // controller as an argument.
        void (*change)(OstrelQt&);
        bool keepsSetName;
    };
    const Case cases[] = {
        { "value", [](OstrelQt& o) { o.expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false); },
          false },
        { "temporary value",
          [](OstrelQt& o) { o.expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1"), true); }, false },
        { "unknown setting", [](OstrelQt& o) { o.expertParamChanged(QStringLiteral("nothing"), QStringLiteral("1"), false); },
          false },
        { "lock", [](OstrelQt& o) { o.expertParamLockChanged(QStringLiteral("observer"), true); }, true },
        { "information", [](OstrelQt& o) { o.infoParamChanged(QStringLiteral("CITY"), QStringLiteral("Bern")); }, true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both copies of the name are filled in. With an empty map key, the rows that expect a
        // cleared name would pass even if the controller never touched the key.
        job()->setExpertSetName(QStringLiteral("Studio"));
        c->currentJob.insert(QStringLiteral("expertSetName"), QStringLiteral("Studio"));
        k.change(*c);
        const QString expected = k.keepsSetName ? QStringLiteral("Studio") : QString();
        EXPECT_EQ(job()->expertSetName(), expected);
        EXPECT_EQ(key("expertSetName"), expected);
    }
    // The first row stored "2", the second laid the temporary "1" over it, and the unknown setting
    // changed no value although it still dropped the set name. So "1" is what is left.
    EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("1"));
    EXPECT_TRUE(key("expert").contains(QStringLiteral("<name>exposureOffset</name><value>1</value>")))
        << qPrintable(key("expert"));
    EXPECT_EQ(job()->m_jobInfo.city, QStringLiteral("Bern"));
    EXPECT_TRUE(key("info").contains(QStringLiteral("Bern")));

    // An unknown information name changes no text but still rewrites the key.
    c->currentJob.insert(QStringLiteral("info"), QString());
    c->infoParamChanged(QStringLiteral("PLANET"), QStringLiteral("Mars"));
    // The key was emptied just before the call, so any text in it now must come from the rewrite.
    EXPECT_FALSE(key("info").isEmpty());
    EXPECT_FALSE(key("info").contains(QStringLiteral("Mars")));

    // A fixed lock does not move, yet the keys are written again.
    c->currentJob.insert(QStringLiteral("expert"), QString());
    c->expertParamLockChanged(QStringLiteral("cameraIlluminant"), false);
    // The call asked for an unlock, yet the item stays locked. The controller takes the name
    // cameraIlluminant, while the items map uses the XML element name ExpertIlluminantCamera.
    EXPECT_TRUE(job()->expertSettings()->items.value(QStringLiteral("ExpertIlluminantCamera"))->locked);
    EXPECT_FALSE(key("expert").isEmpty());
}

// A group's flag turns true once no unlocked item is left in it. The test closes the common group
// first, then the ICC and camera groups, and reads the flags in between.
TEST_F(JobSettings, LockKeysFollowTheGroups)
{
    EXPECT_FALSE(flag("expertAllAllLocked"));
    EXPECT_TRUE(flag("expertRemoveAllTab"));
    for (const char* name : { "profileOptimization", "ICCIlluminant", "observer" })
        c->expertParamLockChanged(QLatin1String(name), true);
    EXPECT_TRUE(flag("expertAllAllLocked"));
    // itemC1 and itemC1Icc hold nothing here: locked by default.
    EXPECT_TRUE(flag("expertC1AllLocked"));
    // These two groups still have an open item each: the ICC profile type and the exposure offset,
    // which are locked next.
    EXPECT_FALSE(flag("expertIccAllLocked"));
    EXPECT_FALSE(flag("expertCameraAllLocked"));
    c->expertParamLockChanged(QStringLiteral("profileTypeICC"), true);
    c->expertParamLockChanged(QStringLiteral("exposureOffset"), true);
    EXPECT_TRUE(flag("expertIccAllLocked"));
    EXPECT_TRUE(flag("expertCameraAllLocked"));
    // The trimmed XML leaves locked items out.
    EXPECT_FALSE(key("expertTrimmed").contains(QStringLiteral("exposureOffset")));
    // The full XML still has the setting, so its absence from the trimmed XML comes from the lock
    // and not from a missing item.
    EXPECT_TRUE(key("expert").contains(QStringLiteral("exposureOffset")));
}

// The tag selects which kinds of settings must be locked: C1 needs the common ones, DCP adds the
// camera settings, ICC adds the ICC settings, and an empty tag counts them all. For DCP, locking
// the common group gives false because the exposure offset is open; locking that too gives true.
TEST_F(JobSettings, ExpertModeLockDependsOnTagAndSpectralData)
{
    struct Case
    {
        const char* name;
        const char* tag;
        // Names to lock on top of the default locks, which are restored before each row.
        QStringList locks;
        bool spectral;
        bool expected;
    };
    const QStringList allGroup = { QStringLiteral("profileOptimization"), QStringLiteral("ICCIlluminant"),
                                   QStringLiteral("observer") };
    const Case cases[] = {
        { "C1 with the common settings locked", "C1", allGroup, false, true },
        { "no tag: unlocked camera and ICC settings count", "", allGroup, false, false },
        { "DCP: the unlocked exposure offset counts", "DCP", allGroup, false, false },
        { "DCP with the exposure offset locked", "DCP", allGroup + QStringList{ QStringLiteral("exposureOffset") }, false,
          true },
        { "ICC: the ICC profile type counts", "ICC", allGroup, false, false },
        { "observer and illuminant do not count without spectral data", "C1",
          { QStringLiteral("profileOptimization") }, false, true },
        { "they count with spectral data", "C1", { QStringLiteral("profileOptimization") }, true, false },
        { "unknown tag ignores every kind", "XYZ", {}, false, true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        makeCurrent(k.spectral ? QStringLiteral("Spectral") : QStringLiteral("Alpha"));
        // Several rows use the same job, so the settings go back to their defaults; otherwise a
        // row would build on the locks of an earlier one.
        job()->expertSettings()->resetDefaults();
        for (const QString& lock : k.locks)
            c->expertParamLockChanged(lock, true);
        c->profileNameTag = QLatin1String(k.tag);
        // Drops the messages collected so far, so that the one looked for below can only come from
        // isExpertModeLocked.
        ctltest::takeDebugMessages();
        EXPECT_EQ(c->isExpertModeLocked(), k.expected);
        EXPECT_FALSE(ctltest::takeDebugMessages().filter(QStringLiteral("ignore Camera=")).isEmpty());
    }
}

// Adds nothing to the base fixture, but gives the set tests a suite name of their own, so that
// they can be filtered separately.
class Sets : public JobSettings
{
};

// The name passed in ends in the marker " (*)", which saveSet strips: the file, the job and the
// list all get plain "Studio".
TEST_F(Sets, SaveWritesAnEscapedSetFileWithoutTheMarker)
{
    // A custom illuminant's name may hold any character.
    c->expertParamChanged(QStringLiteral("ICCIlluminant"), QStringLiteral("Lamp <A> & \"B\""), false);
    c->expertParamLockChanged(QStringLiteral("observer"), true);
    // Checked before saving, so that the same question answered with true further down is the
    // effect of saveSet.
    EXPECT_FALSE(c->doesSetExist(QStringLiteral("Studio (*)")));
    c->saveSet(QStringLiteral("Studio (*)"));

    const QString path = mgtest::setPath(QStringLiteral("Studio"));
    const QByteArray text = mgtest::readFile(path);
    EXPECT_TRUE(text.startsWith("<Set>\n\t<ExpertSettings>\n")) << text.constData();
    EXPECT_TRUE(text.endsWith("\t</ExpertSettings>\n</Set>\n\n")) << text.constData();
    // The observer was locked but never changed, so the file has the default 2-Degree together
    // with the lock attribute.
    EXPECT_TRUE(text.contains("<ExpertObserver locked='true'>2-Degree</ExpertObserver>"));
    EXPECT_FALSE(text.contains("JobInfo"));
    QString lint;
    // A separate parser reads the file. An illuminant name written with a bare < or & would make
    // the XML malformed and fail here.
    EXPECT_TRUE(ctltest::xmllintAccepts(QString::fromUtf8(text), &lint)) << qPrintable(lint);
    EXPECT_EQ(job()->expertSetName(), QStringLiteral("Studio"));
    EXPECT_EQ(key("expertSetName"), QStringLiteral("Studio"));
    EXPECT_EQ(c->allSets.value(QStringLiteral("list")).toString(), QStringLiteral("Studio"));
    EXPECT_TRUE(c->doesSetExist(QStringLiteral("Studio (*)")));
    EXPECT_TRUE(c->doesSetExist(QStringLiteral("Studio")));
    // doesSetExist accepts the name with and without the marker, but there is only one file behind
    // both.
    EXPECT_FALSE(QFileInfo::exists(mgtest::setPath(QStringLiteral("Studio (*)"))));

    // Applied to another job, the set gives back the same settings (the
    // illuminant is one of the user's custom spectra).
    ASSERT_TRUE(QDir().mkpath(ox_Application::illuminantsDirPath()));
    // The spectrum file makes the name a valid choice for the illuminant. Without it the value
    // would be unknown, and a set with an unknown value is refused as a whole.
    ASSERT_TRUE(ctltest::writeFile(ox_Application::illuminantsDirPath() + QStringLiteral("/Lamp <A> & \"B\".sp"),
                                   "spectrum"));
    makeCurrent(QStringLiteral("Spectral"));
    c->applySet(QStringLiteral("Studio"));
    EXPECT_EQ(job()->expertSettings()->illuminantICC(), QStringLiteral("Lamp <A> & \"B\""));
    EXPECT_TRUE(job()->expertSettings()->items.value(QStringLiteral("ExpertObserver"))->locked);
    EXPECT_EQ(job()->expertSetName(), QStringLiteral("Studio"));
    EXPECT_EQ(key("expertSetName"), QStringLiteral("Studio"));
    // In the map's XML the characters <, > and & are escaped, while the double quotes stay as they
    // are.
    EXPECT_TRUE(key("expert").contains(QStringLiteral("Lamp &lt;A&gt; &amp; \"B\""))) << qPrintable(key("expert"));
}

// Follows the exposure offset through the steps: 0.5 is saved in Studio, the job moves to 2,
// applying Studio brings back 0.5, and the job moves to 1 before the copy is made.
TEST_F(Sets, ApplyDuplicateDeleteAndTheMarker)
{
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("0.5"), false);
    c->saveSet(QStringLiteral("Studio"));
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false);

    // A marked name names a file that does not exist: nothing changes.
    c->applySet(QStringLiteral("Studio (*)"));
    EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("2"));
    // The job is without a set name because the change to 2 detached it from Studio. Unlike
    // saveSet, applySet does not strip the marker.
    EXPECT_EQ(job()->expertSetName(), QString());

    c->applySet(QStringLiteral("Studio"));
    EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("0.5"));
    EXPECT_EQ(key("expertSetName"), QStringLiteral("Studio"));

    // The copy holds the job's settings as they are now.
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1"), false);
    c->duplicateSet(QStringLiteral("Studio"), QStringLiteral("Studio Copy"));
    // Studio's own file has 0.5 and the job has 1. Finding 1 shows that duplicateSet writes the
    // job's settings and does not copy the source file.
    EXPECT_TRUE(mgtest::readFile(mgtest::setPath(QStringLiteral("Studio Copy"))).contains(">1</ExpertExposureOffset>"));
    // This is the order that sorting full file names gives, since the space after "Studio" comes
    // before the dot of an extension.
    EXPECT_EQ(c->allSets.value(QStringLiteral("list")).toString(), QStringLiteral("Studio Copy|Studio"));

    c->deleteSet(QStringLiteral("Studio Copy (*)"));
    // deleteSet takes the name literally too, so the marked name matches no file and the copy
    // stays.
    EXPECT_TRUE(QFileInfo::exists(mgtest::setPath(QStringLiteral("Studio Copy"))));
    c->applySet(QStringLiteral("Studio"));
    c->deleteSet(QStringLiteral("Studio"));
    EXPECT_FALSE(QFileInfo::exists(mgtest::setPath(QStringLiteral("Studio"))));
    EXPECT_EQ(c->allSets.value(QStringLiteral("list")).toString(), QStringLiteral("Studio Copy"));
    // Deleting a set does not detach the job that uses it: the name stays although the file is
    // gone.
    EXPECT_EQ(job()->expertSetName(), QStringLiteral("Studio"));
    // The file no longer exists, so this covers deleting a set that is already gone.
    c->deleteSet(QStringLiteral("Studio"));
}

// The offsets in these files are 1 or 2 and the job's is "None", so a value taken from any of them
// would show. Even so, the job takes the file's set name.
TEST_F(Sets, BadSetFilesChangeNoSettingButNameTheJob)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        const char* logged;
    };
    // The last text breaks off inside a closing tag. It is logged with the same words as a wrong
    // root element, as neither yields a usable first node.
    const Case cases[] = {
        { "two", "<Set><ExpertSettings><ExpertExposureOffset>2</ExpertExposureOffset></ExpertSettings>"
                 "<ExpertSettings><ExpertExposureOffset>1</ExpertExposureOffset></ExpertSettings></Set>",
          "found multiple ExpertSettings tags" },
        { "root", "<Job><ExpertSettings><ExpertExposureOffset>2</ExpertExposureOffset></ExpertSettings></Job>",
          "first Node is not" },
        { "broken", "<Set><ExpertSettings><ExpertExposureOffset>2</ExpertExposureOff", "first Node is not" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(ctltest::writeFile(mgtest::setPath(QLatin1String(k.name)), k.text));
        ctltest::takeDebugMessages();
        c->applySet(QLatin1String(k.name));
        EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("None"));
        EXPECT_EQ(job()->expertSetName(), QLatin1String(k.name));
        // The messages are joined into one string, so the expected words may stand anywhere in any
        // of them.
        EXPECT_FALSE(ctltest::takeDebugMessages().join(QLatin1Char(' ')).indexOf(QLatin1String(k.logged)) < 0);
    }
}

// A set whose value is none of its setting's choices is not applied: the
// job keeps its settings and its set, the window names the setting, and a
// saved job holds nothing of the set.
TEST_F(Sets, SetsWithUnknownValuesAreNotApplied)
{
    // Saving gives the job the set name "Kept", which each refused set below must leave in place.
    EXPECT_TRUE(c->saveSet(QStringLiteral("Kept")));
    // The whole export serves as the reference, so a change to any exported part of the job is
    // noticed, not just one to the setting under test.
    const QByteArray kept = job()->makeExportXMLString().toUtf8();
    struct Case
    {
        const char* element;
        const char* value;
        // The label the warning uses for the setting, which differs from the element name:
        // ExpertIlluminantCamera is shown as "Temperature".
        const char* words;
    };
    // Values are compared as text: "0.50" is refused although "0.5" is a valid offset. The second
    // value's literal is split after \x94 because a hex escape takes in every hex digit that
    // follows and would swallow the E.
    const Case cases[] = {
        { "ExpertObserver", "999-Degree", "Observer" },
        { "ExpertProfileOptimization", "\xCE\x94" "E 9999", "Profile Optimization" },
        { "ExpertExposureOffset", "NaN", "Exposure Offset" },
        { "ExpertExposureOffset", "0.50", "Exposure Offset" },
        { "ExpertIlluminantICC", "CIE_Z", "Illuminant" },
        { "ExpertIlluminantCamera", "D50 + A", "Temperature" },
        { "ExpertProfileTypeCamera", "photography", "Profile Type" },
        { "ExpertProfileTypeICC", "Film", "Profile Type" },
        { "ExpertWhitePoint", "Manual", "White Point" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        // A good value beside the bad one is not taken either.
        const QByteArray text = QByteArray("<Set>\n\t<ExpertSettings>\n") +
                                "\t\t<" + k.element + ">" + k.value + "</" + k.element + ">\n" +
                                (qstrcmp(k.element, "ExpertExposureOffset") != 0
                                     ? "\t\t<ExpertExposureOffset>2</ExpertExposureOffset>\n"
                                     : "") +
                                "\t</ExpertSettings>\n</Set>\n";
        ASSERT_TRUE(ctltest::writeFile(mgtest::setPath(QStringLiteral("Odd")), text));
        // Both alert keys are emptied for each row, so a warning left by the row before cannot
        // satisfy the checks.
        c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        c->currentJob.insert(QStringLiteral("alertWarningMessage"), QString());
        c->applySet(QStringLiteral("Odd"));
        EXPECT_EQ(key("alertWarningTitle"), QStringLiteral("Set Not Applied"));
        // For the first row the message must begin: The set "Odd" was not applied: its Observer
        // "999-Degree". The value is decoded as UTF-8 because one of them has bytes outside ASCII.
        EXPECT_TRUE(key("alertWarningMessage")
                        .startsWith(QStringLiteral("The set \"Odd\" was not applied: its %1 \"%2\"")
                                        .arg(QLatin1String(k.words), QString::fromUtf8(k.value))))
            << qPrintable(key("alertWarningMessage"));
        EXPECT_EQ(job()->expertSetName(), QStringLiteral("Kept"));
        EXPECT_EQ(key("expertSetName"), QStringLiteral("Kept"));
        EXPECT_EQ(job()->makeExportXMLString().toUtf8(), kept);
    }
    // The same set with listed values is applied without a word.
    ASSERT_TRUE(ctltest::writeFile(mgtest::setPath(QStringLiteral("Odd")),
                                   "<Set><ExpertSettings><ExpertObserver>10-Degree</ExpertObserver>"
                                   "<ExpertExposureOffset>2</ExpertExposureOffset></ExpertSettings></Set>\n"));
    // The last refused row left its title here, so it has to be emptied before an empty title can
    // mean "no warning".
    c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
    c->applySet(QStringLiteral("Odd"));
    EXPECT_EQ(key("alertWarningTitle"), QString());
    EXPECT_EQ(job()->expertSettings()->observer(), QStringLiteral("10-Degree"));
    EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("2"));
    EXPECT_EQ(job()->expertSetName(), QStringLiteral("Odd"));
}

// A set file nested far too deep, with a DTD, far too large or that is no
// regular file is not parsed: the job keeps its settings and its set, the
// window says why, and the file stays as it is.
TEST_F(Sets, UnsafeSetFilesAreNotApplied)
{
    EXPECT_TRUE(c->saveSet(QStringLiteral("Kept")));
    // 60000 opening tags of 3 bytes and as many closing tags of 4 make about 420,000 bytes. That
    // is less than half of the large file below, so this one tests depth and not size.
    const QByteArray deep = "<Set><ExpertSettings>" + QByteArray("<x>").repeated(60000) +
                            QByteArray("</x>").repeated(60000) + "</ExpertSettings></Set>";
    // The entity expands to 2, a valid offset. If the DTD were processed and the set applied, the
    // job would show 2 instead of "None".
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE Set [<!ENTITY a \"2\">]><Set><ExpertSettings>"
                              "<ExpertExposureOffset>&a;</ExpertExposureOffset></ExpertSettings></Set>";
    // The set itself is well formed and valid. The comment after the root adds 1 MiB, so size is
    // the only thing that speaks against it.
    const QByteArray large = "<Set><ExpertSettings><ExpertExposureOffset>2</ExpertExposureOffset></ExpertSettings>"
                             "</Set><!--" + QByteArray(1024 * 1024, 'x') + "-->";
    ASSERT_TRUE(ctltest::writeFile(mgtest::setPath(QStringLiteral("Deep")), deep));
    ASSERT_TRUE(ctltest::writeFile(mgtest::setPath(QStringLiteral("Laughs")), laughs));
    ASSERT_TRUE(ctltest::writeFile(mgtest::setPath(QStringLiteral("Large")), large));
    // Opening a FIFO for reading normally blocks until a writer appears, so the test would hang if
    // applySet opened the path without first checking what it is.
    ASSERT_EQ(::mkfifo(QFile::encodeName(mgtest::setPath(QStringLiteral("Fifo"))).constData(), 0600), 0);
    for (const char* name : { "Deep", "Laughs", "Large", "Fifo" }) {
        SCOPED_TRACE(name);
        c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        c->applySet(QLatin1String(name));
        EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("None"));
        EXPECT_EQ(job()->expertSetName(), QStringLiteral("Kept"));
        EXPECT_EQ(key("expertSetName"), QStringLiteral("Kept"));
        EXPECT_EQ(key("alertWarningTitle"), QStringLiteral("Set Not Applied"));
    }
    // Compares the bytes with what was written. Reading the FIFO back like this would wait for a
    // writer.
    EXPECT_EQ(mgtest::readFile(mgtest::setPath(QStringLiteral("Deep"))), deep);
    EXPECT_EQ(mgtest::readFile(mgtest::setPath(QStringLiteral("Laughs"))), laughs);
}

TEST_F(Sets, HostileSetNamesAreRefusedAndNothingIsTouched)
{
    EXPECT_TRUE(c->saveSet(QStringLiteral("Kept")));
    // A complete set file outside the sets folder for "../outside" to aim at. Applying it would
    // turn the offset to 2, and overwriting or deleting it would change the tree.
    ASSERT_TRUE(ctltest::writeFile(ox_Application::templatesDirPath() + QStringLiteral("/outside.xml"),
                                   "<Set><ExpertSettings><ExpertExposureOffset>2</ExpertExposureOffset>"
                                   "</ExpertSettings></Set>"));
    // A QString can have a NUL in the middle, but a C string ends there, so a path made from this
    // name could come out shortened to "a".
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // "Studio 1.5" is refused as a new name because of its dot. The next test shows that a dotted
    // name can still be saved when its file already exists.
    const QStringList names = { QStringLiteral("../outside"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                                QStringLiteral(".hidden"), QStringLiteral(".."), QStringLiteral("."), QString(),
                                QStringLiteral("line\nbreak"), nul, QStringLiteral("Studio 1.5"),
                                QStringLiteral(" "), QStringLiteral("   ") };
    // Taken after "Kept" and the outside file were written, so both belong to the expected state.
    const auto before = mgtest::snapshotTree();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        EXPECT_FALSE(c->saveSet(name));
        EXPECT_FALSE(key("alertWarningTitle").isEmpty());
        // Emptied again between the two calls, so that duplicateSet has to raise a warning of its
        // own.
        c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        c->duplicateSet(QStringLiteral("Kept"), name);
        EXPECT_FALSE(key("alertWarningTitle").isEmpty());
        // For applying and deleting, the proof lies after the loop: the tree, the offset and the
        // set name must all be unchanged.
        c->applySet(name);
        c->deleteSet(name);
        EXPECT_FALSE(c->doesSetExist(name));
    }
    EXPECT_EQ(mgtest::snapshotTree(), before);
    EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("None"));
    EXPECT_EQ(job()->expertSetName(), QStringLiteral("Kept"));
}

// Set files whose names differ after a dot are two sets: each is listed,
// applied, saved and deleted on its own file.
TEST_F(Sets, NamesThatDifferAfterADotAreTwoSets)
{
    const QString longer = QStringLiteral("Studio v1.2");
    const QString shorter = QStringLiteral("Studio v1");
    // The files are written directly, since saveSet refuses a new name with a dot in it.
    for (const QString& name : { longer, shorter }) {
        ASSERT_TRUE(ctltest::writeFile(mgtest::setPath(name),
                                       QStringLiteral("<Set><ExpertSettings><ExpertExposureOffset>%1"
                                                      "</ExpertExposureOffset></ExpertSettings></Set>\n")
                                           .arg(name == longer ? QStringLiteral("1.5") : QStringLiteral("1"))
                                           .toUtf8()));
    }
    // The longer name comes first, as when full file names are sorted: after "Studio v1." the "2"
    // comes before the first letter of an extension.
    EXPECT_EQ(c->parseSets(), QStringLiteral("Studio v1.2|Studio v1"));
    struct Case
    {
        QString name, other;
        const char* value;
    };
    const Case cases[] = { { longer, shorter, "1.5" }, { shorter, longer, "1" } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        c->applySet(k.name);
        EXPECT_EQ(job()->expertSettings()->exposureOffset(), QLatin1String(k.value));
        // Read anew in each round, because the first round changes the file that is the "other"
        // one in the second.
        const QByteArray other = mgtest::readFile(mgtest::setPath(k.other));
        c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("-0.5"), false);
        // Only the marker may be cut off. If the name were also cut at its last dot, saving
        // "Studio v1.2" would overwrite "Studio v1", and the comparison with the other file would
        // fail.
        EXPECT_TRUE(c->saveSet(k.name + QStringLiteral(" (*)")));
        EXPECT_TRUE(mgtest::readFile(mgtest::setPath(k.name)).contains(">-0.5</ExpertExposureOffset>"));
        EXPECT_EQ(mgtest::readFile(mgtest::setPath(k.other)), other);
    }
    c->deleteSet(longer);
    EXPECT_FALSE(QFileInfo::exists(mgtest::setPath(longer)));
    EXPECT_TRUE(QFileInfo::exists(mgtest::setPath(shorter)));
    EXPECT_EQ(c->parseSets(), shorter);
}

// The last argument, true, makes the value temporary: the job and the XML key show 1.5 while the
// stored value underneath stays "None".
TEST_F(Sets, ClearTemporariesRestoresStoredValues)
{
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1.5"), true);
    EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("1.5"));
    EXPECT_TRUE(key("expert").contains(QStringLiteral("<value>1.5</value>")));
    // A temporary value never reaches the job file.
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Alpha")));

    // Put into the map only, while the job itself has no set name. It survives only if
    // clearTemporaries leaves this key alone instead of refilling it from the job.
    c->currentJob.insert(QStringLiteral("expertSetName"), QStringLiteral("kept"));
    c->clearTemporaries();
    EXPECT_EQ(job()->expertSettings()->exposureOffset(), QStringLiteral("None"));
    EXPECT_FALSE(key("expert").contains(QStringLiteral("<value>1.5</value>")));
    EXPECT_EQ(key("expertSetName"), QStringLiteral("kept"));
}

} // namespace
