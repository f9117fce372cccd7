/*
 * Edits the stored settings in place: a value that passes its check goes into ox_Settings at once,
 * so OK only has to take what is still pending, and Cancel works from copies made in the
 * constructor. The thresholds share one path driven by the rows of kThresholds: Return reaches
 * eventFilter, leaving a field reaches catchThresholdFinished, and both end in finishThreshold,
 * which checks, stores and signals. The two combo boxes are filled first and then set to the
 * stored value; their slots store a new choice. The receiver of the threshold signals is shared by
 * all dialogs and has to be registered before a dialog is built.
 */
#include "ox_PreferencesDialog.h"

#include <cmath>

#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

#include "ox_Application.h"
#include "ox_Settings.h"
#include "ox_ShownNumber.h"
#include "ui_ox_PreferencesDialog.h"

namespace {

// One row per threshold: its text edit, its setting and its signal.
struct ThresholdRow
{
    // Pointers to members, not to objects: a row is applied to the form, the settings singleton
    // and the dialog at hand, so one constant table serves every dialog.
    QLineEdit* Ui_ox_PreferencesDialog::*edit;
    double (ox_Settings::*get)() const;
    void (ox_Settings::*set)(double);
    void (ox_PreferencesDialog::*edited)();
    // The same signal as edited, in text form: the receiver is known only as a QObject, so its
    // slot can be connected only by name.
    const char* signalSignature;
};

// The row order is a contract: the enum below and thresholdsAtOpening use the same positions.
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
// Positions in kThresholds. kThresholdCount comes to 6, which is also the fixed size of
// thresholdsAtOpening in the class, so a new threshold needs a row, a name here and a larger
// array.
enum { kColorLower, kColorUpper, kNeutralDeltaE, kNeutralLight, kNeutralChroma, kOverall, kThresholdCount };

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

// The getter gives the default when the setting is missing or is not a finite number, so the
// result is finite.
double storedThreshold(int row)
{
    const ThresholdRow& r = kThresholds[row];
    return (ox_Settings::instance()->*r.get)();
}

// Guarded: a receiver that goes away is forgotten.
QPointer<QObject> sThresholdsReceiver;

} // namespace

// The copies for Cancel are taken before a slot can change a setting, and the widgets exist only
// after setupUi. Each combo box must be filled before its update method looks for the stored value
// in it.
ox_PreferencesDialog::ox_PreferencesDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui_ox_PreferencesDialog)
{
    languageAtOpening = ox_Settings::instance()->language();
    ui->setupUi(this);

    pickerRadiusAtOpening = ox_Settings::instance()->pickerRadius();
    for (int row = 0; row < kThresholdCount; ++row)
        thresholdsAtOpening[row] = storedThreshold(row);
    // Taken when the editing is finished, not at every key.
    for (const ThresholdRow& row : kThresholds) {
        // Leaving a field arrives through this signal, while Return is caught earlier by the event
        // filter.
        connect(ui->*row.edit, &QLineEdit::editingFinished, this, &ox_PreferencesDialog::catchThresholdFinished);
        (ui->*row.edit)->installEventFilter(this);
    }
    ui->lblThresholdProblem->hide();
    // activated comes only from a choice of the user, so the setCurrentIndex calls of the update
    // methods store nothing.
    connect(ui->cbbLanguage, QOverload<int>::of(&QComboBox::activated), this,
            &ox_PreferencesDialog::catchActivatedLanguage);
    connect(ui->cbbPickerRadius, QOverload<int>::of(&QComboBox::activated), this,
            &ox_PreferencesDialog::catchActivatedPickerRadius);

    // setText does not emit editingFinished, so filling the fields neither checks nor stores
    // anything.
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

    // Connected once, here: a receiver registered later does not reach a dialog that is already
    // open.
    if (sThresholdsReceiver) {
        for (const ThresholdRow& row : kThresholds)
            connect(this, row.signalSignature, sThresholdsReceiver.data(), SLOT(catchDeltaEThresholdsChanged()));
    }
}

// Frees only the form's structure of pointers; the widgets are children of the dialog and go with
// it.
ox_PreferencesDialog::~ox_PreferencesDialog() { delete ui; }

void ox_PreferencesDialog::setThresholdsReceiver(QObject* receiver) { sThresholdsReceiver = receiver; }

// Takes the fields once more, because a refused text may still stand in one of them. With 5 and 10
// stored, typing 12 as the lower limit is refused; typing 15 as the upper one is then taken, and
// the 12 left in its field is stored here.
void ox_PreferencesDialog::accept()
{
    for (int row = 0; row < kThresholdCount; ++row) {
        if (!finishThreshold(row)) {
            (ui->*kThresholds[row].edit)->setFocus();
            // The rows before the refused one are already stored; the dialog stays open, and
            // Cancel can still put them back.
            return;
        }
    }
    // Before done(), so that the message appears over the dialog while it is still open.
    checkIfLanguageChanged();
    done(QDialog::Accepted);
}

