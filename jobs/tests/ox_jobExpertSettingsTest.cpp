// Expert settings: the model, its XML forms and the decoded values.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QStringList>

#include "JobsTestSupport.h"
#include "ox_jobExpertSettings.h"

using jobstest::parseRoot;
using jobstest::passesXmllint;

namespace {

// The Greek capital delta that starts the formula names, as in the default profile optimization.
// Building it from its code point keeps the texts independent of the encoding the source is read
// in.
const QString kDelta = QString(QChar(0x0394));

// Option names of one kind's list in document order.
QStringList kindNames(const QString& xml, const char* kind)
{
    // The document is declared here and passed in, so it stays alive while the elements below are
    // walked.
    QDomDocument doc;
    const QDomElement root = parseRoot(xml, doc);
    QStringList names;
    // Only direct children of the root with this tag are visited. Elements of other kinds in
    // between are skipped, so the order within one kind is kept even where the kinds alternate.
    for (QDomElement e = root.firstChildElement(QLatin1String(kind)); !e.isNull();
         e = e.nextSiblingElement(QLatin1String(kind)))
        names << e.firstChildElement(QStringLiteral("name")).text();
    return names;
}

QDomElement settingsElement(const QString& xml, QDomDocument& doc) { return parseRoot(xml, doc); }

// Reads into the existing object, so consecutive calls build on each other: an option the new XML
// does not mention keeps the value and lock it had.
void readXml(ox_jobExpertSettings& s, const QString& xml)
{
    QDomDocument doc;
    s.readFromXML(settingsElement(xml, doc));
}

TEST(ExpertSettingsModel, NewObjectHoldsTheDefaults)
{
    const ox_jobExpertSettings s;
    EXPECT_EQ(s.items.size(), 8);
    EXPECT_EQ(s.profileTypeCamera(), QStringLiteral("Art Repro / Archival"));
    EXPECT_EQ(s.profileTypeICC(), QStringLiteral("Art Repro / Archival"));
    EXPECT_EQ(s.profileOptimization(), kDelta + QStringLiteral("E 2000"));
    EXPECT_EQ(s.illuminantICC(), QStringLiteral("CIE_D50"));
    EXPECT_EQ(s.observer(), QStringLiteral("2-Degree"));
    EXPECT_EQ(s.illuminantCamera(), QStringLiteral("As Shot"));
    EXPECT_EQ(s.exposureOffset(), QStringLiteral("None"));
    EXPECT_EQ(s.whitePoint(), QStringLiteral("None"));
    // These options have no item among the eight, and their getters answer with an empty text.
    for (const QString& t : {s.profileTypeC1(), s.qualityControl(), s.shading(), s.batchMode(), s.connectionSpace(),
                             s.grayWeight()})
        EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(s.useCustomInfo());
    EXPECT_TRUE(s.removeAllTab());
    EXPECT_TRUE(s.getItemValue(QStringLiteral("ExpertShading")).isEmpty());
    EXPECT_EQ(s.items.size(), 8); // a lookup adds nothing
}

TEST(ExpertSettingsModel, TemporaryValuesOverrideUntilCleared)
{
    ox_jobExpertSettings s;
    // The last argument chooses the layer: true sets a temporary value that hides the stored one,
    // false changes the stored value itself.
    s.valueChanged(QStringLiteral("exposureOffset"), QStringLiteral("1"), true);
    EXPECT_EQ(s.exposureOffset(), QStringLiteral("1"));
    // The export writes the stored value, still "None", while the user-interface XML shows the
    // temporary 1. A temporary value therefore never gets into exported settings.
    EXPECT_TRUE(s.makeExportXMLString().contains(QStringLiteral("<ExpertExposureOffset>None</")));
    EXPECT_TRUE(s.makeUIXMLString(false, true, QString()).contains(QStringLiteral("<value>1</value>")));
    s.clearTemporaries();
    EXPECT_EQ(s.exposureOffset(), QStringLiteral("None"));

    s.valueChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false);
    EXPECT_EQ(s.exposureOffset(), QStringLiteral("2"));
    // The xmlName is not a user-interface name; locks are not consulted.
    s.valueChanged(QStringLiteral("ExpertObserver"), QStringLiteral("10-Degree"), false);
    EXPECT_EQ(s.observer(), QStringLiteral("2-Degree"));
    // This option is locked in a new object, yet the change goes through. Whoever calls
    // valueChanged has to respect the lock.
    s.valueChanged(QStringLiteral("whitePoint"), QStringLiteral("Auto Exposure"), false);
    EXPECT_EQ(s.whitePoint(), QStringLiteral("Auto Exposure"));
}

