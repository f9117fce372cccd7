// The proxy dialog with a stand-in keyring: what it shows, what Ok and
// Cancel store, and that the password never reaches the settings file.
#include <memory>

#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "FrameworkTestSupport.h"
#include "ProxyDialog.h"
#include "ProxyPassword.h"

namespace {

// Runs the proxy dialog against a keyring held by the fixture and a real settings object, then
// compares the widgets, the settings, the keyring entries and the bytes on disk. SetUp installs
// the keyring before a test builds a dialog, because building one already loads the password
// through ProxyPassword. A test seeds values, constructs the dialog on the shared settings, edits
// fields and presses a button, then reads the result back through those settings, keyringEntry()
// or fileBytes(). Several tests reopen the dialog or call ProxyPassword::load() to see what the
// next user of the stored values gets.
class Proxy : public fwtest::FrameworkFolders
{
protected:
    void SetUp() override
    {
        // The base part has to run first: it picks the preference domain that the settings below
        // are named after.
        FrameworkFolders::SetUp();
        // The store is given a pointer to a fixture member, so TearDown has to take it back before
        // the fixture is destroyed.
        ProxyPasswordStore::setInstance(&keyring);
        settings.reset(new QSettings(QSettings::UserScope, QStringLiteral("Korvelmark.") + prefDomain(),
                                     QStringLiteral("kvlrFramework")));
    }
    void TearDown() override
    {
        // Destroying the settings writes pending changes, so it happens before the base class
        // finishes with its folders.
        settings.reset();
        ProxyPasswordStore::setInstance(nullptr);
        FrameworkFolders::TearDown();
    }

