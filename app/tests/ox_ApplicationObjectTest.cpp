// The application object as the program constructs it, in a process of its
// own per case (the system locale is read once per process).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

// Must stay in the global namespace, where QString lives: GoogleTest finds it by
// argument-dependent lookup, which would not see it inside the unnamed namespace below. Without it
// a failed comparison would not show the string as plain text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// What one run of the probe left behind. After a failed run the values are empty and the output
// starts with "probe failed: ", so the tests print the output along with their first check.
struct Probe
{
    // Holds the printed keys plus "storedFile" and "storedFramework", the contents of the two
    // settings files. A missing key reads as an empty string.
    QMap<QString, QString> values;
    QString output;
};

// Runs the probe with LANG and, unless null, a stored language; prepare (when
// given) sets up the settings folder before, inspect looks at it after.
Probe runProbe(const char* lang, const char* storedLanguage,
               const std::function<void(const QString& config)>& prepare = nullptr,
               const std::function<void(const QString& config)>& inspect = nullptr)
{
    // Deleted with everything in it when this function returns, so files can only be looked at
    // through inspect, not by the caller afterwards.
    QTemporaryDir home;
    const QString config = home.path() + QStringLiteral("/config");
    if (prepare)
        prepare(config);
    // Comes after prepare and truncates the file, so a stored language replaces any regular
    // product settings file that prepare wrote.
    if (storedLanguage) {
        QDir().mkpath(config + QStringLiteral("/Korvelmark"));
        QFile file(config + QStringLiteral("/Korvelmark/OstrelRAW.conf"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("[General]\nlanguage=") + storedLanguage + "\n");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // Points the probe's settings into the temporary folder, so that the user's own settings
    // neither influence the result nor get changed.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("LANG"), QLatin1String(lang));
    // These variables take precedence over LANG for all or some categories. Left over from the
    // environment of the test run, they would override the language the case asks for.
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_NUMERIC"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    // Lets the probe create its widgets on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The probe's trace tells the language it chose.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ostrel.trace.debug=true"));

    QProcess process;
    process.setProcessEnvironment(env);
    // The trace goes to standard error and the key lines to standard output; merged, both can be
    // searched in the one output text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/app_probe"), QStringList());
    Probe probe;
    // Covers a probe that did not start, one still running after 60 seconds and one that ended
    // with an error code.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        probe.output = QStringLiteral("probe failed: ") + QString::fromUtf8(process.readAll());
        // A probe that hangs must be gone before inspect looks at the folder and before the folder
        // is deleted.
        process.kill();
        process.waitForFinished(5000);
        if (inspect)
            inspect(config);
        return probe;
    }
    probe.output = QString::fromUtf8(process.readAll());
    for (const QString& line : probe.output.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines that start with it (0). "language=de" has eq 8
        // and gives the key "language" and the value "de".
        if (eq > 0)
            probe.values.insert(line.left(eq), line.mid(eq + 1));
    }
    // The configuration as stored at the end.
    QFile stored(config + QStringLiteral("/Korvelmark/OstrelRAW.conf"));
    if (stored.open(QIODevice::ReadOnly))
        probe.values.insert(QStringLiteral("storedFile"), QString::fromUtf8(stored.readAll()));
    QFile framework(config + QStringLiteral("/Korvelmark.com/OstrelRAW.conf"));
    if (framework.open(QIODevice::ReadOnly))
        probe.values.insert(QStringLiteral("storedFramework"), QString::fromUtf8(framework.readAll()));
    if (inspect)
        inspect(config);
    return probe;
}

class ApplicationObject : public ::testing::Test
{
protected:
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these are
    // members, declared before app: they are initialised before it and destroyed after it.
    int argc = 1;
    char name[16] = "app_tests";
    char* argv[2] = { name, nullptr };
    // Needed for applicationDirPath(), by which the tests find the probe and its resources. It is
    // not the object under test, which lives in the probe's process.
    QCoreApplication app{ argc, argv };
};