TEST(ExpertSettingsModel, LocksAndRollUps)
{
    ox_jobExpertSettings s;
    // The lock of whitePoint is fixed, so the request to open it is ignored without an error.
    s.lockChanged(QStringLiteral("whitePoint"), false);
    EXPECT_TRUE(s.items.value(QStringLiteral("ExpertWhitePoint"))->locked); // fixed
    EXPECT_FALSE(s.allAllLocked());

    // These three options are shared by the camera, C1 and ICC kinds. Locking them completes the
    // C1 roll-up, because C1 has no options of its own.
    for (const char* n : {"profileOptimization", "ICCIlluminant", "observer"})
        s.lockChanged(QLatin1String(n), true);
    // Locks are set by user-interface name, but the items map is keyed by XML name: "observer" is
    // found under "ExpertObserver".
    EXPECT_TRUE(s.items.value(QStringLiteral("ExpertObserver"))->locked);
    EXPECT_TRUE(s.allAllLocked());
    EXPECT_TRUE(s.c1iccAllLocked());
    EXPECT_TRUE(s.c1AllLocked());
    // The camera kind still has exposureOffset open; its profile type and illuminant are locked
    // from the start. The ICC kind waits for profileTypeICC, as whitePoint is already locked.
    EXPECT_FALSE(s.cameraAllLocked());
    EXPECT_FALSE(s.iccAllLocked());
    s.lockChanged(QStringLiteral("exposureOffset"), true);
    EXPECT_TRUE(s.cameraAllLocked());
    EXPECT_FALSE(s.iccAllLocked());
    s.lockChanged(QStringLiteral("profileTypeICC"), true);
    EXPECT_TRUE(s.iccAllLocked());
    // An unknown name must change nothing, so the roll-up reached above still holds.
    s.lockChanged(QStringLiteral("noSuchOption"), false);
    EXPECT_TRUE(s.iccAllLocked());
}

TEST(ExpertSettingsModel, IsAllLockedCountsTheShownKinds)
{
    struct Case {
        const char* name;
        // An ignore flag takes a whole kind out of the count. The spectral flag decides whether
        // the illuminant and observer options count at all.
        bool ignoreCamera, ignoreC1, ignoreIcc, spectral;
        bool expected;
    };
    const Case cases[] = {
        {"nothing counts", true, true, true, false, true},
        {"camera kind counts", false, true, true, true, false},
        {"all kinds", false, false, false, true, false},
        {"icc only, not spectral", true, true, false, false, false},
    };
    const ox_jobExpertSettings s;
    // With every kind ignored there is nothing left that could be open, so the answer is true even
    // for a new object whose options are mostly unlocked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.isAllLocked(c.ignoreCamera, c.ignoreC1, c.ignoreIcc, c.spectral), c.expected);
    }
    // With the itemAll options and profileTypeICC locked, a non-spectral ICC
    // list has nothing left to change.
    ox_jobExpertSettings t;
    for (const char* n : {"profileOptimization", "profileTypeICC"})
        t.lockChanged(QLatin1String(n), true);
    EXPECT_TRUE(t.isAllLocked(true, true, false, false));
    // The spectral flag brings ICCIlluminant and observer back into the count. Both are still
    // unlocked here, so the same object is no longer fully locked.
    EXPECT_FALSE(t.isAllLocked(true, true, false, true));
}