    QString keyringEntry() const
    {
        // The key is organisation, slash, application, a bar and the setting's name, so it follows
        // the names given to QSettings in SetUp. A missing entry gives a null string, which
        // compares equal to an empty one.
        return keyring.entries.value(QStringLiteral("Korvelmark.") + prefDomain() +
                                     QStringLiteral("/kvlrFramework|ppassword"));
    }
    // The settings file as written.
    QByteArray fileBytes()
    {
        // Changes may still be in memory only; syncing first makes the bytes match what has been
        // set. A file that cannot be opened gives an empty array, in which no text is found.
        settings->sync();
        QFile file(settings->fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void click(ProxyDialog& dialog, QDialogButtonBox::StandardButton which)
    {
        // Goes through the real button and its signals instead of calling a slot. The button asked
        // for must exist in the box, since button() returns null otherwise.
        QTest::mouseClick(dialog.buttonBox->button(which), Qt::LeftButton);
    }

    fwtest::StandInKeyring keyring;
    // Held by pointer because it can only be built once the base SetUp has chosen the domain.
    std::unique_ptr<QSettings> settings;
};

TEST_F(Proxy, FormAndStoredValues)
{
    // Everything is seeded before the dialog is constructed, as that is when the fields are
    // filled. The type is left out on purpose of the later check: without it the first combo box
    // entry is selected.
    keyring.entries.insert(QStringLiteral("Korvelmark.") + prefDomain() + QStringLiteral("/kvlrFramework|ppassword"),
                           QStringLiteral("geheim"));
    settings->setValue(QStringLiteral("phost"), QStringLiteral("proxy.example"));
    settings->setValue(QStringLiteral("pport"), QStringLiteral("3128"));
    settings->setValue(QStringLiteral("plogin"), false);
    settings->setValue(QStringLiteral("puser"), QStringLiteral("alice"));
    ProxyDialog dialog(nullptr, settings.get());
    dialog.show();
    // Child widgets count as visible only while their window is shown. Without this step the check
    // that the keyring note is hidden would pass for a note that is not hidden.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Proxy-Server Konfiguration"));
    EXPECT_EQ(dialog.size(), QSize(400, 240));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.checkBoxNeedLogin->text(), QStringLiteral("Kennwort für Proxy-Server erforderlich"));
    EXPECT_EQ(dialog.labelUser->text(), QStringLiteral("Benutzername:"));
    EXPECT_EQ(dialog.labelPassword->text(), QStringLiteral("Kennwort:"));
    EXPECT_EQ(dialog.labelType->text(), QStringLiteral("Typ:"));
    EXPECT_EQ(dialog.labelPassword_2->text(), QStringLiteral("Adresse:"));
    EXPECT_EQ(dialog.labelPassword_3->text(), QStringLiteral("Port:"));
    EXPECT_EQ(dialog.labelDot->text(), QStringLiteral(":"));
    EXPECT_EQ(dialog.comboBoxType->count(), 2);
    EXPECT_EQ(dialog.comboBoxType->itemText(1), QStringLiteral("SOCKS5"));
    EXPECT_EQ(dialog.checkBoxNeedLogin->font().pixelSize(), 12);
    // Every field in the dialog's 12-pixel font, beside the style sheet.
    EXPECT_EQ(dialog.labelUser->font().pixelSize(), 12);
    EXPECT_EQ(dialog.lineEditHost->font().pixelSize(), 12);
    EXPECT_EQ(dialog.lineEditPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog.labelKeyring->isVisible());

    EXPECT_EQ(dialog.lineEditHost->text(), QStringLiteral("proxy.example"));
    EXPECT_EQ(dialog.lineEditPort->text(), QStringLiteral("3128"));
    EXPECT_EQ(dialog.comboBoxType->currentIndex(), 0);
    // Login off: the stored user and password show, disabled.
    EXPECT_FALSE(dialog.checkBoxNeedLogin->isChecked());
    EXPECT_EQ(dialog.lineEditUser->text(), QStringLiteral("alice"));
    EXPECT_EQ(dialog.lineEditPassword->text(), QStringLiteral("geheim"));
    EXPECT_FALSE(dialog.lineEditUser->isEnabled());
    EXPECT_FALSE(dialog.labelPassword->isEnabled());
    // A real click on the check box shows that toggling it enables the login fields at once,
    // without reopening the dialog.
    QTest::mouseClick(dialog.checkBoxNeedLogin, Qt::LeftButton);
    EXPECT_TRUE(dialog.lineEditPassword->isEnabled());
    EXPECT_TRUE(dialog.labelUser->isEnabled());

    // The port takes whole numbers up to 65535 only.
    dialog.lineEditPort->clear();
    // Typed key by key so that the field's input check applies to each one. 7, 0, 0 and 0 are
    // taken; the next 0 would make 70000, above 65535, and is refused, as is the x, which leaves
    // 7000.
    QTest::keyClicks(dialog.lineEditPort, QStringLiteral("70000x"));
    EXPECT_EQ(dialog.lineEditPort->text(), QStringLiteral("7000"));
}

TEST_F(Proxy, TypeSelectedFromTheStoredText)
{
    struct Case { const char* stored; int index; };
    // The match is exact: "socks5" in lower case falls back to index 0 just like a missing value.
    const Case cases[] = { { "SOCKS5", 1 }, { "socks5", 0 }, { "HTTP", 0 }, { nullptr, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        // The settings are shared by the rows, so the null row must remove the key, or it would
        // find the "HTTP" left by the row before.
        if (c.stored)
            settings->setValue(QStringLiteral("ptype"), QLatin1String(c.stored));
        else
            settings->remove(QStringLiteral("ptype"));
        ProxyDialog dialog(nullptr, settings.get());
        EXPECT_EQ(dialog.comboBoxType->currentIndex(), c.index);
    }
}

TEST_F(Proxy, OkStoresTheEntryAndThePasswordGoesToTheKeyring)
{
    // The euro sign lies outside Latin-1, so a password passed through that encoding on its way to
    // the keyring would not come back equal.
    const QString password = QStringLiteral("pässwört€");
    {
        ProxyDialog dialog(nullptr, settings.get());
        dialog.lineEditHost->setText(QStringLiteral("10.0.0.8"));
        dialog.lineEditPort->setText(QStringLiteral("1080"));
        dialog.comboBoxType->setCurrentIndex(1);
        dialog.checkBoxNeedLogin->setChecked(true);
        dialog.lineEditUser->setText(QStringLiteral("bob"));
        dialog.lineEditPassword->setText(password);
        click(dialog, QDialogButtonBox::Ok);
    }
    // The flag was not set beforehand; pressing Ok with both address and port filled in is what
    // turns the proxy on.
    EXPECT_TRUE(settings->value(QStringLiteral("puseproxy")).toBool());
    EXPECT_EQ(settings->value(QStringLiteral("phost")).toString(), QStringLiteral("10.0.0.8"));
    EXPECT_EQ(settings->value(QStringLiteral("pport")).toString(), QStringLiteral("1080"));
    // The type is stored as the entry's text, not its index, which is also the form compared when
    // the dialog opens.
    EXPECT_EQ(settings->value(QStringLiteral("ptype")).toString(), QStringLiteral("SOCKS5"));
    EXPECT_TRUE(settings->value(QStringLiteral("plogin")).toBool());
    EXPECT_EQ(settings->value(QStringLiteral("puser")).toString(), QStringLiteral("bob"));
    EXPECT_EQ(keyringEntry(), password);
    const QByteArray file = fileBytes();
    // Proves that the file was written and could be read, without which the absence checks that
    // follow would say nothing.
    EXPECT_TRUE(file.contains("phost=10.0.0.8"));
    // With the key name absent, no value can be stored under it in whatever encoding.
    EXPECT_FALSE(file.contains("ppassword"));
    EXPECT_FALSE(file.contains(password.toUtf8()));
    EXPECT_FALSE(file.contains(ProxyPassword::scramble(password)));

    // Login cleared: user and password stay stored and show again, disabled.
    {
        ProxyDialog dialog(nullptr, settings.get());
        EXPECT_EQ(dialog.lineEditPassword->text(), password);
        QTest::mouseClick(dialog.checkBoxNeedLogin, Qt::LeftButton);
        // setText() works on a disabled field too, so this puts a differing user there to show
        // that Ok does not store it while login is off.
        dialog.lineEditUser->setText(QStringLiteral("ignored"));
        click(dialog, QDialogButtonBox::Ok);
    }
    EXPECT_FALSE(settings->value(QStringLiteral("plogin")).toBool());
    EXPECT_EQ(settings->value(QStringLiteral("puser")).toString(), QStringLiteral("bob"));
    EXPECT_EQ(keyringEntry(), password);
    ProxyDialog reopened(nullptr, settings.get());
    EXPECT_EQ(reopened.lineEditUser->text(), QStringLiteral("bob"));
    EXPECT_FALSE(reopened.lineEditUser->isEnabled());

    // An empty password removes the stored one.
    reopened.checkBoxNeedLogin->setChecked(true);
    reopened.lineEditPassword->clear();
    click(reopened, QDialogButtonBox::Ok);
    EXPECT_TRUE(keyring.entries.isEmpty());
    EXPECT_EQ(ProxyPassword::load(settings.get()), QString());
}

TEST_F(Proxy, EmptyAddressOrPortAndCancelSwitchTheProxyOffOnly)
{
    settings->setValue(QStringLiteral("puseproxy"), true);
    settings->setValue(QStringLiteral("phost"), QStringLiteral("old.example"));
    settings->setValue(QStringLiteral("pport"), QStringLiteral("8080"));
    struct Case { const char* name; const char* host; const char* port; QDialogButtonBox::StandardButton button; };
    const Case cases[] = {
        { "port empty", "new.example", "", QDialogButtonBox::Ok },
        { "address empty", "", "9090", QDialogButtonBox::Ok },
        { "cancel", "new.example", "9090", QDialogButtonBox::Cancel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row ends with the flag off, so it is switched on again here; otherwise the check
        // after the click would pass without the dialog doing anything.
        settings->setValue(QStringLiteral("puseproxy"), true);
        ProxyDialog dialog(nullptr, settings.get());
        dialog.lineEditHost->setText(QLatin1String(c.host));
        dialog.lineEditPort->setText(QLatin1String(c.port));
        // Login and password are filled in so that a wrongly stored entry would leave a trace in
        // the settings or the keyring.
        dialog.checkBoxNeedLogin->setChecked(true);
        dialog.lineEditPassword->setText(QStringLiteral("lost"));
        click(dialog, c.button);
        EXPECT_FALSE(settings->value(QStringLiteral("puseproxy")).toBool());
        // In the first row "new.example" was typed with no port: Ok clears the flag, but the
        // stored address stays "old.example". An incomplete entry never replaces a complete one.
        EXPECT_EQ(settings->value(QStringLiteral("phost")).toString(), QStringLiteral("old.example"));
        EXPECT_EQ(settings->value(QStringLiteral("pport")).toString(), QStringLiteral("8080"));
        // The key was not seeded, so its mere presence would show that part of the login was
        // written.
        EXPECT_FALSE(settings->contains(QStringLiteral("plogin")));
        EXPECT_TRUE(keyring.entries.isEmpty());
    }
}

TEST_F(Proxy, PasswordOfAnEarlierVersionMovesIntoTheKeyringOnce)
{
    settings->setValue(QStringLiteral("ppassword"), ProxyPassword::scramble(QStringLiteral("alt€")));
    settings->sync();
    // Confirms that the old key really is on disk, so that its absence further down means it was
    // removed.
    ASSERT_TRUE(fileBytes().contains("ppassword"));
    ProxyDialog dialog(nullptr, settings.get());
    // No button has been pressed: constructing the dialog is enough to load the old value, put it
    // into the keyring and drop it from the file.
    EXPECT_EQ(dialog.lineEditPassword->text(), QStringLiteral("alt€"));
    EXPECT_EQ(keyringEntry(), QStringLiteral("alt€"));
    EXPECT_FALSE(fileBytes().contains("ppassword"));
    // A newer keyring entry is not overwritten by a stale one.
    keyring.entries.clear();
    keyring.entries.insert(QStringLiteral("Korvelmark.") + prefDomain() + QStringLiteral("/kvlrFramework|ppassword"),
                           QStringLiteral("new"));
    settings->setValue(QStringLiteral("ppassword"), ProxyPassword::scramble(QStringLiteral("stale")));
    EXPECT_EQ(ProxyPassword::load(settings.get()), QStringLiteral("new"));
    // The stale value is not only passed over but deleted, so it cannot come back if the keyring
    // entry is removed later.
    EXPECT_FALSE(settings->contains(QStringLiteral("ppassword")));
}

TEST_F(Proxy, WithoutKeyringThePasswordIsNotStoredAndTheDialogSaysSo)
{
    // Set before the dialog is built, because both the note and the loading of the password depend
    // on it.
    keyring.available = false;
    settings->setValue(QStringLiteral("ppassword"), ProxyPassword::scramble(QStringLiteral("legacy")));
    {
        ProxyDialog dialog(nullptr, settings.get());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.labelKeyring->isVisible());
        EXPECT_EQ(dialog.labelKeyring->text(), QStringLiteral("Kein Schlüsselbund verfügbar: das Kennwort wird nicht "
                                                              "gespeichert und gilt nur bis zum Programmende."));
        // In the dialog's font, on a row of its own between the fields and the buttons.
        EXPECT_EQ(dialog.labelKeyring->font().pixelSize(), 12);
        const QRect note = dialog.labelKeyring->geometry();
        EXPECT_TRUE(dialog.rect().contains(note));
        // QRect::bottom() is top plus height minus one: a field at 100 with height 20 ends at 119.
        // A note starting at 120 directly below therefore passes.
        EXPECT_GE(note.top(), dialog.lineEditPassword->geometry().bottom());
        EXPECT_LE(note.bottom(), dialog.buttonBox->geometry().top());
        EXPECT_TRUE(dialog.rect().contains(dialog.buttonBox->geometry()));
        // The wrapped text fits its row.
        EXPECT_LE(dialog.labelKeyring->heightForWidth(note.width()), note.height());
        // Read once for this session, gone from the file.
        EXPECT_EQ(dialog.lineEditPassword->text(), QStringLiteral("legacy"));
        EXPECT_FALSE(fileBytes().contains("ppassword"));
        dialog.lineEditHost->setText(QStringLiteral("proxy"));
        dialog.lineEditPort->setText(QStringLiteral("8080"));
        dialog.checkBoxNeedLogin->setChecked(true);
        dialog.lineEditPassword->setText(QStringLiteral("typed"));
        // Address and port are set above so that Ok takes the storing path, where the password
        // finds no keyring to go to.
        click(dialog, QDialogButtonBox::Ok);
    }
    const QByteArray file = fileBytes();
    EXPECT_FALSE(file.contains("ppassword"));
    EXPECT_FALSE(file.contains("typed"));
    EXPECT_TRUE(keyring.entries.isEmpty());
    // Kept for this process: the request made next still has it.
    bool keyringAnswered = true;
    // The flag starts as true, so the false checked next must have been set by load(). The value
    // itself comes from memory, as file and keyring were just shown not to have it.
    EXPECT_EQ(ProxyPassword::load(settings.get(), &keyringAnswered), QStringLiteral("typed"));
    EXPECT_FALSE(keyringAnswered);
}

TEST_F(Proxy, StoredFormOfEarlierVersions)
{
    // 'a' (0x61) combined with 'k' (0x6b), the first byte of the key, is 0x0a.
    EXPECT_EQ(ProxyPassword::scramble(QStringLiteral("a")), QByteArray("Cg=="));
    EXPECT_EQ(ProxyPassword::scramble(QString()), QByteArray());
    EXPECT_EQ(ProxyPassword::unscramble(QByteArray()), QString());
    // The lengths lie above, exactly at and below eight bytes, and the first text has characters
    // of two and three bytes in UTF-8.
    const QString texts[] = { QStringLiteral("pässwört€ and more than eight"), QStringLiteral("12345678"),
                              QStringLiteral("x") };
    for (const QString& text : texts)
        EXPECT_EQ(ProxyPassword::unscramble(ProxyPassword::scramble(text)), text);
    // Up to the first zero byte.
    EXPECT_EQ(ProxyPassword::unscramble(ProxyPassword::scramble(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"))),
              QStringLiteral("ab"));
}

} // namespace
