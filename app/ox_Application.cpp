/*
 * Sets up the application object and answers questions about its identity, folders and command
 * line. The constructor names the application first, then sets aside unreadable settings, loads
 * the translations for the stored or system language, and builds the menu bar, in that order
 * because each step uses the one before. Menu entries lead to slots that mostly pass on to the
 * framework's panel functions. The folder functions build on one another from the user's data
 * folder and only compose paths, while translations and manuals come from the framework's
 * resources folder.
 */
#include "ox_Application.h"

#include <clocale>
#include <cstring>

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>

#include "PlatformFolders.h"
#include "PlatformReadFile.h"
#include "kvlrFolders.h"
#include "kvlrFramework.h"
#include "libkvlrFramework.h"
#include "ox_PreferencesDialog.h"
#include "ox_Settings.h"
#include "TraceLog.h"

// Build settings (see app/CMakeLists.txt).
#ifndef OSTREL_ORGANIZATION_DOMAIN
#define OSTREL_ORGANIZATION_DOMAIN ""
#endif
#ifndef OSTREL_COPYRIGHT_NOTICE
#define OSTREL_COPYRIGHT_NOTICE ""
#endif
#ifndef OSTREL_BUILD_DESCRIBE
#define OSTREL_BUILD_DESCRIBE ""
#endif

namespace {

// Also the organization name for the settings and part of the jobs folder's name, so a change here
// would lose sight of a user's existing settings and jobs.
const char kCompanyName[] = "Korvelmark";
const char kProductName[] = "OstrelRAW";
// versionStr() splits this at the dots, so it has to stay a dotted list.
const char kVersion[] = "5.2.2";
// Qt's translation catalogs of the parts the window uses (qt_ holds qtbase's).
const char* const kQtCatalogs[] = { "qt_", "qtdeclarative_", "qtquickcontrols_" };
// The version text the about and support panels show for the profile engine.
const char kProfilerVersion[] = "2.0.0";
// Used when the system locale names no language and when the chosen language has no catalog of its
// own. It is also the language for which no Qt catalog is loaded.
const char kFallbackLanguage[] = "en";
const char kOptionChartImage[] = "-chartImage";
const char kOptionJobName[] = "-jobName";
const char kOptionUseLastJob[] = "-useLastJob";
const char kPdfManualsSub[] = "/PDF Manuals";

// The first entry is the preferred one. An empty list gives an empty text, as first() must not be
// called on it.
QString firstLocation(QStandardPaths::StandardLocation location)
{
    const QStringList list = QStandardPaths::standardLocations(location);
    return list.isEmpty() ? QString() : list.first();
}

// The resources folder beside the executable (build tree), else below the
// install prefix: the framework's.
QString resourcesDirPath() { return kvlrFolders::resourcesPath(); }

// The value is the argument right after the option: with "-jobName Test" it is "Test". A missing
// option and an option at the very end both give an empty text.
QString optionValue(const char* option)
{
    const int i = ox_Application::findArgumentIndex(QLatin1String(option));
    if (i < 0)
        return QString();
    const QStringList args = QCoreApplication::arguments();
    if (i + 1 >= args.size())
        return QString();
    return args.at(i + 1);
}

// The system locale's language: its first two characters when they are two
// letters, else (the C or POSIX locale) English.
QString systemLanguage()
{
    const QString code = QLocale::system().name().left(2);
    // "de_DE" gives "de"; "C" has one character and falls back to "en". The size is tested first
    // so that at(1) stays in range.
    const bool letters = code.size() == 2 && code.at(0).isLetter() && code.at(1).isLetter();
    return letters ? code : QString::fromLatin1(kFallbackLanguage);
}

// The system's own texts (why a file cannot be written) in the chosen
// language: the C library's messages follow LANGUAGE once LC_MESSAGES names
// a locale other than the plain C one.
void systemMessagesIn(const QString& language)
{
    // With a null pointer setlocale() only reports the current setting. A real locale from the
    // user's environment is kept, and LANGUAGE alone then picks the language.
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    if (!current || !std::strcmp(current, "C") || !std::strcmp(current, "POSIX")) {
        // For "de" QLocale fills in the default country, which gives "de_DE.UTF-8".
        const QByteArray wanted = QLocale(language).name().toLatin1() + ".UTF-8";
        // Fails when that locale is not installed; C.UTF-8 then serves as the name other than
        // plain C.
        if (!std::setlocale(LC_MESSAGES, wanted.constData()))
            std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    qputenv("LANGUAGE", language.toLatin1());
}

} // namespace

ox_Application::ox_Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // QApplication took the whole locale from the environment; numbers in
    // files are always read and written with a decimal point.
    setlocale(LC_NUMERIC, "C");
    // The names come before the first use of ox_Settings below, since QSettings derives its
    // default storage place from them.
    setOrganizationName(QLatin1String(kCompanyName));
    setOrganizationDomain(QLatin1String(OSTREL_ORGANIZATION_DOMAIN));
    setApplicationName(QLatin1String(kProductName));
    setApplicationDisplayName(QLatin1String(kProductName));
    setApplicationVersion(QLatin1String(kVersion));
    // A settings file that is a FIFO or device would stop QSettings for good.
    platform::setAsideUnreadableSettings(organizationName(), applicationName());
    // The translators go in before the menu bar, because tr() picks its text once, while the
    // entries are created.
    setupTranslators();
    createMenuBar();
}