// Edits were stored as they were made, so cancelling has to write the old values back; closing
// alone would keep them.
void ox_PreferencesDialog::reject()
{
    ox_Settings* settings = ox_Settings::instance();
    for (int row = 0; row < kThresholdCount; ++row) {
        const ThresholdRow& r = kThresholds[row];
        // Only a threshold that really changed is written and signalled, so a cancel without edits
        // causes no work in the receiver.
        if ((settings->*r.get)() != thresholdsAtOpening[row]) {
            (settings->*r.set)(thresholdsAtOpening[row]);
            // After the setter, so that a slot called directly by the signal reads the restored
            // value.
            emit(this->*r.edited)();
        }
    }
    if (settings->pickerRadius() != pickerRadiusAtOpening)
        settings->setPickerRadius(pickerRadiusAtOpening);
    if (settings->language() != languageAtOpening)
        settings->setLanguage(languageAtOpening);
    done(QDialog::Rejected);
}

namespace {

// Whether text is written in the chosen language's own notation.
bool inShownNotation(const QString& text)
{
    // Group separators are rejected so that a C-notation number is not mistaken for a local one:
    // with a German locale "1.234" would otherwise pass as 1234.
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    locale.toDouble(text, &ok);
    return ok;
}

// Shows the stored value.
void showThreshold(Ui_ox_PreferencesDialog* ui, int row)
{
    // Replaces whatever the field holds, including a text that was not yet taken.
    const ThresholdRow& r = kThresholds[row];
    (ui->*r.edit)->setText(ox_shownThreshold((ox_Settings::instance()->*r.get)()));
}

} // namespace

// A positive finite number, in the chosen language's or C notation, is stored and signalled when it
// differs from the stored value; the colour patches' green limit must stay below their red one, as
// the two fields hold them. Anything else is refused with a word, the text kept.
bool ox_PreferencesDialog::finishThreshold(int row)
{
    const ThresholdRow& r = kThresholds[row];
    ox_Settings* settings = ox_Settings::instance();
    QLineEdit* edit = ui->*r.edit;
    const QString text = edit->text().trimmed();
    bool ok = false;
    const double value = ox_typedNumber(text, &ok);
    QString problem;
    // Refuses unreadable text, infinity, zero and negative numbers, before the comparison of the
    // colour limits can use the value.
    if (!ok || !std::isfinite(value) || !(value > 0.0)) {
        problem = tr("\"%1\" is not a number above 0. Type a value such as %2.").arg(text, ox_shownNumber(0.8, 1));
    } else if (row == kColorLower || row == kColorUpper) {
        // Judged against what the other field holds; a field that holds no number is refused on its own.
        const int otherRow = row == kColorLower ? kColorUpper : kColorLower;
        // The field is read and not the setting, since the other limit may be typed but not yet
        // stored. Both limits can therefore be moved past their old values in either order.
        const QString otherText = (ui->*kThresholds[otherRow].edit)->text().trimmed();
        bool otherOk = false;
        const double other = ox_typedNumber(otherText, &otherOk);
        // The new value takes its own side and the other field's number the opposite one, so a
        // single comparison serves both rows.
        const double lower = row == kColorLower ? value : other;
        const double upper = row == kColorUpper ? value : other;
        // Equal limits are refused too: 10 and 10 fail, 9.9 and 10 pass.
        if (otherOk && std::isfinite(other) && other > 0.0 && !(lower < upper))
            problem = tr("Green must end below red: \"green until\" (%1) must be lower than \"red starting from\" "
                         "(%2).")
                          .arg(row == kColorLower ? text : otherText, row == kColorUpper ? text : otherText);
    }
    // From here to the return nothing is stored or signalled, so the setting keeps its last good
    // value.
    if (!problem.isEmpty()) {
        // The height without the word, to go back to when it goes.
        if (ui->lblThresholdProblem->isHidden() && heightBeforeProblem == 0)
            heightBeforeProblem = height();
        ui->lblThresholdProblem->setText(problem);
        // Shown before the measuring below, because a layout leaves hidden widgets out of its
        // height.
        ui->lblThresholdProblem->show();
        // Tall enough for the word at this width.
        layout()->activate();
        // This is -1 for a layout whose height does not depend on its width; the test below then
        // leaves the size alone.
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
        return false;
    }
    ui->lblThresholdProblem->clear();
    ui->lblThresholdProblem->hide();
    // The room grown for the word goes with it.
    if (heightBeforeProblem > 0) {
        // Drops the cached sizes that still count the label; a minimum height left from them could
        // stop the window from shrinking.
        layout()->invalidate();
        layout()->activate();
        // Only ever shrinks: a window already at or below the earlier height keeps its size.
        if (height() > heightBeforeProblem)
            resize(width(), heightBeforeProblem);
        // Back to 0, so that the next refusal records the height anew; during a run of refusals
        // the first height stays.
        heightBeforeProblem = 0;
    }
    // A value typed in C notation is shown back in the window's own.
    if (!inShownNotation(text))
        edit->setText(ox_shownThreshold(value));
    // A field can be finished without a change, for example by tabbing through it. With 3.5
    // stored, "3.50" reads as the same number, so nothing is written and the receiver is not
    // signalled.
    if (value != (settings->*r.get)()) {
        (settings->*r.set)(value);
        // The value is stored first, so the receiver's slot finds it in the settings.
        emit(this->*r.edited)();
    }
    // Also true for an unchanged value: the result says that the field is acceptable, not that
    // something was stored.
    return true;
}

