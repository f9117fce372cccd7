#include "ox_PreferencesDialog.h"

#include <cmath>

#include <QDir>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

#include "ox_Application.h"
#include "ox_Settings.h"
#include "ui_ox_PreferencesDialog.h"

namespace {

// One row per threshold: its text edit, its setting and its signal.
struct ThresholdRow
{
    QLineEdit* Ui_ox_PreferencesDialog::*edit;
    double (ox_Settings::*get)() const;
    void (ox_Settings::*set)(double);
    void (ox_PreferencesDialog::*edited)();
    const char* signalSignature;
};

const ThresholdRow kThresholds[] = {
    { &Ui_ox_PreferencesDialog::ledColorDeltaEThreshLower, &ox_Settings::colorDeltaEThresholdLower,
      &ox_Settings::setColorDeltaEThresholdLower, &ox_PreferencesDialog::colorDeltaEThresholdLowerEdited,
      SIGNAL(colorDeltaEThresholdLowerEdited()) },
    { &Ui_ox_PreferencesDialog::ledColorDeltaEThreshUpper, &ox_Settings::colorDeltaEThresholdUpper,
      &ox_Settings::setColorDeltaEThresholdUpper, &ox_PreferencesDialog::colorDeltaEThresholdUpperEdited,
      SIGNAL(colorDeltaEThresholdUpperEdited()) },
    { &Ui_ox_PreferencesDialog::ledNeutralDeltaEThresh, &ox_Settings::neutralDeltaEThreshold,
      &ox_Settings::setNeutralDeltaEThreshold, &ox_PreferencesDialog::neutralDeltaEThresholdEdited,
      SIGNAL(neutralDeltaEThresholdEdited()) },
    { &Ui_ox_PreferencesDialog::ledNeutralLightThresh, &ox_Settings::neutralLightThreshold,
      &ox_Settings::setNeutralLightThreshold, &ox_PreferencesDialog::neutralLightThresholdEdited,
      SIGNAL(neutralLightThresholdEdited()) },
    { &Ui_ox_PreferencesDialog::ledNeutralChromaThresh, &ox_Settings::neutralChromaThreshold,
      &ox_Settings::setNeutralChromaThreshold, &ox_PreferencesDialog::neutralChromaThresholdEdited,
      SIGNAL(neutralChromaThresholdEdited()) },
    { &Ui_ox_PreferencesDialog::ledOverallDeltaEThresh, &ox_Settings::overallDeltaEThreshold,
      &ox_Settings::setOverallDeltaEThreshold, &ox_PreferencesDialog::overallDeltaEThresholdEdited,
      SIGNAL(overallDeltaEThresholdEdited()) },
};
enum { kColorLower, kColorUpper, kNeutralDeltaE, kNeutralLight, kNeutralChroma, kOverall };

// Picker areas: shown text and radius r (a square of 2r + 1 pixels).
const struct { const char* text; int radius; } kPickerAreas[] = { { "1 x 1", 0 }, { "3 x 3", 1 }, { "5 x 5", 2 } };

// Languages the program knows: code and name (translated when shown).
const struct { const char* code; const char* name; } kLanguages[] = {
    { "en", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "english") },
    { "de", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "german") },
    { "fr", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "french") },
    { "it", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "italian") },
    { "es", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "spanish") },
    { "ja", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "japanese") },
    { "ru", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "russian") },
    { "zh", QT_TRANSLATE_NOOP("ox_PreferencesDialog", "chinese") },
};

// Message keys of the language note, by the new language; the last row
// serves every other value. Each key's translation is the message in the
// language the key names.
const struct { const char* code; const char* key; } kLanguageMessages[] = {
    { "de", QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                              "GERMAN: Die Spracheinstellungen werden beim nächsten Programmstart übernommen.") },
    { "fr", QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                              "FRENCH: The changed language will take effect after the next start of the program.") },
    { "it", QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                              "ITALIAN: The changed language will take effect after the next start of the program.") },
    { "es", QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                              "SPANISH: The changed language will take effect after the next start of the program.") },
    { "ja", QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                              "JAPANESE: The changed language will take effect after the next start of the program.") },
    { "ru", QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                              "RUSSIAN: The changed language will take effect after the next start of the program.") },
    { "zh", QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                              "CHINESE: The changed language will take effect after the next start of the program.") },
    { nullptr, QT_TRANSLATE_NOOP("ox_PreferencesDialog",
                                 "ENGLISH: The changed language will take effect after the next start of the program.") },
};

