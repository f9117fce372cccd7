// The preferences dialog: thresholds typed in are taken when their editing is
// finished and reach the controller, bad input and thresholds out of order are
// refused with a word, Cancel puts every value back; the picker area and the
// language list.
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "OstrelQt.h"
#include "ox_Application.h"
#include "ox_PreferencesDialog.h"
#include "ox_Settings.h"
#include "ui_ox_PreferencesDialog.h"

namespace {

// Each test runs with a new controller beside the shared ox_Settings instance. A test stores the
// values it depends on, opens a dialog that reads them, sends key events or calls the dialog's
// slots, and then compares the stored value, the field's text and the limit in the controller's
// qaPatchInfo map. Settings have to be stored, and the locale set, before the dialog is built,
// since it fills its fields on construction.
class Preferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::resetDataFolder();
        controller.reset(new OstrelQt);
        controller->init(QStringLiteral("/usr/bin/OstrelRAW"));
        // The chosen language's notation: English unless a test picks another.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(localeBefore); }

    // Taken when the fixture is constructed, before SetUp changes the default, so TearDown can
    // restore it.
    const QLocale localeBefore;
    std::unique_ptr<OstrelQt> controller;
};

// A field's text edit, the stored value and the controller's published limit.
struct Field
{
    const char* name;
    // A pointer to a member and not to a widget, so one table serves every dialog the tests open:
    // dialog.form()->*f.edit finds the field in that dialog.
    QLineEdit* Ui_ox_PreferencesDialog::*edit;
    // Called on ox_Settings::instance() at the time of each check, so the table holds no pointer
    // to a particular settings object.
    double (ox_Settings::*stored)() const;
    const char* limitKey; // null: not published
    // The signal that QSignalSpy counts: one emission for a value taken, none for a refused one.
    void (ox_PreferencesDialog::*edited)();
};

// The order is relied on: expected texts, stored values and the Return sequence below are all
// listed in it, and it is also the order in which the focus moves through the dialog.
const Field kFields[] = {
    { "colour lower", &Ui_ox_PreferencesDialog::ledColorDeltaEThreshLower, &ox_Settings::colorDeltaEThresholdLower,
      "limE1", &ox_PreferencesDialog::colorDeltaEThresholdLowerEdited },
    { "colour upper", &Ui_ox_PreferencesDialog::ledColorDeltaEThreshUpper, &ox_Settings::colorDeltaEThresholdUpper,
      "limE2", &ox_PreferencesDialog::colorDeltaEThresholdUpperEdited },
    { "neutral delta E", &Ui_ox_PreferencesDialog::ledNeutralDeltaEThresh, &ox_Settings::neutralDeltaEThreshold,
      "limEG", &ox_PreferencesDialog::neutralDeltaEThresholdEdited },
    { "neutral lightness", &Ui_ox_PreferencesDialog::ledNeutralLightThresh, &ox_Settings::neutralLightThreshold,
      "limLG", &ox_PreferencesDialog::neutralLightThresholdEdited },
    { "neutral chroma", &Ui_ox_PreferencesDialog::ledNeutralChromaThresh, &ox_Settings::neutralChromaThreshold,
      "limCG", &ox_PreferencesDialog::neutralChromaThresholdEdited },
    { "overall", &Ui_ox_PreferencesDialog::ledOverallDeltaEThresh, &ox_Settings::overallDeltaEThreshold, nullptr,
      &ox_PreferencesDialog::overallDeltaEThresholdEdited },
};

TEST_F(Preferences, FirstOpeningShowsTheDefaults)
{
    ox_PreferencesDialog dialog;
    Ui_ox_PreferencesDialog* ui = dialog.form();
    // In the order of kFields, so texts[1] is the upper colour limit.
    const std::vector<QString> texts = { "5.0", "10.0", "3.5", "2.5", "2.5", "5.0" };
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ((ui->*kFields[i].edit)->text(), texts[i]) << kFields[i].name;
    EXPECT_EQ(ui->cbbPickerRadius->currentText(), QStringLiteral("5 x 5"));
    EXPECT_EQ(ui->cbbPickerRadius->count(), 3);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferences Dialog"));
    EXPECT_EQ(ui->lblColorDeltaEThreshLower->text(), QStringLiteral("\u2206E in Color Patches: green until"));
}