TEST(ExpertSettingsModel, CopiesAreIndependent)
{
    ox_jobExpertSettings a;
    a.valueChanged(QStringLiteral("observer"), QStringLiteral("10-Degree"), false);
    a.lockChanged(QStringLiteral("observer"), true);
    a.customInfo = true;
    ox_jobExpertSettings b;
    // Assignment and copy construction are separate paths, and both must duplicate the items. The
    // map holds pointers, so copying just the map would make the objects share their values.
    b = a;
    const ox_jobExpertSettings c(a);
    // The cast gives both pointers the same type, which a braced list in a range-based for loop
    // needs: &b alone would be a pointer to non-const.
    for (const ox_jobExpertSettings* x : {static_cast<const ox_jobExpertSettings*>(&b), &c}) {
        EXPECT_EQ(x->makeExportXMLString(), a.makeExportXMLString());
        EXPECT_TRUE(x->useCustomInfo());
    }
    // Changes are made on both sides. The copies must keep the 10-Degree observer, and the
    // original must not see the 1.5 set in b.
    a.valueChanged(QStringLiteral("observer"), QStringLiteral("2-Degree"), false);
    b.valueChanged(QStringLiteral("exposureOffset"), QStringLiteral("1.5"), false);
    EXPECT_EQ(b.observer(), QStringLiteral("10-Degree"));
    EXPECT_EQ(c.observer(), QStringLiteral("10-Degree"));
    EXPECT_EQ(a.exposureOffset(), QStringLiteral("None"));
    // An assignment that deleted its own items before copying would lose them here, since source
    // and destination are one object.
    b = b; // self-assignment keeps the items
    EXPECT_EQ(b.items.size(), 8);
    EXPECT_EQ(b.exposureOffset(), QStringLiteral("1.5"));
}

TEST(ExpertSettingsXml, ExportIsTheDefaultTable)
{
    // The elements come in the alphabetical order of their XML names, not in the order of the user
    // interface. The locked attribute is written for locked options only; an open one has no
    // attribute at all.
    const QString expected = QStringLiteral("\t<ExpertSettings>\n"
                                            "\t\t<ExpertExposureOffset>None</ExpertExposureOffset>\n"
                                            "\t\t<ExpertIlluminantCamera locked='true'>As Shot</ExpertIlluminantCamera>\n"
                                            "\t\t<ExpertIlluminantICC>CIE_D50</ExpertIlluminantICC>\n"
                                            "\t\t<ExpertObserver>2-Degree</ExpertObserver>\n") +
                             QStringLiteral("\t\t<ExpertProfileOptimization>") + kDelta +
                             QStringLiteral("E 2000</ExpertProfileOptimization>\n"
                                            "\t\t<ExpertProfileTypeCamera locked='true'>Art Repro / "
                                            "Archival</ExpertProfileTypeCamera>\n"
                                            "\t\t<ExpertProfileTypeICC>Art Repro / Archival</ExpertProfileTypeICC>\n"
                                            "\t\t<ExpertWhitePoint locked='true'>None</ExpertWhitePoint>\n"
                                            "\t</ExpertSettings>\n");
    const ox_jobExpertSettings s;
    EXPECT_EQ(s.makeExportXMLString(), expected);
    EXPECT_EQ(s.makeExportXMLString().toUtf8(), expected.toUtf8());
    EXPECT_TRUE(passesXmllint(s.makeExportXMLString()));
}

