// The hover card and picker maps, the profiling stage, and the controller's
// pointers to the QML items it does not own.
#include <memory>

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "CppImageWidget.h"
#include "CppZoomedArea.h"
#include "OstrelQt.h"
#include "mainQuick.h"
#include "ox_Settings.h"

namespace {

// Each test gets its own controller, made on a reset data folder under US English notation. The
// tests feed readings, points and stages through the controller's methods and read the outcome
// back from its two maps, qaPatchInfo and qaColorPicker.
class PatchInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As the program sets the chosen language, whatever the desktop's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The folder is reset before the controller is made, so construction and init already meet
        // the reset state.
        ctltest::resetDataFolder();
        c.reset(new OstrelQt);
        c->init(QStringLiteral("/usr/bin/OstrelRAW"));
    }

    // Passes fixed readings picked for their rounding: -1.26 becomes "-1.3", 249.96 becomes
    // "250.0" and 0.04 becomes "0.0". A test varies just the arguments it is about.
    void report(bool show, int x, int y, const QColor& ref, double avgDE, double maxDE)
    {
        c->catchPatchInfo(show, x, y, true, ref, QColor(1, 2, 3), 52.34, -1.26, 3.04, 4.0, 250.0, 51.0, -1.0, 2.0,
                          3.0, 249.96, 1.34, -0.26, 1.07, 1.0, 0.04, 2.5, avgDE, maxDE);
    }

    // A missing key also yields an empty string, so an expected "" cannot tell an absent entry
    // from a blank one.
    QString text(const char* name) { return c->qaPatchInfo.value(QLatin1String(name)).toString(); }

    void TearDown() override { QLocale::setDefault(localeBefore); }

    std::unique_ptr<OstrelQt> c;
    // Initialised with the fixture, before SetUp changes the default, so it holds the locale that
    // TearDown puts back.
    const QLocale localeBefore;
};

TEST_F(PatchInfo, ReportFillsTheCardWithOneDecimalTexts)
{
    report(true, 40, 60, QColor(10, 127, 255), 0.04, 0.0);
    EXPECT_TRUE(c->qaPatchInfo.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("x")), QVariant(40));
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("y")), QVariant(60));
    EXPECT_TRUE(c->qaPatchInfo.value(QStringLiteral("isGrey")).toBool());
    EXPECT_EQ(text("refColor"), QStringLiteral("#0a7fff"));
    EXPECT_EQ(text("profColor"), QStringLiteral("#010203"));
    // delB is passed as 1.07 although 3.04 - 2.0 is 1.04: the expected "1.1" proves that the card
    // shows the difference it is given and does not subtract again. A maximum of exactly 0 leaves
    // its text blank, while an average of 0.04 still reads "0.0".
    const struct
    {
        const char* key;
        const char* expected;
    } rows[] = { { "refL", "52.3" },  { "refA", "-1.3" }, { "refB", "3.0" },  { "refC", "4.0" },   { "refH", "250.0" },
                 { "profH", "250.0" }, { "delL", "1.3" },  { "delA", "-0.3" }, { "delB", "1.1" },   { "delH", "0.0" },
                 { "delE", "2.5" },    { "avgDE", "0.0" }, { "maxDE", "" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(text(row.key), QLatin1String(row.expected));
    }

    // Two hexadecimal digits per component, a leading 0 below 16 only.
    const struct
    {
        QColor colour;
        const char* text;
    } colours[] = { { QColor(0, 0, 0), "#000000" }, { QColor(15, 16, 17), "#0f1011" },
                    { QColor(255, 240, 9), "#fff009" } };
    for (const auto& colour : colours) {
        SCOPED_TRACE(colour.text);
        report(true, 40, 60, colour.colour, 0.04, 0.0);
        EXPECT_EQ(text("refColor"), QLatin1String(colour.text));
    }
    // Replaces the last colour of the loop, so the check with the picker shown has a known earlier
    // reading to find.
    report(true, 40, 60, QColor(10, 127, 255), 0.04, 0.0);

    // With the picker shown the card hides and keeps its readings.
    c->toggleColorPicker(true);
    // Had these readings been taken, the card would say "#ffffff" and "3.0". The position still
    // moves to 7.
    report(true, 7, 8, QColor(255, 255, 255), 3.0, 9.0);
    EXPECT_FALSE(c->qaPatchInfo.value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("x")), QVariant(7));
    EXPECT_EQ(text("refColor"), QStringLiteral("#0a7fff"));
    EXPECT_EQ(text("avgDE"), QStringLiteral("0.0"));
}

// The card's readings in the chosen language's notation; a difference that
// rounds to zero has no minus sign.
TEST_F(PatchInfo, ReadingsFollowTheChosenLanguage)
{
    const struct
    {
        QLocale::Language language;
        const char* refL;
        const char* delA;
        const char* delB;
        const char* delE;
    } cases[] = { { QLocale::English, "52.3", "0.0", "-1.1", "2.5" }, { QLocale::German, "52,3", "0,0", "-1,1", "2,5" } };
    for (const auto& k : cases) {
        SCOPED_TRACE(QLocale::languageToString(k.language).toStdString());
        // Set while the controller already exists: the notation is looked up for each report, not
        // fixed at init.
        QLocale::setDefault(QLocale(k.language));
        c->catchPatchInfo(true, 40, 60, false, QColor(1, 2, 3), QColor(1, 2, 3), 52.34, 0.0, 0.0, 0.0, 0.0, 51.0, 0.0,
                          0.0, 0.0, 0.0, 1.34, -0.04, -1.07, -0.0, 0.0, 2.5, 0.0, 0.0);
        EXPECT_EQ(text("refL"), QLatin1String(k.refL));
        EXPECT_EQ(text("delA"), QLatin1String(k.delA));
        EXPECT_EQ(text("delB"), QLatin1String(k.delB));
        // delC is passed as negative zero, so it must read the same as delA, which rounds to zero
        // from -0.04.
        EXPECT_EQ(text("delC"), QLatin1String(k.delA));
        EXPECT_EQ(text("delE"), QLatin1String(k.delE));
    }
}

