/*
 * Loads and saves one proxy password per settings store through a replaceable keyring interface,
 * with a table held in memory as the fallback. load() and save() build the same service name from
 * the settings' organization and application names, so keyring entry and table entry belong
 * together. load() also takes over a password still found in the settings file. The result of the
 * store steers both: NotFound means a keyring answered without an entry, while NoKeyring leads to
 * the table. Each keyring job spins a local event loop, so other events may be handled before a
 * call returns.
 */
#include "ProxyPassword.h"

#include <QEventLoop>
#include <QHash>
#include <QSettings>

#include <qt5keychain/keychain.h>

// Build setting (see app/kvlrFramework/CMakeLists.txt).
#ifndef OSTREL_PROXY_PASSWORD_KEY
#define OSTREL_PROXY_PASSWORD_KEY "kvlr2011"
#endif

namespace {

const char kPasswordKey[] = "ppassword";
const char kScrambleKey[] = OSTREL_PROXY_PASSWORD_KEY;
const int kScrambleKeyLength = 8;
// sizeof counts the terminating zero, hence the + 1. combine() takes its index modulo 8, so a
// build setting of another length has to stop the compilation.
static_assert(sizeof(kScrambleKey) == kScrambleKeyLength + 1, "the scrambling key has 8 characters");

// The desktop keyring through QtKeychain, each job waited for in a local loop.
class KeychainStore : public ProxyPasswordStore
{
public:
    Result read(const QString& service, const QString& key, QString* password) override
    {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(key);
        const Result result = run(job);
        // On any other result *password stays as the caller set it; load() relies on this and
        // passes an empty string.
        if (result == Stored)
            *password = job.textData();
        return result;
    }

    Result write(const QString& service, const QString& key, const QString& password) override
    {
        QKeychain::WritePasswordJob job(service);
        job.setKey(key);
        job.setTextData(password);
        return run(job);
    }

    Result remove(const QString& service, const QString& key) override
    {
        QKeychain::DeletePasswordJob job(service);
        job.setKey(key);
        return run(job);
    }

private:
    static Result run(QKeychain::Job& job)
    {
        // Never the plain-text fallback file of QtKeychain.
        job.setInsecureFallback(false);
        // The jobs live on the stack of read(), write() and remove(), and run() still asks for the
        // error after the end, so a job must not delete itself when finished.
        job.setAutoDelete(false);
        QEventLoop loop;
        // exec() waits for this signal, so the connection has to exist before the job starts.
        QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job.start();
        loop.exec();
        switch (job.error()) {
        case QKeychain::NoError: return Stored;
        case QKeychain::EntryNotFound: return NotFound;
        // Every other error, such as a refused access, counts as no keyring, which makes the
        // callers fall back to the table.
        default: return NoKeyring;
        }
    }
};

// Returned by reference, so instance() reads and setInstance() assigns the same pointer.
ProxyPasswordStore*& replacement()
{
    static ProxyPasswordStore* store = nullptr;
    return store;
}

// Passwords kept for this process when no keyring takes them, by service.
QHash<QString, QString>& sessionPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

QString serviceOf(const QSettings* settings)
{
    return settings->organizationName() + QLatin1Char('/') + settings->applicationName();
}

// Exclusive or undoes itself, so scramble() and unscramble() share this step. The key repeats:
// byte 8 meets key character 0 again.
QByteArray combine(QByteArray bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ kScrambleKey[i % kScrambleKeyLength]);
    return bytes;
}

QByteArray untilZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

} // namespace

ProxyPasswordStore::~ProxyPasswordStore() = default;

ProxyPasswordStore* ProxyPasswordStore::instance()
{
    if (replacement())
        return replacement();
    static KeychainStore keychain;
    return &keychain;
}

void ProxyPasswordStore::setInstance(ProxyPasswordStore* store) { replacement() = store; }

QString ProxyPassword::load(QSettings* settings, bool* keyring)
{
    ProxyPasswordStore* store = ProxyPasswordStore::instance();
    const QString service = serviceOf(settings);
    const QString key = QLatin1String(kPasswordKey);
    QString password;
    // The keyring is asked before the file is looked at, because an entry there takes precedence
    // over the one in the file.
    ProxyPasswordStore::Result result = store->read(service, key, &password);

    if (settings->contains(key)) {
        // A password of an earlier version: moved once, then gone from the file.
        const QString legacy = unscramble(settings->value(key).toByteArray());
        if (result != ProxyPasswordStore::Stored) {
            password = legacy;
            // Only a keyring that answered is given the old password. A failed write turns the
            // result into NoKeyring, so the next test puts the password into the table instead; an
            // empty one is not written and the result stays NotFound.
            if (result == ProxyPasswordStore::NotFound && !legacy.isEmpty())
                result = store->write(service, key, legacy) == ProxyPasswordStore::Stored
                             ? ProxyPasswordStore::Stored
                             : ProxyPasswordStore::NoKeyring;
            if (result == ProxyPasswordStore::NoKeyring)
                sessionPasswords().insert(service, legacy);
        }
        // Comes after the hand-over above, so the file gives up its copy only once the keyring or
        // the table has been given the password.
        settings->remove(key);
        settings->sync();
    } else if (result == ProxyPasswordStore::NoKeyring) {
        password = sessionPasswords().value(service);
    }
    // NotFound reports true with an empty password: the keyring works but holds nothing.
    if (keyring)
        *keyring = result != ProxyPasswordStore::NoKeyring;
    return password;
}

bool ProxyPassword::save(QSettings* settings, const QString& password)
{
    ProxyPasswordStore* store = ProxyPasswordStore::instance();
    const QString service = serviceOf(settings);
    const QString key = QLatin1String(kPasswordKey);
    // The copies in the file and in the table go first; otherwise a later load() could bring back
    // the old password.
    settings->remove(key);
    sessionPasswords().remove(service);
    const ProxyPasswordStore::Result result =
        password.isEmpty() ? store->remove(service, key) : store->write(service, key, password);
    // NotFound is a success as well: there was nothing to remove.
    if (result != ProxyPasswordStore::NoKeyring)
        return true;
    if (!password.isEmpty())
        sessionPasswords().insert(service, password);
    return false;
}

QByteArray ProxyPassword::scramble(const QString& password)
{
    return combine(untilZero(password.toUtf8())).toBase64();
}

QString ProxyPassword::unscramble(const QByteArray& stored)
{
    // The reverse order of scramble(). The cut at a zero byte is made on the plain bytes both
    // times, since a byte equal to its key character turns into zero in the combined form.
    return QString::fromUtf8(untilZero(combine(QByteArray::fromBase64(stored))));
}