// Types text over a field's value as a user does, ending with Return when asked.
void typeOver(QLineEdit* edit, const QString& text, bool finish)
{
    // The keys are sent straight to the widget, so this also works on a dialog that has not been
    // shown.
    edit->setFocus();
    edit->selectAll();
    // Clears the old value with a key of its own. Typing over the selection would not do for an
    // empty text, where keyClicks sends nothing and the old value would remain.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    if (finish)
        QTest::keyClick(edit, Qt::Key_Return);
}

TEST_F(Preferences, TypedThresholdsAreTakenWhenTheEditingIsFinished)
{
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.name);
        // Both colour limits go back to 5 and 10 in each round, as 7.5 fits strictly between them.
        // Without this the first round would leave the lower limit at 7.5, and typing 7.5 as the
        // upper one would be refused, since equal limits are not allowed.
        ox_Settings::instance()->setColorDeltaEThresholdLower(5.0);
        ox_Settings::instance()->setColorDeltaEThresholdUpper(10.0);
        const double before = (ox_Settings::instance()->*f.stored)();
        // Built after the limits are stored, so the fields start from them.
        ox_PreferencesDialog dialog;
        QLineEdit* edit = dialog.form()->*f.edit;
        QSignalSpy edited(&dialog, f.edited);
        // Keys alone change nothing stored.
        typeOver(edit, QStringLiteral("7.5"), false);
        EXPECT_EQ(edited.count(), 0);
        EXPECT_EQ((ox_Settings::instance()->*f.stored)(), before);
        // Return finishes the editing: the value is stored and the signal is sent exactly once.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edited.count(), 1);
        EXPECT_EQ((ox_Settings::instance()->*f.stored)(), 7.5);
        EXPECT_EQ(edit->text(), QStringLiteral("7.5"));
        // The overall threshold has no key in the map, so for it only the stored value and the
        // field are checked.
        if (f.limitKey) {
            EXPECT_EQ(controller->qaPatchInfo.value(QLatin1String(f.limitKey)), QVariant(7.5));
        }
        // OK keeps it.
        dialog.accept();
        EXPECT_EQ((ox_Settings::instance()->*f.stored)(), 7.5);
    }
}