// Guarded: a receiver that goes away is forgotten.
QPointer<QObject> sThresholdsReceiver;

} // namespace

ox_PreferencesDialog::ox_PreferencesDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui_ox_PreferencesDialog)
{
    languageAtOpening = ox_Settings::instance()->language();
    ui->setupUi(this);

    connect(ui->ledColorDeltaEThreshLower, &QLineEdit::textEdited, this,
            &ox_PreferencesDialog::catchEditedColorDeltaEThresholdLower);
    connect(ui->ledColorDeltaEThreshUpper, &QLineEdit::textEdited, this,
            &ox_PreferencesDialog::catchEditedColorDeltaEThresholdUpper);
    connect(ui->ledNeutralDeltaEThresh, &QLineEdit::textEdited, this,
            &ox_PreferencesDialog::catchEditedNeutralDeltaEThreshold);
    connect(ui->ledNeutralLightThresh, &QLineEdit::textEdited, this,
            &ox_PreferencesDialog::catchEditedNeutralLightThreshold);
    connect(ui->ledNeutralChromaThresh, &QLineEdit::textEdited, this,
            &ox_PreferencesDialog::catchEditedNeutralChromaThreshold);
    connect(ui->ledOverallDeltaEThresh, &QLineEdit::textEdited, this,
            &ox_PreferencesDialog::catchEditedOverallDeltaEThreshold);
    connect(ui->cbbLanguage, QOverload<int>::of(&QComboBox::activated), this,
            &ox_PreferencesDialog::catchActivatedLanguage);
    connect(ui->cbbPickerRadius, QOverload<int>::of(&QComboBox::activated), this,
            &ox_PreferencesDialog::catchActivatedPickerRadius);

    updateColorDeltaEThresholdLower();
    updateColorDeltaEThresholdUpper();
    updateNeutralDeltaEThreshold();
    updateNeutralLightThreshold();
    updateNeutralChromaThreshold();
    updateOverallDeltaEThreshold();
    fillLanguage();
    updateLanguage();
    fillPickerRadius();
    updatePickerRadius();

    if (sThresholdsReceiver) {
        for (const ThresholdRow& row : kThresholds)
            connect(this, row.signalSignature, sThresholdsReceiver.data(), SLOT(catchDeltaEThresholdsChanged()));
    }
}

ox_PreferencesDialog::~ox_PreferencesDialog() { delete ui; }

void ox_PreferencesDialog::setThresholdsReceiver(QObject* receiver) { sThresholdsReceiver = receiver; }

void ox_PreferencesDialog::accept()
{
    checkIfLanguageChanged();
    done(QDialog::Accepted);
}

namespace {

// Shows the stored value with one decimal.
void showThreshold(Ui_ox_PreferencesDialog* ui, int row)
{
    const ThresholdRow& r = kThresholds[row];
    (ui->*r.edit)->setText(QString::number((ox_Settings::instance()->*r.get)(), 'f', 1));
}

// A positive finite number in C notation is stored and signalled; anything
// else puts the stored value back.
void editThreshold(ox_PreferencesDialog* dialog, Ui_ox_PreferencesDialog* ui, int row, const QString& text)
{
    const ThresholdRow& r = kThresholds[row];
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value) && value > 0.0) {
        (ox_Settings::instance()->*r.set)(value);
        emit(dialog->*r.edited)();
    } else {
        showThreshold(ui, row);
    }
}

} // namespace