TEST(ExpertSettingsXml, UserInterfaceListsPerKind)
{
    struct Case {
        const char* name;
        bool hideLocked, spectral;
        // An empty kind asks for all three lists. "DCP" selects the camera list, "C1" and "ICC"
        // their own, and the comparison is case-sensitive.
        QString kind;
        QStringList camera, c1, icc;
    };
    const std::vector<Case> cases = {
        {"defaults",
         false,
         true,
         QString(),
         {"profileTypeCamera", "profileOptimization", "ICCIlluminant", "observer", "cameraIlluminant", "exposureOffset"},
         {"profileOptimization", "ICCIlluminant", "observer"},
         {"profileTypeICC", "profileOptimization", "ICCIlluminant", "observer", "whitePoint"}},
        {"not spectral",
         false,
         false,
         QString(),
         {"profileTypeCamera", "profileOptimization", "cameraIlluminant", "exposureOffset"},
         {"profileOptimization"},
         {"profileTypeICC", "profileOptimization", "whitePoint"}},
        {"trimmed DCP",
         true,
         true,
         QStringLiteral("DCP"),
         {"profileOptimization", "ICCIlluminant", "observer", "exposureOffset"},
         {},
         {}},
        {"trimmed ICC", true, false, QStringLiteral("ICC"), {}, {}, {"profileTypeICC", "profileOptimization"}},
        {"C1", false, true, QStringLiteral("C1"), {}, {"profileOptimization", "ICCIlluminant", "observer"}, {}},
        {"kind in other case", false, true, QStringLiteral("dcp"), {}, {}, {}},
    };
    const ox_jobExpertSettings s;
    // The lists follow from two filters. Without spectral data ICCIlluminant and observer drop
    // out. Hiding locked options removes profileTypeCamera, cameraIlluminant and whitePoint in a
    // new object, so the trimmed DCP list keeps 4 of its 6 names and the trimmed, non-spectral ICC
    // list 2 of its 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString xml = s.makeUIXMLString(c.hideLocked, c.spectral, c.kind);
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<expertSettings>\n")));
        EXPECT_TRUE(xml.endsWith(QStringLiteral("</expertSettings>\n")));
        EXPECT_TRUE(passesXmllint(xml));
        EXPECT_EQ(kindNames(xml, "itemCamera"), c.camera);
        EXPECT_EQ(kindNames(xml, "itemC1"), c.c1);
        EXPECT_EQ(kindNames(xml, "itemIcc"), c.icc);
        // Shared options are repeated under the tag of each kind shown, so the itemAll tag itself
        // must not appear in the output.
        EXPECT_TRUE(kindNames(xml, "itemAll").isEmpty());
    }
    // An unknown kind is no error: the result is an empty but well-formed list.
    EXPECT_EQ(s.makeUIXMLString(false, true, QStringLiteral("dcp")),
              QStringLiteral("<expertSettings>\n</expertSettings>\n"));
}

TEST(ExpertSettingsXml, UserInterfaceElementForm)
{
    const ox_jobExpertSettings s;
    const QString xml = s.makeUIXMLString(false, true, QString());
    // The kinds alternate in the document: the camera profile type is followed directly by the ICC
    // one. A reader has to pick elements by tag and cannot rely on blocks per kind.
    EXPECT_TRUE(xml.startsWith(QStringLiteral(
        "<expertSettings>\n<itemCamera><name>profileTypeCamera</name><value>Art Repro / Archival</value>"
        "<locked>true</locked><lockFixed>true</lockFixed></itemCamera><itemIcc><name>profileTypeICC</name>")));
    // Besides the camera profile type these two also carry a fixed lock, which the user interface
    // learns from lockFixed. Their default texts differ, hence the choice of value below.
    for (const char* fixed : {"cameraIlluminant", "whitePoint"}) {
        EXPECT_TRUE(xml.contains(QLatin1String("<name>") + QLatin1String(fixed) +
                                 QLatin1String("</name><value>") +
                                 (QByteArray(fixed) == "whitePoint" ? QStringLiteral("None") : QStringLiteral("As Shot")) +
                                 QStringLiteral("</value><locked>true</locked><lockFixed>true</lockFixed>")))
            << fixed;
    }
}