// Checks how the stored language, else the system's, decides the locale, the translated texts and
// the language written back to the settings.
TEST_F(ApplicationObject, LanguageLocaleAndTranslators)
{
    const QString resources = QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
    struct Case {
        const char* name;
        const char* lang;
        const char* stored; // null: nothing stored
        QString language, locale, english, quit;
        QString failedTranslator; // empty: none expected
    };
    // The country of the system locale is not kept: fr_CA gives the language "fr" and the locale
    // "fr_FR". Where the language has no translation, the texts are still the English ones, not
    // the bare source texts.
    const std::vector<Case> cases = {
        { "C locale falls back to English", "C", nullptr, "en", "en_US", "English", "Quit", QString() },
        { "system language without a translation", "fr_CA.UTF-8", nullptr, "fr", "fr_FR", "English", "Quit",
          resources + "/ostrel_fr" },
        { "system language with a translation", "de_DE.UTF-8", nullptr, "de", "de_DE", "Englisch", "Beenden",
          QString() },
        { "stored language wins", "de_DE.UTF-8", "en", "en", "en_US", "English", "Quit", QString() },
        { "capitals are another language", "C", "EN", "EN", "en_US", "English", "Quit", resources + "/ostrel_EN" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Probe p = runProbe(c.lang, c.stored);
        EXPECT_EQ(p.values.value("language"), c.language) << qPrintable(p.output);
        EXPECT_EQ(p.values.value("locale"), c.locale);
        EXPECT_EQ(p.values.value("english"), c.english);
        EXPECT_EQ(p.values.value("quit"), c.quit);
        // The language in use is expected in the file even when nothing was stored before: the
        // first case starts without a file and must end with "language=en".
        EXPECT_TRUE(p.values.value("storedFile").contains("language=" + c.language));
        EXPECT_TRUE(p.output.contains("main::actual locale: <" + c.language + ">"));
        EXPECT_EQ(p.output.contains("failed to load ostrel-translator <" + c.failedTranslator + ">"),
                  !c.failedTranslator.isEmpty());
        // Numbers are written with a point whatever the user's locale.
        EXPECT_EQ(p.values.value("numeric"), QStringLiteral("C"));
        EXPECT_EQ(p.values.value("printf"), QStringLiteral("2.5"));
    }
}

// The language of the settings drives the framework's dialogs, dates, Qt's own
// texts and the system's error texts too, whatever the desktop's language.
TEST_F(ApplicationObject, OneLanguageForFrameworkAndQt)
{
    struct Case {
        const char* name;
        const char* lang;
        const char* stored;
        QString language, locale, frameworkText, cancel, systemError, copyright;
    };
    const QString english = QStringLiteral("Copyright \u00a9 Korvelmark. All rights reserved.");
    const QString german = QStringLiteral("Copyright \u00a9 Korvelmark. Alle Rechte vorbehalten.");
    // The plain C desktop matters for the system error text: glibc translates no messages while
    // the message locale is "C", so choosing German must also change that locale. The German texts
    // of the C library have to be installed on the test machine.
    const std::vector<Case> cases = {
        { "English chosen on a German desktop", "de_DE.UTF-8", "en", "en", "en_US",
          "Search for updates automatically", "Cancel", "Not a directory", english },
        { "German chosen on an English desktop", "en_US.UTF-8", "de", "de", "de_DE",
          "Automatisch nach Updates suchen", "Abbrechen", "Ist kein Verzeichnis", german },
        { "German chosen on a plain C desktop", "C", "de", "de", "de_DE", "Automatisch nach Updates suchen",
          "Abbrechen", "Ist kein Verzeichnis", german },
        { "German desktop, nothing chosen", "de_DE.UTF-8", nullptr, "de", "de_DE",
          "Automatisch nach Updates suchen", "Abbrechen", "Ist kein Verzeichnis", german },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Probe p = runProbe(c.lang, c.stored);
        EXPECT_EQ(p.values.value("frameworkLanguage"), c.language) << qPrintable(p.output);
        EXPECT_EQ(p.values.value("frameworkLocale"), c.locale);
        EXPECT_EQ(p.values.value("frameworkText"), c.frameworkText);
        EXPECT_EQ(p.values.value("qtCancel"), c.cancel);
        // The C library's reason for a failed write, as a message quotes it.
        EXPECT_EQ(p.values.value("systemError"), c.systemError);
        // The About box's copyright line.
        EXPECT_EQ(p.values.value("aboutCopyright"), c.copyright);
        // The framework keeps its language in a settings file of its own, in another folder than
        // the product's, and both must agree.
        EXPECT_TRUE(p.values.value("storedFramework").contains("language=" + c.language))
            << qPrintable(p.values.value("storedFramework"));
    }
}

// Settings files that would stop QSettings for good (a FIFO, a link to a
// device) are set aside before any settings are read; the program starts with
// the defaults and writes fresh settings files.
TEST_F(ApplicationObject, SettingsFilesThatAreNoRegularFilesAreSetAside)
{
    const QString product = QStringLiteral("/Korvelmark/OstrelRAW.conf");
    const QString framework = QStringLiteral("/Korvelmark.com/OstrelRAW.conf");
    // Filled by inspect while the temporary folder still exists and compared after the run.
    QStringList seen;
    const Probe p = runProbe(
        "C", nullptr,
        [&](const QString& config) {
            // A failing ASSERT leaves only this lambda, not the test: the probe still runs and the
            // later checks are still made.
            ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/Korvelmark")));
            ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/Korvelmark.com")));
            // Opening a FIFO for reading normally blocks until a writer comes, and reading
            // /dev/zero never reaches an end, so either file could hang a program that just reads
            // its settings.
            ASSERT_EQ(::mkfifo(QFile::encodeName(config + product).constData(), 0600), 0);
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), config + framework));
        },
        [&](const QString& config) {
            for (const QString& file : { product, framework }) {
                const QFileInfo aside(config + file + QStringLiteral(".set-aside"));
                // exists() follows a link, so isSymLink() is asked as well to count a link whose
                // target is missing. isFile() follows links too, hence the fresh file must
                // explicitly be no link. The truth values are written as 1 and 0.
                seen << QStringLiteral("%1 aside:%2 fresh:%3")
                            .arg(file)
                            .arg(aside.exists() || aside.isSymLink())
                            .arg(QFileInfo(config + file).isFile() && !QFileInfo(config + file).isSymLink());
            }
        });
    EXPECT_EQ(p.values.value("language"), QStringLiteral("en")) << qPrintable(p.output);
    EXPECT_EQ(seen, (QStringList{ product + " aside:1 fresh:1", framework + " aside:1 fresh:1" }));
    EXPECT_TRUE(p.output.contains(QStringLiteral("set aside"))) << qPrintable(p.output);
    // Setting the link aside must move the link itself and leave its target alone.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/zero")).exists());
}

