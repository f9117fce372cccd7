#ifndef PROXYPASSWORD_H
#define PROXYPASSWORD_H

#include <QByteArray>
#include <QString>

class QSettings;

// Where proxy passwords are kept: the desktop keyring (Secret Service or
// KWallet through QtKeychain) unless a stand-in is set.
class ProxyPasswordStore
{
public:
    enum Result { Stored, NotFound, NoKeyring };

    virtual ~ProxyPasswordStore();
    virtual Result read(const QString& service, const QString& key, QString* password) = 0;
    virtual Result write(const QString& service, const QString& key, const QString& password) = 0;
    virtual Result remove(const QString& service, const QString& key) = 0;

    static ProxyPasswordStore* instance();
    // Replaces the keyring (not owned); null returns to the desktop keyring.
    static void setInstance(ProxyPasswordStore* store);
};

// The proxy password of a framework preferences store. It never stays in the
// settings file: a password found there ("ppassword", scrambled by earlier
// versions) is moved into the keyring and removed from the file; without a
// keyring the password is kept for this process only.
class ProxyPassword
{
public:
    // The password; *keyring (optional) tells whether a keyring answered.
    static QString load(QSettings* settings, bool* keyring = nullptr);
    // Stores the password (an empty one removes it); false when no keyring
    // took it and it is kept for this process only.
    static bool save(QSettings* settings, const QString& password);

    // The stored form of earlier versions: UTF-8 up to the first zero byte,
    // each byte combined by exclusive or with the 8-byte scrambling key, Base64.
    static QByteArray scramble(const QString& password);
    static QString unscramble(const QByteArray& stored);
};

#endif // PROXYPASSWORD_H