// Sees the keys of the threshold fields before the fields do. Unhandled, Return would pass from
// the line edit to the dialog and press its default button.
bool ox_PreferencesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Key_Return is the main key and Key_Enter the one on the keypad; both count.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    for (int row = 0; row < kThresholdCount; ++row) {
        QLineEdit* edit = ui->*kThresholds[row].edit;
        if (watched != edit)
            continue;
        // A refused value keeps the field, with the word below; a taken one
        // moves on to the next field, as Tab does.
        if (finishThreshold(row))
            focusNextChild();
        // Consumes the key whether the value was taken or refused. After a taken value the change
        // of focus can finish the same field again, which finds the value already stored and does
        // nothing more.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The field is found through sender(), so a direct call does nothing. A refusal does not hold the
// focus here: the text and the message stay, and accept() tries the field again.
void ox_PreferencesDialog::catchThresholdFinished()
{
    for (int row = 0; row < kThresholdCount; ++row)
        if (sender() == ui->*kThresholds[row].edit)
            finishThreshold(row);
}

// Handles a text as if it had been typed and finished. setText alone would not start the check,
// hence the explicit call; the five slots that follow work the same way on their own rows.
void ox_PreferencesDialog::catchEditedColorDeltaEThresholdLower(QString text)
{
    ui->ledColorDeltaEThreshLower->setText(text);
    finishThreshold(kColorLower);
}
void ox_PreferencesDialog::catchEditedColorDeltaEThresholdUpper(QString text)
{
    ui->ledColorDeltaEThreshUpper->setText(text);
    finishThreshold(kColorUpper);
}
void ox_PreferencesDialog::catchEditedNeutralDeltaEThreshold(QString text)
{
    ui->ledNeutralDeltaEThresh->setText(text);
    finishThreshold(kNeutralDeltaE);
}
void ox_PreferencesDialog::catchEditedNeutralLightThreshold(QString text)
{
    ui->ledNeutralLightThresh->setText(text);
    finishThreshold(kNeutralLight);
}
void ox_PreferencesDialog::catchEditedNeutralChromaThreshold(QString text)
{
    ui->ledNeutralChromaThresh->setText(text);
    finishThreshold(kNeutralChroma);
}
void ox_PreferencesDialog::catchEditedOverallDeltaEThreshold(QString text)
{
    ui->ledOverallDeltaEThresh->setText(text);
    finishThreshold(kOverall);
}

void ox_PreferencesDialog::updateColorDeltaEThresholdLower() { showThreshold(ui, kColorLower); }
void ox_PreferencesDialog::updateColorDeltaEThresholdUpper() { showThreshold(ui, kColorUpper); }
void ox_PreferencesDialog::updateNeutralDeltaEThreshold() { showThreshold(ui, kNeutralDeltaE); }
void ox_PreferencesDialog::updateNeutralLightThreshold() { showThreshold(ui, kNeutralLight); }
void ox_PreferencesDialog::updateNeutralChromaThreshold() { showThreshold(ui, kNeutralChroma); }
void ox_PreferencesDialog::updateOverallDeltaEThreshold() { showThreshold(ui, kOverall); }

// The radius travels as the item's data, so the other methods do not depend on the order or the
// wording of the entries.
void ox_PreferencesDialog::fillPickerRadius()
{
    ui->cbbPickerRadius->clear();
    for (const auto& area : kPickerAreas)
        ui->cbbPickerRadius->addItem(QString::fromLatin1(area.text), QVariant(area.radius));
}

// A stored radius without an entry, such as 7, is shown as the default 2 ("5 x 5"). Only the
// display falls back; the setting keeps its value until the user picks an entry.
void ox_PreferencesDialog::updatePickerRadius()
{
    int index = ui->cbbPickerRadius->findData(QVariant(ox_Settings::instance()->pickerRadius()));
    if (index < 0)
        index = ui->cbbPickerRadius->findData(QVariant(ox_Settings::cDefaultPickerRadius));
    if (index >= 0)
        ui->cbbPickerRadius->setCurrentIndex(index);
}

// Stores the choice at once; reject() puts the earlier radius back. No signal of this dialog tells
// of the change.
void ox_PreferencesDialog::catchActivatedPickerRadius(int index)
{
    if (index < 0 || index >= ui->cbbPickerRadius->count())
        return;
    bool ok = false;
    const int radius = ui->cbbPickerRadius->itemData(index).toInt(&ok);
    if (ok && radius >= 0 && radius != ox_Settings::instance()->pickerRadius())
        ox_Settings::instance()->setPickerRadius(radius);
}

// Offers a language only if it has a translation file in the resources folder and a row in
// kLanguages. Without such files the box stays empty, and updateLanguage then selects nothing.
void ox_PreferencesDialog::fillLanguage()
{
    ui->cbbLanguage->clear();
    QMap<QString, QString> known;
    for (const auto& language : kLanguages)
        known.insert(QLatin1String(language.code), tr(language.name));

    // Unsorted: the entries appear in the order in which the folder gives them.
    const QStringList names = QDir(ox_Application::translationsDirPath())
                                  .entryList({ QStringLiteral("ostrel_*.qm") }, QDir::Files, QDir::Unsorted);
    static const QRegularExpression pattern(QStringLiteral("ostrel_(\\w+).qm"));
    for (const QString& name : names) {
        // The captured part is the code: "ostrel_de.qm" gives "de". "ostrel_.qm" passes the file
        // filter above but has no code, so it is skipped.
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QString code = match.captured(1);
        // "ostrel_pt_BR.qm" gives "pt_BR", which has no row in the table and is left out.
        if (known.contains(code))
            ui->cbbLanguage->addItem(known.value(code), QVariant(code));
    }
}

// With no stored language, or one that is not offered, English is shown if present; otherwise the
// box keeps its current entry. Nothing is stored.
void ox_PreferencesDialog::updateLanguage()
{
    int index = ui->cbbLanguage->findData(QVariant(ox_Settings::instance()->language()));
    if (index < 0)
        index = ui->cbbLanguage->findData(QVariant(QStringLiteral("en")));
    if (index >= 0)
        ui->cbbLanguage->setCurrentIndex(index);
}

// The code comes from the item's data, as the visible name is translated and varies with the
// language of the interface.
void ox_PreferencesDialog::catchActivatedLanguage(int index)
{
    if (index < 0 || index >= ui->cbbLanguage->count())
        return;
    const QString code = ui->cbbLanguage->itemData(index).toString();
    if (code != ox_Settings::instance()->language())
        ox_Settings::instance()->setLanguage(code);
}

// Called by accept() once all thresholds are taken. It compares with the language at opening, so
// choosing another one and then going back gives no message.
void ox_PreferencesDialog::checkIfLanguageChanged()
{
    const QString language = ox_Settings::instance()->language();
    if (language == languageAtOpening)
        return;
    const char* key = nullptr;
    for (const auto& message : kLanguageMessages) {
        // The row without a code matches everything and has to stay last; it also ensures that key
        // is set. "en" has no row of its own and ends there.
        if (!message.code || language == QLatin1String(message.code)) {
            key = message.key;
            break;
        }
    }
    // A change that is not kept would never take effect: say so instead.
    ox_Settings* settings = ox_Settings::instance();
    // This call also saves the pending changes, so the message reports a real attempt. A linked
    // file is reported as a problem only the first time, which is why keepsChanges() is asked
    // first below: a later change would otherwise be announced as kept.
    const ox_Settings::WriteProblem problem = settings->takeWriteProblem();
    QString text = tr(key);
    QMessageBox::Icon icon = QMessageBox::Warning;
    if (!settings->keepsChanges())
        text = tr("The changed language will not be kept: the settings file \"%1\" is a link that the program "
                  "does not write through, so the next start keeps the former language.")
                   .arg(settings->fileName());
    else if (problem != ox_Settings::WriteProblem::None)
        text = tr("The changed language will not be kept: the settings file \"%1\" could not be written, so the "
                  "next start keeps the former language.")
                   .arg(settings->fileName());
    else
        icon = QMessageBox::Information;
    QMessageBox box(icon, ox_Application::productName(), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("languageMessage"));
    // Blocks until the message is closed; accept() closes the dialog after that.
    box.exec();
}