TEST_F(ApplicationObject, IdentityMenuBarAndCopyright)
{
    const Probe p = runProbe("C", nullptr);
    // The version is spelled out here and in the pattern below; both have to change with the
    // program's version.
    EXPECT_EQ(p.values.value("name"), QStringLiteral("Korvelmark/OstrelRAW/5.2.2")) << qPrintable(p.output);
    // The run starts without stored settings, so "[checked]" also pins the default of Show Intro.
    // Any shortcut added to an entry would show up as "[shortcut]" and fail the comparison.
    EXPECT_EQ(p.values.value("menus"),
              QStringLiteral("App:Preferences...(preferences)|Quit(quit);"
                             "Help:Search for Updates...|Support...|Show Intro[checked]|"
                             "About Korvelmark OstrelRAW(about)"));
    // Company, product and version, the build when known, then the notice.
    const QRegularExpression copyright(QStringLiteral("^Korvelmark OstrelRAW v5\\.2\\.2(, build [^ ]+)? - .+$"));
    // The build part is optional: both "v5.2.2 - " and "v5.2.2, build 17 - " match, provided that
    // some notice text follows.
    EXPECT_TRUE(copyright.match(p.values.value("copyright")).hasMatch()) << qPrintable(p.values.value("copyright"));
}

} // namespace