TEST_F(PatchInfo, PickerToggleStageAndThresholds)
{
    EXPECT_FALSE(c->qaColorPicker.value(QStringLiteral("visible")).toBool());
    c->toggleColorPicker(false);
    c->toggleColorPicker(true);
    // The picker's map still reads hidden after the two calls, so the loop below has to insert the
    // shown state by hand.
    EXPECT_FALSE(c->qaColorPicker.value(QStringLiteral("visible")).toBool());

    struct Case
    {
        const char* stage;
        bool hidesPicker;
    };
    // The stage name is matched with its case: "quality control" is stored like the others but
    // leaves the picker shown.
    for (const Case& k : { Case{ "Quality Control", true }, Case{ "quality control", false },
                           Case{ "Adjust the Mask", false } }) {
        SCOPED_TRACE(k.stage);
        // Set again in each round, because the first stage has hidden the picker.
        c->qaColorPicker.insert(QStringLiteral("visible"), true);
        c->setProfilingStage(QLatin1String(k.stage));
        EXPECT_EQ(c->getProfilingStage(), QLatin1String(k.stage));
        EXPECT_EQ(c->qaColorPicker.value(QStringLiteral("visible")).toBool(), !k.hidesPicker);
    }

    // Without items the picker only stores the point.
    c->catchColorPicker(12, 34);
    EXPECT_EQ(c->qaColorPicker.value(QStringLiteral("x")), QVariant(12));
    EXPECT_EQ(c->qaColorPicker.value(QStringLiteral("y")), QVariant(34));
    EXPECT_FALSE(c->isChartImageFileICC());

    ox_Settings::instance()->setNeutralDeltaEThreshold(4.25);
    ox_Settings::instance()->setColorDeltaEThresholdUpper(12.0);
    c->catchDeltaEThresholdsChanged();
    // Limits are published as numbers at full precision, 4.25 and not 4.3, unlike the card's
    // texts. limLG was not set here and keeps its default of 2.5.
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limEG")).toDouble(), 4.25);
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limE2")).toDouble(), 12.0);
    EXPECT_EQ(c->qaPatchInfo.value(QStringLiteral("limLG")).toDouble(), 2.5);
}

TEST_F(PatchInfo, NoShotNoSampleForTheLoupe)
{
    CppZoomedArea loupe;
    CppImageWidget workbench;
    c->setZoomedArea(&loupe);
    c->setImageWidget(&workbench);
    c->qaColorPicker.insert(QStringLiteral("visible"), true);
    c->catchColorPicker(5, 5);
    // The point (5, 5) does not reach the loupe: its centre stays at 0 and it has no colour to
    // show.
    EXPECT_TRUE(loupe.getPixelColor().isEmpty());
    EXPECT_EQ(loupe.getCenterPixelx(), 0);
    // The workbench without a view keeps its state through the stage changes.
    c->setProfilingStage(QStringLiteral("Adjust the Mask"));
    c->setProfilingStage(QStringLiteral("Quality Control"));
    // Both items are locals and die before the fixture's controller does, so its pointers to them
    // are cleared first.
    c->setImageWidget(nullptr);
    c->setZoomedArea(nullptr);
}

TEST(ControllerItems, PointersAreClearedWhenTheItemsGoAway)
{
    {
        CppZoomedArea loupe;
        EXPECT_EQ(OstrelSingleton.zoomedArea(), &loupe);
        {
            CppZoomedArea second;
            // The newest loupe takes the place of the first. When it goes the pointer becomes null
            // and does not fall back to the first, which is still alive.
            EXPECT_EQ(OstrelSingleton.zoomedArea(), &second);
        }
        EXPECT_EQ(OstrelSingleton.zoomedArea(), nullptr);
    }
    EXPECT_EQ(OstrelSingleton.zoomedArea(), nullptr);
    {
        CppImageWidget workbench;
        EXPECT_EQ(OstrelSingleton.imageWidget(), &workbench);
    }
    EXPECT_EQ(OstrelSingleton.imageWidget(), nullptr);
}

TEST(ControllerItems, TheLoupeIsAQmlTypeThatTheControllerFinds)
{
    // The types must be registered before the component is compiled, or the import of
    // CppZoomedArea cannot be resolved.
    registerQmlTypes();
    std::unique_ptr<QQmlEngine> engine(new QQmlEngine);
    QQmlComponent component(engine.get());
    component.setData("import QtQuick 2.3\nimport CppZoomedArea 1.0\n"
                      "CppZoomedArea { width: sampleWidth; height: sampleHeight }\n",
                      QUrl());
    // The caller owns the created root object. Declared last, it would also be destroyed before
    // its component and engine.
    std::unique_ptr<QObject> loupe(component.create());
    ASSERT_NE(loupe, nullptr) << qPrintable(component.errorString());
    EXPECT_EQ(loupe->property("width").toInt(), 256);
    // Creation from QML registers the item with the controller just as construction in C++ does.
    EXPECT_EQ(static_cast<QObject*>(OstrelSingleton.zoomedArea()), loupe.get());
    loupe.reset();
    EXPECT_EQ(OstrelSingleton.zoomedArea(), nullptr);
}

} // namespace