TEST(ExpertSettingsXml, ReadingValuesAndLocks)
{
    ox_jobExpertSettings s;
    // The unknown element is skipped and does not stop the observer from being read.
    readXml(s, QStringLiteral("<ExpertSettings><ExpertObserver locked='true'>10-Degree</ExpertObserver>"
                              "<Unknown>x</Unknown></ExpertSettings>"));
    EXPECT_EQ(s.observer(), QStringLiteral("10-Degree"));
    EXPECT_TRUE(s.items.value(QStringLiteral("ExpertObserver"))->locked);

    // A missing locked attribute opens the lock; the old state is not kept when the element has a
    // text.
    readXml(s, QStringLiteral("<ExpertSettings><ExpertObserver>2-Degree</ExpertObserver></ExpertSettings>"));
    EXPECT_EQ(s.observer(), QStringLiteral("2-Degree"));
    EXPECT_FALSE(s.items.value(QStringLiteral("ExpertObserver"))->locked);

    s.lockChanged(QStringLiteral("observer"), true);
    // An element without text is skipped as a whole. The lock shows it: 'TRUE' would have opened
    // it, as the next step proves, but it stays closed together with the old value.
    readXml(s, QStringLiteral("<ExpertSettings><ExpertObserver locked='TRUE'></ExpertObserver></ExpertSettings>"));
    EXPECT_EQ(s.observer(), QStringLiteral("2-Degree"));
    EXPECT_TRUE(s.items.value(QStringLiteral("ExpertObserver"))->locked);

    readXml(s, QStringLiteral("<ExpertSettings><ExpertObserver locked='TRUE'>10-Degree</ExpertObserver>"
                              "</ExpertSettings>"));
    EXPECT_FALSE(s.items.value(QStringLiteral("ExpertObserver"))->locked); // only "true" locks

    // The value is taken over even though the option is locked, while the missing attribute cannot
    // open a fixed lock.
    readXml(s, QStringLiteral("<ExpertSettings><ExpertWhitePoint>Auto Exposure</ExpertWhitePoint></ExpertSettings>"));
    EXPECT_EQ(s.whitePoint(), QStringLiteral("Auto Exposure"));
    EXPECT_TRUE(s.items.value(QStringLiteral("ExpertWhitePoint"))->locked); // lock fixed

    // The tag occurs twice, once directly below the root and once nested. Neither text is used, so
    // the offset keeps its default and does not become 1 or 2.
    readXml(s, QStringLiteral("<ExpertSettings><ExpertExposureOffset>1</ExpertExposureOffset>"
                              "<g><ExpertExposureOffset>2</ExpertExposureOffset></g></ExpertSettings>"));
    EXPECT_EQ(s.exposureOffset(), QStringLiteral("None"));

    // A question mark in place of the delta is repaired on reading, so the formula is recognized
    // and decodes to 1 instead of falling back to 2.
    readXml(s, QStringLiteral("<ExpertSettings><ExpertProfileOptimization>?E 94</ExpertProfileOptimization>"
                              "</ExpertSettings>"));
    EXPECT_EQ(s.profileOptimization(), kDelta + QStringLiteral("E 94"));
    EXPECT_EQ(s.profileOptimizationVal(), 1);
}

TEST(ExpertSettingsXml, ExportReadsBackWithEscapedTexts)
{
    ox_jobExpertSettings a;
    // Holds the characters that matter in XML text. The ampersand and both angle brackets must be
    // escaped, while double quotes may stay as they are inside an element.
    a.valueChanged(QStringLiteral("ICCIlluminant"), QStringLiteral("Tom & <Jerry> \"5000K\""), false);
    a.valueChanged(QStringLiteral("profileTypeICC"), QStringLiteral("Scanner"), false);
    a.lockChanged(QStringLiteral("observer"), true);
    a.lockChanged(QStringLiteral("profileTypeICC"), true);
    a.valueChanged(QStringLiteral("exposureOffset"), QStringLiteral("1.5"), true); // temporary: not written

    const QString exported = a.makeExportXMLString();
    EXPECT_TRUE(exported.contains(QStringLiteral("Tom &amp; &lt;Jerry&gt; \"5000K\"")));
    EXPECT_TRUE(passesXmllint(exported));
    const QString ui = a.makeUIXMLString(false, true, QString());
    EXPECT_TRUE(passesXmllint(ui));
    EXPECT_TRUE(ui.contains(QStringLiteral("<value>Tom &amp; &lt;Jerry&gt; \"5000K\"</value>")));

    ox_jobExpertSettings b;
    readXml(b, exported);
    // Compares every item by key, so options left at their defaults must survive the round trip as
    // well as the changed ones.
    for (auto it = a.items.cbegin(); it != a.items.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const ox_settingItem* x = b.items.value(it.key());
        // A missing key yields a null pointer, so the test has to stop here before the item is
        // used.
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->value, it.value()->value);
        EXPECT_EQ(x->locked, it.value()->locked);
    }
    // The 1.5 was only temporary in the source object and never reached the export, so the reader
    // ends with the default.
    EXPECT_EQ(b.exposureOffset(), QStringLiteral("None"));
}

