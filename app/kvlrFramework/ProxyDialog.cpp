/*
 * Loads the proxy preferences into the form when the dialog is built and writes them back when it
 * is confirmed. puseproxy is the switch the other values depend on: both cancelling and an empty
 * host or port turn it off and leave the stored details alone. The password goes its own way
 * through ProxyPassword, which also tells whether the keyring note has to show.
 */
#include "ProxyDialog.h"

#include <QFont>
#include <QIcon>
#include <QIntValidator>
#include <QPixmap>
#include <QSettings>

#include "ProxyPassword.h"
#include "kvlrFolders.h"
#include "kvlrLook.h"

namespace {

const char kSocks5[] = "SOCKS5";
const int kHttpIndex = 0;
// The positions must match the items of the form's box, and the item at 1 must read SOCKS5,
// because pOK stores the item's text and the constructor compares it.
const int kSocks5Index = 1;
const int kPortMin = 1;
const int kPortMax = 65535;
const int kFontSize = 12;
// The keyring note takes a row of its own above the buttons.
const int kNoteRowHeight = 40;

// Whole numbers up to 65535 while typing; a start such as 0 may stand.
class PortValidator : public QIntValidator
{
public:
    explicit PortValidator(QObject* parent) : QIntValidator(kPortMin, kPortMax, parent) {}

    State validate(QString& input, int& pos) const override
    {
        const State state = QIntValidator::validate(input, pos);
        bool ok = false;
        const int value = input.toInt(&ok);
        // The base class may call 99999 intermediate because it has no more digits than 65535;
        // here it is refused at once. Empty text is no number and stays intermediate.
        return state == Intermediate && ok && value > top() ? Invalid : state;
    }
};

} // namespace

ProxyDialog::ProxyDialog(QWidget* parent, QSettings* s)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), settings(s)
{
    setupUi(this);
    kvlrLook::useDesignSizes(this);
    kvlrLook::setDialogFont(this, kFontSize);
    checkBoxNeedLogin->setFont(kvlrLook::designFont(checkBoxNeedLogin->font(), kFontSize));
    setAttribute(Qt::WA_MacAlwaysShowToolWindow, true);
    setWindowIcon(QIcon(kvlrFolders::imagePath(QStringLiteral("about.png"))));
    back->setPixmap(QPixmap(kvlrFolders::frameworkImagePath(QStringLiteral("background.png"))));

    lineEditHost->setText(settings->value(QStringLiteral("phost")).toString());
    lineEditPort->setValidator(new PortValidator(this));
    lineEditPort->setText(settings->value(QStringLiteral("pport")).toString());
    comboBoxType->setCurrentIndex(settings->value(QStringLiteral("ptype")).toString() == QLatin1String(kSocks5)
                                      ? kSocks5Index
                                      : kHttpIndex);
    checkBoxNeedLogin->setChecked(settings->value(QStringLiteral("plogin")).toBool());
    // setChecked does not emit clicked, so the fields are matched to the box by hand here.
    pNeedLogin();
    lineEditUser->setText(settings->value(QStringLiteral("puser")).toString());
    // Stays true, and the note hidden, unless load says otherwise.
    bool keyring = true;
    lineEditPassword->setText(ProxyPassword::load(settings, &keyring));
    showKeyringNote(!keyring);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &ProxyDialog::pOK);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ProxyDialog::pCancel);
    connect(checkBoxNeedLogin, &QCheckBox::clicked, this, &ProxyDialog::pNeedLogin);
}

ProxyDialog::~ProxyDialog() = default;

void ProxyDialog::pNeedLogin()
{
    const bool login = checkBoxNeedLogin->isChecked();
    labelUser->setEnabled(login);
    labelPassword->setEnabled(login);
    lineEditUser->setEnabled(login);
    lineEditPassword->setEnabled(login);
}

void ProxyDialog::pOK()
{
    if (lineEditHost->text().isEmpty() || lineEditPort->text().isEmpty()) {
        settings->setValue(QStringLiteral("puseproxy"), false);
        close();
        return;
    }
    settings->setValue(QStringLiteral("puseproxy"), true);
    settings->setValue(QStringLiteral("phost"), lineEditHost->text());
    settings->setValue(QStringLiteral("pport"), lineEditPort->text());
    settings->setValue(QStringLiteral("ptype"), comboBoxType->currentText());
    if (checkBoxNeedLogin->isChecked()) {
        settings->setValue(QStringLiteral("plogin"), true);
        settings->setValue(QStringLiteral("puser"), lineEditUser->text());
        showKeyringNote(!ProxyPassword::save(settings, lineEditPassword->text()));
    } else {
        // The stored user name and password stay, but KorSOAPRequest does not read them while
        // plogin is false.
        settings->setValue(QStringLiteral("plogin"), false);
    }
    // close() does not mark the dialog as accepted, so the outcome is found in puseproxy and not
    // in the dialog's result.
    close();
}

void ProxyDialog::showKeyringNote(bool shown)
{
    // The changes below are relative: without this test a second call with true would add another
    // 40 pixels to the height.
    if (shown == noteShown)
        return;
    noteShown = shown;
    const int row = shown ? kNoteRowHeight : -kNoteRowHeight;
    labelKeyring->setVisible(shown);
    buttonBox->move(buttonBox->x(), buttonBox->y() + row);
    setFixedSize(width(), height() + row);
}

void ProxyDialog::pCancel()
{
    settings->setValue(QStringLiteral("puseproxy"), false);
    close();
}
