// The preferences dialog: thresholds typed in are stored and reach the
// controller at once, bad input puts the stored value back; the picker area
// and the language list.
#include <memory>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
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

class Preferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::resetDataFolder();
        controller.reset(new OstrelQt);
        controller->init(QStringLiteral("/usr/bin/OstrelRAW"));
    }

    std::unique_ptr<OstrelQt> controller;
};

// A field's text edit, the stored value and the controller's published limit.
struct Field
{
    const char* name;
    QLineEdit* Ui_ox_PreferencesDialog::*edit;
    double (ox_Settings::*stored)() const;
    const char* limitKey; // null: not published
    void (ox_PreferencesDialog::*edited)();
};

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
    const std::vector<QString> texts = { "5.0", "10.0", "3.5", "2.5", "2.5", "5.0" };
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ((ui->*kFields[i].edit)->text(), texts[i]) << kFields[i].name;
    EXPECT_EQ(ui->cbbPickerRadius->currentText(), QStringLiteral("5 x 5"));
    EXPECT_EQ(ui->cbbPickerRadius->count(), 3);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferences Dialog"));
    EXPECT_EQ(ui->lblColorDeltaEThreshLower->text(), QStringLiteral("\u2206E in Color Patches: green until"));
}

TEST_F(Preferences, TypedThresholdsAreStoredAndReachTheController)
{
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.name);
        ox_PreferencesDialog dialog;
        QLineEdit* edit = dialog.form()->*f.edit;
        QSignalSpy edited(&dialog, f.edited);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7.5"));
        // "7", "7." and "7.5" are numbers: each is stored and signalled.
        EXPECT_EQ(edited.count(), 3);
        EXPECT_EQ((ox_Settings::instance()->*f.stored)(), 7.5);
        EXPECT_EQ(edit->text(), QStringLiteral("7.5"));
        if (f.limitKey) {
            EXPECT_EQ(controller->qaPatchInfo.value(QLatin1String(f.limitKey)), QVariant(7.5));
        }
    }
}

TEST_F(Preferences, BadInputPutsTheStoredValueBack)
{
    struct Case {
        const char* name;
        const char* text;
        double stored;        // after the edit
        const char* shown;    // text in the field after the edit
        bool signalled;
    };
    const std::vector<Case> cases = {
        { "whole number", "7", 7.0, "7", true },
        { "leading point", ".5", 0.5, ".5", true },
        { "exponent", "1e1", 10.0, "1e1", true },
        { "above the upper threshold", "12", 12.0, "12", true },
        { "empty", "", 5.0, "5.0", false },
        { "zero", "0", 5.0, "5.0", false },
        { "negative", "-1", 5.0, "5.0", false },
        { "decimal comma", "2,5", 5.0, "5.0", false },
        { "letters", "abc", 5.0, "5.0", false },
        { "not a number", "nan", 5.0, "5.0", false },
        { "infinite", "inf", 5.0, "5.0", false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ox_Settings::instance()->setColorDeltaEThresholdLower(5.0);
        controller->catchDeltaEThresholdsChanged();
        ox_PreferencesDialog dialog;
        QLineEdit* edit = dialog.form()->ledColorDeltaEThreshLower;
        QSignalSpy edited(&dialog, &ox_PreferencesDialog::colorDeltaEThresholdLowerEdited);
        edit->setText(QLatin1String(k.text));
        emit edit->textEdited(QLatin1String(k.text)); // as the user's typing does
        EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdLower(), k.stored);
        EXPECT_EQ(edit->text(), QLatin1String(k.shown));
        EXPECT_EQ(edited.count(), k.signalled ? 1 : 0);
        EXPECT_EQ(controller->qaPatchInfo.value(QStringLiteral("limE1")), QVariant(k.stored));
    }

    // Typing over the stored text: a leading "0" is refused at once.
    ox_Settings::instance()->setColorDeltaEThresholdLower(5.0);
    ox_PreferencesDialog dialog;
    QLineEdit* edit = dialog.form()->ledColorDeltaEThreshLower;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("5.0"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_0);
    EXPECT_EQ(edit->text(), QStringLiteral("5.0"));
    EXPECT_EQ(ox_Settings::instance()->colorDeltaEThresholdLower(), 5.0);
}

TEST_F(Preferences, PickerArea)
{
    ox_Settings::instance()->setPickerRadius(7);
    ox_PreferencesDialog dialog;
    QComboBox* box = dialog.form()->cbbPickerRadius;
    EXPECT_EQ(box->currentText(), QStringLiteral("5 x 5"));
    EXPECT_EQ(ox_Settings::instance()->pickerRadius(), 7);
    dialog.catchActivatedPickerRadius(0);
    EXPECT_EQ(ox_Settings::instance()->pickerRadius(), 0);
    dialog.catchActivatedPickerRadius(3);
    dialog.catchActivatedPickerRadius(-1);
    EXPECT_EQ(ox_Settings::instance()->pickerRadius(), 0);
}

TEST_F(Preferences, LanguagesWithATranslationFileAndTheNoteOnClosing)
{
    // The list offers the known languages that have an application translation.
    const QString folder = ox_Application::translationsDirPath();
    for (const char* name : { "ostrel_de.qm", "ostrel_en.qm", "ostrel_pt.qm", "other_fr.qm" }) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        if (!QFile::exists(path)) {
            ASSERT_TRUE(ctltest::writeFile(path, QByteArray()));
        }
    }
    ox_Settings::instance()->setLanguage(QStringLiteral("it"));
    {
        ox_PreferencesDialog dialog;
        QComboBox* box = dialog.form()->cbbLanguage;
        QStringList codes;
        for (int i = 0; i < box->count(); ++i)
            codes << box->itemData(i).toString();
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
    ox_PreferencesDialog dialog;
    QComboBox* box = dialog.form()->cbbLanguage;
    dialog.catchActivatedLanguage(box->findData(QStringLiteral("de")));
    EXPECT_EQ(ox_Settings::instance()->language(), QStringLiteral("de"));
    QString note;
    QTimer::singleShot(0, &dialog, [&note]() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            note = box->text();
            box->accept();
        }
    });
    dialog.accept();
    EXPECT_TRUE(note.startsWith(QStringLiteral("GERMAN: Die Spracheinstellungen"))) << qPrintable(note);

    // German and back to English before OK: no note.
    ox_PreferencesDialog again;
    ox_Settings::instance()->setLanguage(QStringLiteral("en"));
    ox_PreferencesDialog back;
    back.catchActivatedLanguage(back.form()->cbbLanguage->findData(QStringLiteral("de")));
    back.catchActivatedLanguage(back.form()->cbbLanguage->findData(QStringLiteral("en")));
    bool noteShown = false;
    QTimer::singleShot(0, &back, [&noteShown]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            noteShown = true;
            modal->close();
        }
    });
    back.accept();
    QCoreApplication::processEvents();
    EXPECT_FALSE(noteShown);
}

} // namespace