// Values entered one after another with Return: each is taken and the next
// field is ready for typing; a refused one keeps its field; only OK closes.
TEST_F(Preferences, ReturnTakesTheValueAndMovesOnOnlyOkCloses)
{
    // With 5 and 10 to start from, both colour entries are valid in turn: 4.5 is below 10, then 12
    // is above 4.5.
    ox_Settings::instance()->setColorDeltaEThresholdLower(5.0);
    ox_Settings::instance()->setColorDeltaEThresholdUpper(10.0);
    ox_PreferencesDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Focus is followed through QApplication::focusWidget, which needs an active window. The test
    // stops here if the window does not become active, since the focus checks would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QLineEdit* first = dialog.form()->*kFields[0].edit;
    QTest::mouseClick(first, Qt::LeftButton);
    // Only the first field is selected by hand. The later ones must have their text selected when
    // the focus arrives, or typing 12 would add to the old "10.0" and not replace it.
    QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
    const struct
    {
        const Field& field;
        double value;
    } entries[] = { { kFields[0], 4.5 }, { kFields[1], 12 }, { kFields[2], 3 },
                    { kFields[3], 2 },   { kFields[4], 2.2 }, { kFields[5], 6 } };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.field.name);
        QWidget* focused = QApplication::focusWidget();
        // Compares the focused widget with the field of this row, so a change of the tab order
        // fails here and not as a puzzling stored value.
        ASSERT_EQ(focused, dialog.form()->*e.field.edit);
        QTest::keyClicks(focused, QString::number(e.value));
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ((ox_Settings::instance()->*e.field.stored)(), e.value);
        // Holds for the last field too: after 6 is taken the focus leaves it.
        EXPECT_NE(QApplication::focusWidget(), focused);
    }
    // A refused value: the word, and the field keeps the focus.
    QLineEdit* upper = dialog.form()->ledColorDeltaEThreshUpper;
    QTest::mouseClick(upper, Qt::LeftButton);
    QTest::keyClick(upper, Qt::Key_A, Qt::ControlModifier);
    // 4 lies below the lower limit of 4.5 taken above, so it is refused and the stored 12 stays.
    QTest::keyClicks(upper, QStringLiteral("4"));
    QTest::keyClick(upper, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.form()->lblThresholdProblem->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), upper);
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdUpper(), 12.0);
    QTest::keyClick(upper, Qt::Key_A, Qt::ControlModifier);
    // OK does not close over a refused field, so a valid value is typed before it is clicked. No
    // Return is sent here: OK works on the text as it stands.
    QTest::keyClicks(upper, QStringLiteral("12"));
    QTest::mouseClick(dialog.form()->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(Preferences, BadInputIsRefusedWithAWordAndKeptAsTyped)
{
    struct Case {
        const char* name;
        const char* text;
        // For a refused text this is the 5.0 set at the start of the round.
        double stored;        // after the edit
        bool taken;
    };
    // All texts go into the lower limit with the upper one at 10. The lower must be strictly
    // smaller, so 10 itself is refused, and it must be above zero. Qt's own conversion accepts
    // "nan" and "inf" as numbers, so a text that converts is not yet a valid threshold.
    const std::vector<Case> cases = {
        { "whole number", "7", 7.0, true },
        { "below one", "0.8", 0.8, true },
        { "leading point", ".5", 0.5, true },
        { "exponent", "1e0", 1.0, true },
        { "at red", "10", 5.0, false },
        { "green above red", "12", 5.0, false },
        { "empty", "", 5.0, false },
        { "zero", "0", 5.0, false },
        { "negative", "-1", 5.0, false },
        { "decimal comma", "2,5", 5.0, false },
        { "letters", "abc", 5.0, false },
        { "not a number", "nan", 5.0, false },
        { "infinite", "inf", 5.0, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ox_Settings::instance()->setColorDeltaEThresholdLower(5.0);
        ox_Settings::instance()->setColorDeltaEThresholdUpper(10.0);
        // Publishes the limits anew, so limE1 starts at 5.0 even after a round that left 1.0
        // there. Otherwise a refused text could be blamed for an older value.
        controller->catchDeltaEThresholdsChanged();
        ox_PreferencesDialog dialog;
        // A label counts as visible only while its window is shown, so the check of the word needs
        // this.
        dialog.show();
        QLineEdit* edit = dialog.form()->ledColorDeltaEThreshLower;
        QLabel* word = dialog.form()->lblThresholdProblem;
        QSignalSpy edited(&dialog, &ox_PreferencesDialog::colorDeltaEThresholdLowerEdited);
        typeOver(edit, QLatin1String(k.text), true);
        EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdLower(), k.stored);
        // The field is never put back while the user types.
        EXPECT_EQ(edit->text(), QLatin1String(k.text));
        // A refused text sends no signal, so the controller is not told of a value that was never
        // stored.
        EXPECT_EQ(edited.count(), k.taken ? 1 : 0);
        EXPECT_EQ(word->isVisible(), !k.taken) << word->text().toStdString();
        EXPECT_EQ(controller->qaPatchInfo.value(QStringLiteral("limE1")), QVariant(k.stored));
        // OK does not close over a refused field.
        dialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dialog.isVisible(), !k.taken);
    }
}