void ox_PreferencesDialog::catchEditedColorDeltaEThresholdLower(QString text)
{
    editThreshold(this, ui, kColorLower, text);
}
void ox_PreferencesDialog::catchEditedColorDeltaEThresholdUpper(QString text)
{
    editThreshold(this, ui, kColorUpper, text);
}
void ox_PreferencesDialog::catchEditedNeutralDeltaEThreshold(QString text)
{
    editThreshold(this, ui, kNeutralDeltaE, text);
}
void ox_PreferencesDialog::catchEditedNeutralLightThreshold(QString text)
{
    editThreshold(this, ui, kNeutralLight, text);
}
void ox_PreferencesDialog::catchEditedNeutralChromaThreshold(QString text)
{
    editThreshold(this, ui, kNeutralChroma, text);
}
void ox_PreferencesDialog::catchEditedOverallDeltaEThreshold(QString text)
{
    editThreshold(this, ui, kOverall, text);
}

void ox_PreferencesDialog::updateColorDeltaEThresholdLower() { showThreshold(ui, kColorLower); }
void ox_PreferencesDialog::updateColorDeltaEThresholdUpper() { showThreshold(ui, kColorUpper); }
void ox_PreferencesDialog::updateNeutralDeltaEThreshold() { showThreshold(ui, kNeutralDeltaE); }
void ox_PreferencesDialog::updateNeutralLightThreshold() { showThreshold(ui, kNeutralLight); }
void ox_PreferencesDialog::updateNeutralChromaThreshold() { showThreshold(ui, kNeutralChroma); }
void ox_PreferencesDialog::updateOverallDeltaEThreshold() { showThreshold(ui, kOverall); }

void ox_PreferencesDialog::fillPickerRadius()
{
    ui->cbbPickerRadius->clear();
    for (const auto& area : kPickerAreas)
        ui->cbbPickerRadius->addItem(QString::fromLatin1(area.text), QVariant(area.radius));
}

void ox_PreferencesDialog::updatePickerRadius()
{
    int index = ui->cbbPickerRadius->findData(QVariant(ox_Settings::instance()->pickerRadius()));
    if (index < 0)
        index = ui->cbbPickerRadius->findData(QVariant(ox_Settings::cDefaultPickerRadius));
    if (index >= 0)
        ui->cbbPickerRadius->setCurrentIndex(index);
}

void ox_PreferencesDialog::catchActivatedPickerRadius(int index)
{
    if (index < 0 || index >= ui->cbbPickerRadius->count())
        return;
    bool ok = false;
    const int radius = ui->cbbPickerRadius->itemData(index).toInt(&ok);
    if (ok && radius >= 0 && radius != ox_Settings::instance()->pickerRadius())
        ox_Settings::instance()->setPickerRadius(radius);
}

void ox_PreferencesDialog::fillLanguage()
{
    ui->cbbLanguage->clear();
    QMap<QString, QString> known;
    for (const auto& language : kLanguages)
        known.insert(QLatin1String(language.code), tr(language.name));

    const QStringList names = QDir(ox_Application::translationsDirPath())
                                  .entryList({ QStringLiteral("ostrel_*.qm") }, QDir::Files, QDir::Unsorted);
    static const QRegularExpression pattern(QStringLiteral("ostrel_(\\w+).qm"));
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QString code = match.captured(1);
        if (known.contains(code))
            ui->cbbLanguage->addItem(known.value(code), QVariant(code));
    }
}

void ox_PreferencesDialog::updateLanguage()
{
    int index = ui->cbbLanguage->findData(QVariant(ox_Settings::instance()->language()));
    if (index < 0)
        index = ui->cbbLanguage->findData(QVariant(QStringLiteral("en")));
    if (index >= 0)
        ui->cbbLanguage->setCurrentIndex(index);
}

void ox_PreferencesDialog::catchActivatedLanguage(int index)
{
    if (index < 0 || index >= ui->cbbLanguage->count())
        return;
    const QString code = ui->cbbLanguage->itemData(index).toString();
    if (code != ox_Settings::instance()->language())
        ox_Settings::instance()->setLanguage(code);
}

void ox_PreferencesDialog::checkIfLanguageChanged()
{
    const QString language = ox_Settings::instance()->language();
    if (language == languageAtOpening)
        return;
    const char* key = nullptr;
    for (const auto& message : kLanguageMessages) {
        if (!message.code || language == QLatin1String(message.code)) {
            key = message.key;
            break;
        }
    }
    QMessageBox box(QMessageBox::Information, ox_Application::productName(), tr(key), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("languageMessage"));
    box.exec();
}