// Runs before the QApplication part is torn down, so the settings end while there is still an
// application object.
ox_Application::~ox_Application() { ox_Settings::destroyInstance(); }

QString ox_Application::companyName() { return QLatin1String(kCompanyName); }
QString ox_Application::productName() { return QLatin1String(kProductName); }
QString ox_Application::productClassName() { return QLatin1String(kProductName); }

// Gives the first n parts: 2 gives "5.2", 3 or more gives "5.2.2", and anything below 2 still
// gives "5".
QString ox_Application::versionStr(int n)
{
    const QStringList parts = QString::fromLatin1(kVersion).split(QLatin1Char('.'));
    QString text = parts.isEmpty() ? QString() : parts.first();
    for (int i = 1; i < parts.size() && i < n; ++i)
        text += QLatin1Char('.') + parts.at(i);
    return text;
}

QString ox_Application::buildStr() { return QString::fromUtf8(OSTREL_BUILD_DESCRIBE); }

// For a build text "X" this reads "Korvelmark OstrelRAW v5.2.2, build X - " followed by the
// notice.
QString ox_Application::copyRightStr()
{
    QString text = companyName() + QLatin1Char(' ') + productName() + QLatin1String(" v") + QLatin1String(kVersion);
    const QString build = buildStr();
    if (!build.isEmpty())
        text += QLatin1String(", build ") + build;
    return text + QLatin1String(" - ") + QString::fromUtf8(OSTREL_COPYRIGHT_NOTICE);
}

// Qt asks the translator installed last first, so the program's own catalog goes in after Qt's and
// wins where both know a text.
void ox_Application::setupTranslators()
{
    ox_Settings* settings = ox_Settings::instance();
    QString language = settings->language();
    if (language.isEmpty()) {
        language = systemLanguage();
        // Stored, so later starts keep this language even if the system's changes.
        settings->setLanguage(language);
    }
    QLocale::setDefault(QLocale(language));
    qCDebug(lcTrace, "main::actual locale: <%s>", qPrintable(language));
    kvlrFramework::setApplicationLanguage(language);
    systemMessagesIn(language);

    const QString folder = translationsDirPath();
    // Qt's built-in texts are English already, so that language needs no catalog.
    if (language != QLatin1String(kFallbackLanguage)) {
        QStringList paths;
        // For "de" the pattern finds names such as qt_de.qm and qtbase_de.qm. A single hit is
        // enough to skip the system's catalogs below.
        for (const QString& name :
             QDir(folder).entryList({ QStringLiteral("qt*_%1.qm").arg(language) }, QDir::Files, QDir::Unsorted))
            paths << folder + QLatin1Char('/') + name;
        // Qt's own texts (standard buttons, file dialogs) from the system's Qt
        // translations when the resources bring none.
        if (paths.isEmpty()) {
            const QString system = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
            for (const char* catalog : kQtCatalogs) {
                const QString path = system + QLatin1Char('/') + QLatin1String(catalog) + language + QLatin1String(".qm");
                // Not every catalog exists for every language; testing first keeps the absent ones
                // out of the failure trace.
                if (QFileInfo(path).isFile())
                    paths << path;
            }
        }
        for (const QString& path : paths) {
            QTranslator* translator = new QTranslator(this);
            if (translator->load(path)) {
                installTranslator(translator);
            } else {
                qCDebug(lcTrace, "failed to load qt-translator <%s>", qPrintable(path));
                // Released now, as the application is its parent and would otherwise keep it until
                // the end.
                delete translator;
            }
        }
    }

    QTranslator* own = new QTranslator(this);
    // Has no suffix, as load() adds ".qm" by itself.
    const QString path = folder + QLatin1String("/ostrel_") + language;
    if (own->load(path)) {
        installTranslator(own);
    } else {
        qCDebug(lcTrace, "failed to load ostrel-translator <%s>", qPrintable(path));
        // If the English catalog is missing too, nothing is installed and the source texts show.
        if (own->load(folder + QLatin1String("/ostrel_") + QLatin1String(kFallbackLanguage)))
            installTranslator(own);
    }
}