// A German window shows and takes "2,5"; a point is taken too, since a value
// written in C notation means the same there. The word names a German example.
TEST_F(Preferences, ThresholdsAreShownAndTypedInTheChosenLanguagesNotation)
{
    struct Case {
        QLocale::Language language;
        const char* shown; // the stored 5.0
        const char* text;
        double stored;
        const char* example; // in the refusal, empty when taken
        // What a second dialog shows, which comes from the stored value and not from the first
        // dialog's text.
        const char* reopened;
        const char* after; // the field once the editing finished
    };
    // The two notations are not treated alike: German takes the point as well as the comma,
    // English refuses the comma. A taken "2.5" is rewritten as "2,5", while the refused "2,5x"
    // stays as typed.
    const std::vector<Case> cases = {
        { QLocale::German, "5,0", "2,5", 2.5, "", "2,5", "2,5" },
        // Taken, and shown back with the window's decimal comma.
        { QLocale::German, "5,0", "2.5", 2.5, "", "2,5", "2,5" },
        { QLocale::German, "5,0", "2,5x", 5.0, "0,8", "5,0", "2,5x" },
        { QLocale::English, "5.0", "2,5", 5.0, "0.8", "5.0", "2,5" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.shown) + " " + k.text);
        // Set before the dialog is built, as its fields are written in the default locale's
        // notation.
        QLocale::setDefault(QLocale(k.language));
        ox_Settings::instance()->setColorDeltaEThresholdLower(5.0);
        ox_Settings::instance()->setColorDeltaEThresholdUpper(10.0);
        ox_PreferencesDialog dialog;
        dialog.show();
        QLineEdit* edit = dialog.form()->ledColorDeltaEThreshLower;
        EXPECT_EQ(edit->text(), QLatin1String(k.shown));
        typeOver(edit, QLatin1String(k.text), true);
        EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdLower(), k.stored);
        EXPECT_EQ(edit->text(), QString::fromUtf8(k.after));
        const QString word = dialog.form()->lblThresholdProblem->text();
        // An empty example marks a taken value, for which the word must be empty. Otherwise the
        // word has to quote the example in the window's notation, "0,8" or "0.8".
        if (*k.example)
            EXPECT_TRUE(word.contains(QLatin1String(k.example))) << word.toStdString();
        else
            EXPECT_TRUE(word.isEmpty()) << word.toStdString();
        // Re-opened, the taken value is shown in the same notation.
        ox_PreferencesDialog again;
        // After the refused "2,5x" the new dialog shows "5,0": the bad text lived only in the
        // first dialog's field.
        EXPECT_EQ(again.form()->ledColorDeltaEThreshLower->text(), QLatin1String(k.reopened));
    }
}

// A stored value is shown so that OK, with nothing touched, keeps it.
TEST_F(Preferences, StoredThresholdsSurviveOk)
{
    struct Case {
        QLocale::Language language;
        // Listed in the order of kFields, like texts, the setters below and the array of kept
        // values.
        double values[6];
        const char* texts[6];
    };
    // The fields show at least one decimal, so 3.0 reads "3,0", and as many more as the value
    // needs, so 1.125 is not shortened. With one decimal only, 0.12 would be shown as 0.1 and OK
    // would change it.
    const Case cases[] = {
        { QLocale::English, { 0.12, 0.15, 3.5, 0.05, 2.25, 1.125 }, { "0.12", "0.15", "3.5", "0.05", "2.25", "1.125" } },
        { QLocale::German, { 0.12, 0.15, 3.0, 12.34, 2.5, 5.0 }, { "0,12", "0,15", "3,0", "12,34", "2,5", "5,0" } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QLocale::languageToString(k.language).toStdString());
        QLocale::setDefault(QLocale(k.language));
        ox_Settings* settings = ox_Settings::instance();
        // The values are stored before the dialog opens, so each of them passes through a field's
        // text once on its way back.
        settings->setColorDeltaEThresholdLower(k.values[0]);
        settings->setColorDeltaEThresholdUpper(k.values[1]);
        settings->setNeutralDeltaEThreshold(k.values[2]);
        settings->setNeutralLightThreshold(k.values[3]);
        settings->setNeutralChromaThreshold(k.values[4]);
        settings->setOverallDeltaEThreshold(k.values[5]);
        ox_PreferencesDialog dialog;
        dialog.show();
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ((dialog.form()->*kFields[i].edit)->text(), QLatin1String(k.texts[i])) << kFields[i].name;
        }
        QTest::mouseClick(dialog.form()->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible()) << dialog.form()->lblThresholdProblem->text().toStdString();
        // Read after OK has closed the dialog.
        const double kept[6] = { settings->colorDeltaEThresholdLower(), settings->colorDeltaEThresholdUpper(),
                                 settings->neutralDeltaEThreshold(),    settings->neutralLightThreshold(),
                                 settings->neutralChromaThreshold(),    settings->overallDeltaEThreshold() };
        for (int i = 0; i < 6; ++i) {
            // Compared exactly and not within a tolerance: going to text and back must give the
            // same double.
            EXPECT_EQ(kept[i], k.values[i]) << i;
        }
    }
}