TEST(ExpertValues, NewObjectDecodes)
{
    const ox_jobExpertSettings s;
    EXPECT_EQ(s.profileTypeCameraVal(), 0);
    EXPECT_EQ(s.profileTypeICCVal(), 0);
    EXPECT_EQ(s.profileOptimizationVal(), 2);
    EXPECT_EQ(s.illuminantCameraVal(), 0);
    EXPECT_EQ(s.illuminantICCVal(), csContext::IllumD50);
    EXPECT_EQ(s.exposureOffsetVal(), 0.0);
    // There is no item for the connection space. Its empty text decodes to XYZ, just as the empty
    // gray weight decodes to 0.
    EXPECT_TRUE(s.connectionSpaceXYZ());
    EXPECT_EQ(s.grayWeightVal(), 0);
    EXPECT_EQ(s.observerVal(), 0);
    EXPECT_FALSE(s.autoExposureIsOn());
    // C1 has no profile type item either, and the empty text decodes to 7, which counts as photo
    // and not as film standard.
    EXPECT_EQ(s.profileTypeC1Val(), 7);
    EXPECT_TRUE(s.profileTypeC1IsPhoto());
    EXPECT_FALSE(s.profileTypeC1IsFilmStd());
}

TEST(ExpertValues, EveryListedOptionValue)
{
    struct Case {
        const char* option; // uiName
        QString text;
        // All decoders return double, so integer codes, offsets and on/off states fit into one
        // table. Each of the lambdas below converts one getter.
        std::function<double(const ox_jobExpertSettings&)> decode;
        double expected;
    };
    const auto cameraType = [](const ox_jobExpertSettings& s) { return double(s.profileTypeCameraVal()); };
    const auto iccType = [](const ox_jobExpertSettings& s) { return double(s.profileTypeICCVal()); };
    const auto formula = [](const ox_jobExpertSettings& s) { return double(s.profileOptimizationVal()); };
    const auto camIllum = [](const ox_jobExpertSettings& s) { return double(s.illuminantCameraVal()); };
    const auto iccIllum = [](const ox_jobExpertSettings& s) { return double(s.illuminantICCVal()); };
    const auto offset = [](const ox_jobExpertSettings& s) { return s.exposureOffsetVal(); };
    const auto obs = [](const ox_jobExpertSettings& s) { return double(s.observerVal()); };
    const auto autoExp = [](const ox_jobExpertSettings& s) { return s.autoExposureIsOn() ? 1.0 : 0.0; };
    // Texts are compared whole and case-sensitively, and anything unknown falls back to the
    // option's default code. So "photography" gives 0, "0.50" gives 0.0 although "0.5" gives 0.5,
    // and "dE 76" without the delta gives formula 2. The same text can differ by option: "Repro+"
    // is 4 for cameras but 0 for ICC.
    std::vector<Case> cases = {
        {"profileTypeCamera", QStringLiteral("Art Repro / Archival"), cameraType, 0},
        {"profileTypeCamera", QStringLiteral("Repro+"), cameraType, 4},
        {"profileTypeCamera", QStringLiteral("Photography"), cameraType, 1},
        {"profileTypeCamera", QStringLiteral("photography"), cameraType, 0},
        {"profileTypeICC", QStringLiteral("Photography"), iccType, 1},
        {"profileTypeICC", QStringLiteral("Scanner"), iccType, 3},
        {"profileTypeICC", QStringLiteral("Grayscale"), iccType, 10},
        {"profileTypeICC", QStringLiteral("Repro+"), iccType, 0},
        {"profileOptimization", kDelta + QStringLiteral("E 76"), formula, 0},
        {"profileOptimization", kDelta + QStringLiteral("E 94"), formula, 1},
        {"profileOptimization", kDelta + QStringLiteral("E 2000"), formula, 2},
        {"profileOptimization", kDelta + QStringLiteral("E 2000L"), formula, 3},
        {"profileOptimization", QStringLiteral("dE 76"), formula, 2},
        {"cameraIlluminant", QStringLiteral("As Shot"), camIllum, 0},
        {"cameraIlluminant", QStringLiteral("D65 + Std. Illuminant A"), camIllum, 1},
        {"cameraIlluminant", QStringLiteral("D65"), camIllum, 0},
        {"ICCIlluminant", QStringLiteral("D50"), iccIllum, 1},
        {"ICCIlluminant", QStringLiteral("CIE_A"), iccIllum, 2},
        {"ICCIlluminant", QStringLiteral("CIE_B"), iccIllum, 19},
        {"ICCIlluminant", QStringLiteral("CIE_C"), iccIllum, 20},
        {"ICCIlluminant", QStringLiteral("CIE_D55"), iccIllum, 17},
        {"ICCIlluminant", QStringLiteral("CIE_D65"), iccIllum, 3},
        {"ICCIlluminant", QStringLiteral("CIE_D75"), iccIllum, 18},
        {"ICCIlluminant", QStringLiteral("CIE_E"), iccIllum, 16},
        {"ICCIlluminant", QStringLiteral("My LED 4000K"), iccIllum, 0},
        {"exposureOffset", QStringLiteral("None"), offset, 0.0},
        {"exposureOffset", QStringLiteral("0.5"), offset, 0.5},
        {"exposureOffset", QStringLiteral("1"), offset, 1.0},
        {"exposureOffset", QStringLiteral("1.5"), offset, 1.5},
        {"exposureOffset", QStringLiteral("2"), offset, 2.0},
        {"exposureOffset", QStringLiteral("0.50"), offset, 0.0},
        {"observer", QStringLiteral("10-Degree"), obs, 1},
        {"observer", QStringLiteral("2-Degree"), obs, 0},
        {"observer", QStringLiteral("10-degree"), obs, 0},
        {"whitePoint", QStringLiteral("Auto Exposure"), autoExp, 1},
        {"whitePoint", QStringLiteral("auto exposure"), autoExp, 0},
    };
    // The F illuminants follow each other without gaps: CIE_F1 is 4 and CIE_F12 is 15, between the
    // 3 of CIE_D65 and the 16 of CIE_E.
    for (int f = 1; f <= 12; ++f)
        cases.push_back({"ICCIlluminant", QStringLiteral("CIE_F%1").arg(f), iccIllum, double(3 + f)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " = " + c.text.toStdString());
        // A new object for each case keeps the result free of values set by earlier ones.
        ox_jobExpertSettings s;
        s.valueChanged(QLatin1String(c.option), c.text, false);
        // Exact comparison of doubles works here because whole numbers and halves such as 1.5 have
        // an exact binary form.
        EXPECT_EQ(c.decode(s), c.expected);
        // A temporary value decodes the same until it is cleared.
        ox_jobExpertSettings t;
        t.valueChanged(QLatin1String(c.option), c.text, true);
        EXPECT_EQ(c.decode(t), c.expected);
    }
}

TEST(ExpertValues, TemporaryFormulaUntilCleared)
{
    ox_jobExpertSettings s;
    s.valueChanged(QStringLiteral("profileOptimization"), kDelta + QStringLiteral("E 76"), true);
    EXPECT_EQ(s.profileOptimizationVal(), 0);
    // Clearing drops the temporary formula 0, and the stored default, which decodes to 2, shows
    // through again.
    s.clearTemporaries();
    EXPECT_EQ(s.profileOptimizationVal(), 2);
}

} // namespace