QMenuBar* ox_Application::createMenuBar()
{
    QMenuBar* bar = new QMenuBar(nullptr);

    QMenu* app = bar->addMenu(QStringLiteral("App"));
    QAction* preferences = new QAction(tr("Preferences...", "Menu entry"), app);
    // On macOS the roles move these entries into the application menu; elsewhere they stay where
    // they are added.
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &ox_Application::catchActionPreferences);
    app->addAction(preferences);
    QAction* quit = new QAction(tr("Quit", "Menu entry"), app);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &ox_Application::catchActionQuit);
    app->addAction(quit);

    QMenu* help = bar->addMenu(tr("Help", "Menu entry"));
    QAction* update = new QAction(tr("Search for Updates...", "Menu entry"), help);
    connect(update, &QAction::triggered, this, &ox_Application::catchActionUpdate);
    help->addAction(update);
    QAction* support = new QAction(tr("Support...", "Menu entry"), help);
    connect(support, &QAction::triggered, this, &ox_Application::catchActionSupport);
    help->addAction(support);
    QAction* intro = new QAction(tr("Show Intro", "Menu entry"), help);
    intro->setCheckable(true);
    intro->setChecked(ox_Settings::instance()->showIntro());
    // Connected to triggered, which comes from the user's choice and not from setChecked(), so
    // restoring the stored state does not write it back.
    connect(intro, &QAction::triggered, this, &ox_Application::catchActionSwitchIntro);
    help->addAction(intro);
    QAction* about = new QAction(tr("About Korvelmark OstrelRAW", "Menu entry"), help);
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &ox_Application::catchActionAbout);
    help->addAction(about);
    return bar;
}

void ox_Application::catchActionAbout() { fc_aboutPanel(kProfilerVersion); }

void ox_Application::catchActionHelp() { fc_helpPanel(); }

void ox_Application::catchActionPreferences()
{
    // The dialog lives on the stack, so exec() has to return before it is destroyed.
    ox_PreferencesDialog dialog(nullptr);
    dialog.exec();
}

void ox_Application::catchActionQuit() { QCoreApplication::quit(); }

void ox_Application::catchActionSupport() { fc_supportPanel(kProfilerVersion); }

void ox_Application::catchActionUpdate() { fc_updatePanel(); }

void ox_Application::catchActionSwitchIntro()
{
    // sender() is null when the slot is called directly and not through a signal; nothing changes
    // then.
    QAction* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    // A checkable action switches before it emits triggered, so this is already the new state.
    const bool show = action->isChecked();
    ox_Settings::instance()->setShowIntro(show);
    emit setShowIntroMessage(show);
}

QString ox_Application::homeDirPath() { return firstLocation(QStandardPaths::HomeLocation); }
QString ox_Application::desktopDirPath() { return firstLocation(QStandardPaths::DesktopLocation); }
QString ox_Application::tempDirPath() { return firstLocation(QStandardPaths::TempLocation); }

QString ox_Application::sharedDirPath()
{
    // The data root follows XDG_DATA_HOME and HOME (platform layer).
    // Empty without a home folder; the folders below then start at "/".
    const std::string data = platform::dataHomeFolder();
    if (data.empty())
        return QString();
    // Decodes the bytes as a file name in the system's encoding and drops doubled or closing
    // slashes, so the parts below can be added with one slash each.
    return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(data)));
}

QString ox_Application::companySharedDirPath()
{
    return sharedDirPath() + QLatin1Char('/') + QLatin1String(kCompanyName) + QLatin1String(" Jobs");
}

// With "/home/u/.local/share" as data folder this is "/home/u/.local/share/Korvelmark Jobs/Jobs
// OstrelRAW"; jobs and templates lie below it.
QString ox_Application::productSharedDirPath()
{
    return companySharedDirPath() + QLatin1String("/Jobs ") + QLatin1String(kProductName);
}

QString ox_Application::jobsDirPath() { return productSharedDirPath() + QLatin1String("/Jobs"); }
QString ox_Application::templatesDirPath() { return productSharedDirPath() + QLatin1String("/Templates"); }
QString ox_Application::filmCurvesDirPath() { return templatesDirPath() + QLatin1String("/Film Curves"); }
QString ox_Application::illuminantsDirPath() { return templatesDirPath() + QLatin1String("/Illuminants"); }
QString ox_Application::setsDirPath() { return templatesDirPath() + QLatin1String("/Sets"); }

QString ox_Application::translationsDirPath() { return resourcesDirPath(); }
QString ox_Application::pdfManualsDirPath() { return resourcesDirPath() + QLatin1String(kPdfManualsSub); }

QString ox_Application::argumentChartImage() { return optionValue(kOptionChartImage); }
QString ox_Application::argumentJobName() { return optionValue(kOptionJobName); }
// A plain switch: only its presence counts, and no value is read.
bool ox_Application::argumentUseLastJob() { return findArgumentIndex(QLatin1String(kOptionUseLastJob)) >= 0; }

int ox_Application::findArgumentIndex(const QString& option)
{
    // Compares whole arguments with case, and gives the first match or -1. It needs the
    // application object, from which Qt takes the arguments.
    return QCoreApplication::arguments().indexOf(option);
}

QString applicationDirPath4QML()
{
    // Names the templates folder, not the executable's. The closing slash lets a file name be
    // appended directly.
    return QStringLiteral("file:///") + ox_Application::templatesDirPath() + QLatin1Char('/');
}