// The green and red colour limits are judged as the two fields hold them, and
// a refusal quotes the fields; the room grown for its word goes with it.
TEST_F(Preferences, GreenAndRedAreJudgedAsTheFieldsHoldThem)
{
    ox_Settings::instance()->setColorDeltaEThresholdLower(5.0);
    ox_Settings::instance()->setColorDeltaEThresholdUpper(10.0);
    ox_PreferencesDialog dialog;
    // Shrunk to its smallest height, so there is no spare room to take the word and the dialog has
    // to grow for it.
    dialog.resize(dialog.width(), dialog.minimumSizeHint().height());
    dialog.show();
    // The height without a word. The dialog must return to exactly this once the word has gone.
    const int height = dialog.height();
    QLineEdit* green = dialog.form()->ledColorDeltaEThreshLower;
    QLineEdit* red = dialog.form()->ledColorDeltaEThreshUpper;
    QLabel* word = dialog.form()->lblThresholdProblem;
    typeOver(red, QStringLiteral("abc"), true);
    EXPECT_TRUE(word->isVisible());
    EXPECT_GT(dialog.height(), height);
    // Red holds no number: green is not judged against the stored 10.
    typeOver(green, QStringLiteral("12"), true);
    // The stored pair is now 12 and 10, out of order, because the red field held nothing to
    // compare with. The word goes too, although red still reads "abc".
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdLower(), 12.0);
    EXPECT_FALSE(word->isVisible());
    EXPECT_EQ(dialog.height(), height);
    // Red is judged against the 12 in the green field and refused. The word quotes both numbers,
    // and the stored 10 stays.
    typeOver(red, QStringLiteral("11"), true);
    EXPECT_TRUE(word->isVisible());
    EXPECT_TRUE(word->text().contains(QStringLiteral("(12)"))) << word->text().toStdString();
    EXPECT_TRUE(word->text().contains(QStringLiteral("(11)"))) << word->text().toStdString();
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdUpper(), 10.0);
    // Red typed as held but not yet taken: green is judged against it.
    typeOver(red, QStringLiteral("6"), false);
    // Judged against the stored 10 the green 7 would pass. It is refused because the red field
    // holds 6, typed without Return.
    typeOver(green, QStringLiteral("7"), true);
    EXPECT_TRUE(word->text().contains(QStringLiteral("(7)"))) << word->text().toStdString();
    EXPECT_TRUE(word->text().contains(QStringLiteral("(6)"))) << word->text().toStdString();
    // 20 is above the 7 that the green field still holds, so it is taken at once.
    typeOver(red, QStringLiteral("20"), true);
    // Typed once more because the earlier 7 was refused: until now the stored green limit is still
    // 12.
    typeOver(green, QStringLiteral("7"), true);
    EXPECT_FALSE(word->isVisible());
    EXPECT_EQ(dialog.height(), height);
    QTest::mouseClick(dialog.form()->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdLower(), 7.0);
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdUpper(), 20.0);
}

TEST_F(Preferences, CancelPutsBackEveryValueOfTheOpening)
{
    // The values Cancel must bring back. They are stored before the dialog opens, since it
    // remembers what it finds then.
    ox_Settings::instance()->setColorDeltaEThresholdUpper(10.0);
    ox_Settings::instance()->setPickerRadius(2);
    ox_Settings::instance()->setLanguage(QStringLiteral("en"));
    ox_PreferencesDialog dialog;
    dialog.show();
    typeOver(dialog.form()->ledColorDeltaEThreshUpper, QStringLiteral("20"), true);
    // A combo box reports a choice through its activated signal only when the user makes it, so
    // the test calls the dialog's slots directly.
    dialog.catchActivatedPickerRadius(0);
    dialog.catchActivatedLanguage(dialog.form()->cbbLanguage->findData(QStringLiteral("de")));
    // Changes reach the settings while the dialog is open, so Cancel has something to undo.
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdUpper(), 20.0);
    // Created after the typing, so it counts only what Cancel sends.
    QSignalSpy edited(&dialog, &ox_PreferencesDialog::colorDeltaEThresholdUpperEdited);
    dialog.form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdUpper(), 10.0);
    // Restoring the value is announced like an edit. Without that signal the controller's limE2
    // would stay at 20 while the settings say 10.
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(controller->qaPatchInfo.value(QStringLiteral("limE2")), QVariant(10.0));
    EXPECT_EQ(ox_Settings::instance()->pickerRadius(), 2);
    EXPECT_EQ(ox_Settings::instance()->language(), QStringLiteral("en"));
}

