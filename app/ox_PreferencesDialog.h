#ifndef OX_PREFERENCESDIALOG_H
#define OX_PREFERENCESDIALOG_H

#include <QDialog>
#include <QString>

class QLineEdit;
class Ui_ox_PreferencesDialog;

// The preferences: six quality thresholds, the colour picker's sampling area
// and the user-interface language. A threshold is taken when its editing is
// finished (Return, which also moves on to the next field, or leaving the
// field): a positive number, the colour
// patches' green limit below their red one; anything else is refused with a
// word below the fields and left as typed. A taken change is stored and
// signalled to the registered receiver (the controller's
// catchDeltaEThresholdsChanged()). OK closes once every field is taken;
// Cancel (or Escape) puts back every value of the opening. A changed
// language takes effect at the next start, which closing with OK says. GUI
// thread only.
class ox_PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ox_PreferencesDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ox_PreferencesDialog() override;

    // The object whose slot catchDeltaEThresholdsChanged() every new dialog
    // connects its six threshold signals to; null for none. Not owned.
    static void setThresholdsReceiver(QObject* receiver);

    // The form, for tests and the language message.
    Ui_ox_PreferencesDialog* form() const { return ui; }

protected:
    // Return in a threshold field takes its value and moves on; it never closes the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void colorDeltaEThresholdLowerEdited();
    void colorDeltaEThresholdUpperEdited();
    void neutralDeltaEThresholdEdited();
    void neutralLightThresholdEdited();
    void neutralChromaThresholdEdited();
    void overallDeltaEThresholdEdited();

public slots:
    void accept() override;
    void reject() override;
    void catchEditedColorDeltaEThresholdLower(QString text);
    void catchEditedColorDeltaEThresholdUpper(QString text);
    void catchEditedNeutralDeltaEThreshold(QString text);
    void catchEditedNeutralLightThreshold(QString text);
    void catchEditedNeutralChromaThreshold(QString text);
    void catchEditedOverallDeltaEThreshold(QString text);
    void catchActivatedLanguage(int index);
    void catchActivatedPickerRadius(int index);

private slots:
    // The editing of a threshold field has finished (Return or leaving it).
    void catchThresholdFinished();

private:
    void updateColorDeltaEThresholdLower();
    void updateColorDeltaEThresholdUpper();
    void updateNeutralDeltaEThreshold();
    void updateNeutralLightThreshold();
    void updateNeutralChromaThreshold();
    void updateOverallDeltaEThreshold();
    void fillLanguage();
    void updateLanguage();
    void fillPickerRadius();
    void updatePickerRadius();
    void checkIfLanguageChanged();
    // Takes the text of threshold row if it is good; false (with the word shown) if not.
    bool finishThreshold(int row);

    Ui_ox_PreferencesDialog* ui;
    QString languageAtOpening;
    int pickerRadiusAtOpening;
    // One per threshold row, in the order of the signals.
    double thresholdsAtOpening[6];
    // The height before a refusal's word was shown; 0 while none is shown.
    int heightBeforeProblem = 0;
};

#endif // OX_PREFERENCESDIALOG_H