TEST_F(Preferences, PickerArea)
{
    // 7 is not in the list. The box falls back to showing "5 x 5", but opening the dialog leaves
    // the stored 7 alone.
    ox_Settings::instance()->setPickerRadius(7);
    ox_PreferencesDialog dialog;
    QComboBox* box = dialog.form()->cbbPickerRadius;
    EXPECT_EQ(box->currentText(), QStringLiteral("5 x 5"));
    EXPECT_EQ(ox_Settings::instance()->pickerRadius(), 7);
    // The first entry stands for radius 0.
    dialog.catchActivatedPickerRadius(0);
    EXPECT_EQ(ox_Settings::instance()->pickerRadius(), 0);
    // The list has three entries, so index 3 is just past its end, and -1 is what a combo box uses
    // for no entry. Both are ignored and the radius stays 0.
    dialog.catchActivatedPickerRadius(3);
    dialog.catchActivatedPickerRadius(-1);
    EXPECT_EQ(ox_Settings::instance()->pickerRadius(), 0);
}

// OK on the dialog; the text of the note it shows on closing, which is
// answered, or empty.
QString acceptAndTakeNote(ox_PreferencesDialog& dialog)
{
    QString note;
    // Queued before accept, because the note blocks inside that call. Its own event loop then runs
    // this timer, which reads the text and answers the box.
    QTimer::singleShot(0, &dialog, [&note]() {
        // The cast gives null when no message box is open, and the returned text then stays empty.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            note = box->text();
            // Ends the note's event loop, so that accept below can return.
            box->accept();
        }
    });
    dialog.accept();
    return note;
}

TEST_F(Preferences, LanguagesWithATranslationFileAndTheNoteOnClosing)
{
    // The list offers the known languages that have an application translation.
    const QString folder = ox_Application::translationsDirPath();
    // Two of the names must not lead to an entry: Portuguese has a file but is not among the known
    // languages, and other_fr.qm lacks the application's prefix.
    for (const char* name : { "ostrel_de.qm", "ostrel_en.qm", "ostrel_pt.qm", "other_fr.qm" }) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        // A translation that is already there is kept. Elsewhere an empty file will do, as the
        // list asks for the file and not for its content.
        if (!QFile::exists(path)) {
            ASSERT_TRUE(ctltest::writeFile(path, QByteArray()));
        }
    }
    // A language the list does not offer: the box shows English in its place, though the setting
    // still says "it".
    ox_Settings::instance()->setLanguage(QStringLiteral("it"));
    {
        ox_PreferencesDialog dialog;
        QComboBox* box = dialog.form()->cbbLanguage;
        QStringList codes;
        for (int i = 0; i < box->count(); ++i)
            codes << box->itemData(i).toString();
        // Sorted because the order of the entries is not what is tested.
        codes.sort();
        EXPECT_EQ(codes, QStringList({ QStringLiteral("de"), QStringLiteral("en") }));
        EXPECT_EQ(box->currentData().toString(), QStringLiteral("en"));
        EXPECT_EQ(box->itemText(box->findData(QStringLiteral("de"))), QStringLiteral("german"));
        // Closing without a choice: "it" stays stored, no note.
        dialog.accept();
        EXPECT_EQ(ox_Settings::instance()->language(), QStringLiteral("it"));
    }

    // A new language is stored at once; OK shows the note in that language's key.
    ox_Settings::instance()->setLanguage(QStringLiteral("en"));
    // Opened with English stored, which makes the choice of German below a change that calls for
    // the note.
    ox_PreferencesDialog dialog;
    QComboBox* box = dialog.form()->cbbLanguage;
    dialog.catchActivatedLanguage(box->findData(QStringLiteral("de")));
    EXPECT_EQ(ox_Settings::instance()->language(), QStringLiteral("de"));
    const QString note = acceptAndTakeNote(dialog);
    EXPECT_TRUE(note.startsWith(QStringLiteral("GERMAN: Die Spracheinstellungen"))) << qPrintable(note);

    // German and back to English before OK: no note.
    ox_PreferencesDialog again;
    // The part before has left German stored. English has to be in place before the next dialog
    // opens, as the note depends on the language found at opening.
    ox_Settings::instance()->setLanguage(QStringLiteral("en"));
    ox_PreferencesDialog back;
    // Two choices are made but the language ends where it began, so the note must go by the
    // outcome and not by the fact that something was chosen.
    back.catchActivatedLanguage(back.form()->cbbLanguage->findData(QStringLiteral("de")));
    back.catchActivatedLanguage(back.form()->cbbLanguage->findData(QStringLiteral("en")));
    bool noteShown = false;
    QTimer::singleShot(0, &back, [&noteShown]() {
        // Looks for a modal window of any kind and closes it, so an unexpected note makes the test
        // fail and not hang.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            noteShown = true;
            modal->close();
        }
    });
    back.accept();
    // With no note there is no inner event loop, so the timer is run here, before its result is
    // read and while noteShown still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(noteShown);
}

// A settings file that is a link the program does not write through keeps
// no change past the run: the note on closing says the new language will not
// be kept instead of promising it for the next start.
TEST_F(Preferences, LanguageNoteSaysWhenTheChangeIsNotKept)
{
    // The file makes German appear in the list. Without it findData would return -1 and no
    // language would be chosen.
    const QString translation = ox_Application::translationsDirPath() + QStringLiteral("/ostrel_de.qm");
    if (!QFile::exists(translation)) {
        ASSERT_TRUE(ctltest::writeFile(translation, QByteArray()));
    }
    // Read before the settings instance is destroyed in the loop, where the path is needed for the
    // link.
    const QString file = ox_Settings::instance()->fileName();
    const QString dotfiles = ctltest::root() + QStringLiteral("/dotfiles");
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    // Gives the first link a real target. missing.conf is never created, so the second link points
    // nowhere.
    ASSERT_TRUE(ctltest::writeFile(dotfiles + QStringLiteral("/own.conf"), QByteArray("[General]\n")));
    struct Case {
        const char* name;
        QString target;
        QString note;
    };
    // Only the dangling link loses the change; a link to an existing file gets the ordinary
    // promise for the next start. The German text is split after each byte escape because the
    // letters that follow, c and b, are hexadecimal digits and would be read as part of it.
    const Case cases[] = {
        { "link to a file of one's own", dotfiles + QStringLiteral("/own.conf"),
          QString::fromUtf8("GERMAN: Die Spracheinstellungen werden beim n\xc3\xa4" "chsten Programmstart "
                            "\xc3\xbc" "bernommen.") },
        { "dangling link", dotfiles + QStringLiteral("/missing.conf"),
          QStringLiteral("The changed language will not be kept: the settings file \"%1\" is a link that the "
                         "program does not write through, so the next start keeps the former language.")
              .arg(file) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old instance goes before its file is replaced, so that the next call to instance()
        // starts from the link.
        ox_Settings::destroyInstance();
        // A link cannot be created over an existing name. In the second round this removes the
        // first link itself and leaves own.conf in place.
        QFile::remove(file);
        ASSERT_TRUE(QFile::link(c.target, file));
        // English is the language at opening, so choosing German counts as a change in both cases.
        ox_Settings::instance()->setLanguage(QStringLiteral("en"));
        (void)ox_Settings::instance()->takeWriteProblem();
        ox_PreferencesDialog dialog;
        dialog.catchActivatedLanguage(dialog.form()->cbbLanguage->findData(QStringLiteral("de")));
        // The whole text is compared, which also proves that the note names the settings file by
        // its own path and not by the link's target.
        EXPECT_EQ(acceptAndTakeNote(dialog), c.note);
    }
    // The last round leaves a dangling link behind. The instance using it is dropped first, then
    // the link is removed, so nothing after this test starts from it.
    ox_Settings::destroyInstance();
    QFile::remove(file);
}

} // namespace
