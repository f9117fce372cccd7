/*
 * Starts the application framework around one style document and serves its settings, the stored
 * preferences and the panels. The constructor loads the document, names the application after it,
 * picks the language and installs the translators, in that order because each step uses what the
 * earlier ones set. The panels take their texts from the style document through
 * kvlrFindStyleElement(), and preferences go through two QSettings objects made on first use. The
 * extern "C" functions at the end turn UTF-8 text into QString, call the singleton and keep a
 * returned text in a static buffer of their own.
 */
#include "kvlrFramework.h"

#include <QApplication>
#include <QBitmap>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include "AboutDialog.h"
#include "PlatformReadFile.h"
#include "SupportDialog.h"
#include "UpdateDialog.h"
#include "kvlrFolders.h"
#include "kvlrStyleDocument.h"
#include "libkvlrFramework.h"
#include "TraceLog.h"

namespace {

const char kDefaultVendor[] = "Korvelmark";
const char kFrameworkScope[] = "kvlrFramework";
const char kFallbackLanguage[] = "en";
const char kSplashImage[] = "splash.png";
const char kAboutImage[] = "about.png";
const char kNoProfilerVersion[] = "N/A";
// The drawn splash when the resources folder has no picture.
const int kSplashWidth = 520;
const int kSplashHeight = 300;

// The splash picture of the resources folder, else one drawn with the names.
QPixmap splashPixmap(const QString& vendor, const QString& product, const QString& version)
{
    // A picture that is missing or cannot be decoded leaves the pixmap null, and that selects the
    // drawn version below.
    QPixmap pixmap(kvlrFolders::imagePath(QLatin1String(kSplashImage)));
    if (!pixmap.isNull())
        return pixmap;

    // A new pixmap has undefined content, so the gradient has to cover its whole rectangle before
    // any text is drawn.
    pixmap = QPixmap(kSplashWidth, kSplashHeight);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, kSplashHeight);
    gradient.setColorAt(0.0, QColor(0x3a, 0x3f, 0x47));
    gradient.setColorAt(1.0, QColor(0x1d, 0x20, 0x25));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0xd0, 0xd4, 0xda));
    // This is a copy of the painter's font: a change of size or weight takes effect only with the
    // setFont() that follows it.
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QRect(40, 60, kSplashWidth - 80, 30), Qt::AlignLeft, vendor);
    font.setPixelSize(54);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text column starts at 40 and is 520 - 80 = 440 pixels wide, which leaves a margin of 40
    // on both sides.
    painter.drawText(QRect(40, 95, kSplashWidth - 80, 70), Qt::AlignLeft, product);
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0xa0, 0xa6, 0xb0));
    // Without a version the line is left out, so no "Version" appears with nothing after it.
    if (!version.isEmpty())
        painter.drawText(QRect(40, kSplashHeight - 60, kSplashWidth - 80, 24), Qt::AlignLeft,
                         kvlrFramework::tr("Version %1").arg(version));
    return pixmap;
}

// Loads path, else fallback, into translator; installs it when one loads.
void loadTranslator(QTranslator* translator, const QString& path, const QString& fallback)
{
    // The fallback is tried when path is missing and also when its file is refused. The isFile()
    // tests matter because QTranslator::load() tries shortened names when the exact file does not
    // exist, and could pick up another file.
    const bool loaded = (QFileInfo(path).isFile() && translator->load(path))
                        || (QFileInfo(fallback).isFile() && translator->load(fallback));
    // With neither file the translator stays uninstalled, and texts are looked up in the others.
    if (loaded)
        QCoreApplication::installTranslator(translator);
}

// The program without an application object of its own (a plug-in host).
void ensureApplication()
{
    // Qt allows one application object, so one made by the host program is used as it stands.
    if (QCoreApplication::instance())
        return;
    // QApplication keeps a reference to argc, which therefore has to live as long as the
    // application object.
    static int argc = 0;
    // This attribute counts only when it is set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_PluginApplication);
    new QApplication(argc, nullptr);
}

} // namespace

// Assigned by instance() and cleared by resetForTesting(); a framework constructed directly does
// not register itself here.
kvlrFramework* kvlrFramework::refToSelf = nullptr;

namespace {

QString& applicationLanguage()
{
    // A function-local static is built on first use, so the language can be set before the
    // framework exists, even during static initialisation.
    static QString language;
    return language;
}

} // namespace

// Only stores the text. chooseLanguage() reads it during construction, so a call made later does
// not change the language of a framework that already exists.
void kvlrFramework::setApplicationLanguage(const QString& language) { applicationLanguage() = language; }

kvlrFramework::kvlrFramework()
{
    // The style lookups below use the language to name their fallback files, so it needs a value
    // before chooseLanguage() settles it.
    language = kvlrStyleDocument::systemLanguage();
    // Translators can be installed only when there is an application object.
    ensureApplication();
    m_contentsPath = kvlrFolders::contentsPath();
    m_preferencesPath = kvlrFolders::preferencesPath();
    kvlrStyleDocument::load(&m_styleDocument);

    // Read before the other settings because later lookups build file names from it: product "P"
    // and language "de" give "P_de.xml".
    m_product = kvlrFindStyleElement(QStringLiteral("product"));
    qCDebug(lcTrace, "%s uses Qt version %s", qPrintable(m_product), qVersion());
    m_vendor = kvlrFindStyleElement(QStringLiteral("vendor"));
    // The settings organisation begins with the vendor; without the default it would start with a
    // bare dot.
    if (m_vendor.isEmpty())
        m_vendor = QLatin1String(kDefaultVendor);

    QCoreApplication::setApplicationName(m_product);
    QCoreApplication::setOrganizationName(m_vendor);
    // prefsOrganisation() reads m_vendor, so the vendor must be final by now.
    QCoreApplication::setOrganizationDomain(prefsOrganisation());
    // A settings file that is a FIFO or device would stop QSettings for good.
    platform::setAsideUnreadableSettings(m_vendor, m_product);
    // This and the next call name the two stores that prefs() opens. chooseLanguage() opens the
    // product store right afterwards, so the check has to come first.
    platform::setAsideUnreadableSettings(prefsOrganisation(), m_product);
    platform::setAsideUnreadableSettings(prefsOrganisation(), QString::fromLatin1(kFrameworkScope));

    // The language goes first because the translator file names contain it.
    chooseLanguage();
    installTranslators();
}

kvlrFramework* kvlrFramework::instance()
{
    // The pointer is set only after the constructor has returned, so code run by the constructor
    // must not call instance(): it would start a second construction.
    if (!refToSelf)
        refToSelf = new kvlrFramework;
    return refToSelf;
}

// Answers without creating the framework, which instance() would do.
bool kvlrFramework::hasInstance() { return refToSelf != nullptr; }

// Only the pointer is dropped. Translators of the old object stay installed, but those of a new
// one are installed later and so are searched first.
void kvlrFramework::resetForTesting() { refToSelf = nullptr; }

QString kvlrFramework::prefsOrganisation() const
{
    // Vendor "V" and domain "com" give "V.com". The text is put together at each call, so it
    // follows m_vendor.
    return m_vendor + QLatin1Char('.') + kvlrFindStyleElement(QStringLiteral("prefdomain"));
}

void kvlrFramework::chooseLanguage()
{
    // Stored keys count even when empty; the result is checked afterwards.
    QSettings prefs(QSettings::UserScope, prefsOrganisation(), m_product);
    QString chosen;
    // The first source that applies decides: the application's language, the stored "language",
    // the stored "languageCode", the style document, the system locale.
    if (!applicationLanguage().isEmpty()) {
        chosen = applicationLanguage();
        // Written only when it differs; a key that is not stored reads as an empty text and so is
        // written too.
        if (prefs.value(QStringLiteral("language")).toString() != chosen)
            prefs.setValue(QStringLiteral("language"), chosen);
    } else if (prefs.contains(QStringLiteral("language"))) {
        // An empty stored text ends the search here as well, and the check below then turns it
        // into "en".
        chosen = prefs.value(QStringLiteral("language")).toString();
    } else if (prefs.contains(QStringLiteral("languageCode"))) {
        chosen = prefs.value(QStringLiteral("languageCode")).toString();
    } else {
        chosen = kvlrFindStyleElement(QStringLiteral("language"));
        if (chosen.isEmpty())
            chosen = kvlrStyleDocument::systemLanguage();
    }
    language = kvlrStyleDocument::languageOrEnglish(chosen);
    qCDebug(lcTrace, "Setting language to %s", qPrintable(language));
    // Affects QLocale objects default-constructed from now on, and with them number and date
    // formats that use the default locale.
    QLocale::setDefault(QLocale(language));
}

void kvlrFramework::installTranslators()
{
    const QString resources = kvlrFolders::resourcesPath();
    const QString en = QLatin1String(kFallbackLanguage);
    // All four are created whether or not their files exist; loadTranslator() decides which of
    // them are installed.
    m_customTranslator = new QTranslator;
    m_productTranslator = new QTranslator;
    m_qtTranslator = new QTranslator;
    m_frameworkTranslator = new QTranslator;
    // Installed last is searched first: custom, product, Qt, framework.
    const QString framework = resources + QLatin1String("/libkvlrFramework/kvlrFramework_");
    // For "de" this tries "kvlrFramework_de.qm" and then "kvlrFramework_en.qm". Each translator
    // falls back by itself, so languages can be mixed when some files are missing.
    loadTranslator(m_frameworkTranslator, framework + language + QLatin1String(".qm"),
                   framework + en + QLatin1String(".qm"));
    const QString qt = resources + QLatin1String("/qt_");
    loadTranslator(m_qtTranslator, qt + language + QLatin1String(".qm"), qt + en + QLatin1String(".qm"));
    const QString product = resources + QLatin1Char('/') + m_product + QLatin1Char('_');
    loadTranslator(m_productTranslator, product + language + QLatin1String(".qm"),
                   product + en + QLatin1String(".qm"));
    const QString custom = resources + QLatin1String("/custom_");
    // Comes last so that a text in the custom file replaces the same text of the other three.
    loadTranslator(m_customTranslator, custom + language + QLatin1String(".qm"), custom + en + QLatin1String(".qm"));
}

QString kvlrFramework::kvlrFindStyleElement(const QString& tag) const
{
    // The language of the moment goes into the lookup, so a setting found only in a per-language
    // file can change once chooseLanguage() has run.
    return kvlrStyleDocument::find(m_styleDocument, tag, m_product, language);
}

QString kvlrFramework::kvlrFindCustomElement(const QString& tag, const QString& fileName) const
{
    return kvlrStyleDocument::findInFile(tag, fileName);
}

QSettings* kvlrFramework::prefs(bool frameworkScope)
{
    // A reference to the member pointer, so that the assignment below fills the member itself.
    QSettings*& store = frameworkScope ? m_frameworkPrefs : m_productPrefs;
    if (!store) {
        const QString application = frameworkScope ? QString::fromLatin1(kFrameworkScope) : m_product;
        // Made once per scope and kept as a child of the framework; organisation and application
        // name are fixed at that first use.
        store = new QSettings(QSettings::UserScope, prefsOrganisation(), application, this);
    }
    return store;
}

QString kvlrFramework::kvlrGetPrefsValue(const QString& key, bool frameworkScope)
{
    // A key that is missing and one stored with an empty text both give "", so callers cannot tell
    // them apart.
    return prefs(frameworkScope)->value(key, QString()).toString();
}

void kvlrFramework::kvlrSetPrefsValue(const QString& key, const QString& value, bool frameworkScope)
{
    // kvlrGetPrefsValue() uses the same object and sees the value at once, while QSettings writes
    // it to storage later.
    prefs(frameworkScope)->setValue(key, value);
}

void kvlrFramework::kvlrSplashPanel()
{
    // Shown by its constructor, deleted when closed.
    new SplashScreen(splashPixmap(m_vendor, m_product, kvlrFindStyleElement(QStringLiteral("version"))));
    // The splash is already up, as its constructor shows it before returning; false asks for the
    // silent check.
    kvlrUpdatePanel(nullptr, false);
}

void kvlrFramework::kvlrAboutPanel(QWidget* parent, const QString& version)
{
    AboutDialog dialog(parent, kvlrFolders::imagePath(QLatin1String(kAboutImage)));
    // The text can still be empty when "libversion" is not set either. The support panel puts
    // "N/A" there, this one passes the empty text on.
    profilerVersion = version.isEmpty() ? kvlrFindStyleElement(QStringLiteral("libversion")) : version;
    dialog.setParameters(m_vendor, m_product, kvlrFindStyleElement(QStringLiteral("version")),
                         kvlrFindStyleElement(QStringLiteral("build")), profilerVersion,
                         kvlrFindStyleElement(QStringLiteral("copyright")));
    dialog.exec();
}

void kvlrFramework::kvlrHelpPanel()
{
    // The manual named in the framework's language, else the style
    // document's, both in the resources folder.
    const QString resources = kvlrFolders::resourcesPath();
    // Without a translation the word stays "manual", so vendor "V" and product "P" give "manual V
    // P.pdf".
    QString path = resources + QLatin1Char('/') + QCoreApplication::translate("QObject", "manual") +
                   QLatin1Char(' ') + m_vendor + QLatin1Char(' ') + m_product + QLatin1String(".pdf");
    if (!QFileInfo(path).isFile()) {
        const QString manual = kvlrFindStyleElement(QStringLiteral("manual"));
        if (manual.isEmpty())
            return;
        path = resources + QLatin1Char('/') + manual;
        if (!QFileInfo(path).isFile())
            return;
    }
    // Reached only with an existing file. The path is made absolute because a relative one would
    // give a URL without a full location.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void kvlrFramework::kvlrSupportPanel(QWidget* parent, const QString& version)
{
    SupportDialog dialog(parent);
    profilerVersion = version;
    if (profilerVersion.isEmpty())
        profilerVersion = kvlrFindStyleElement(QStringLiteral("libversion"));
    if (profilerVersion.isEmpty())
        profilerVersion = QLatin1String(kNoProfilerVersion);
    // The dialog gets the framework itself, so profilerVersion must have its final text before
    // this call.
    dialog.setValues(this);
    dialog.exec();
}

void kvlrFramework::kvlrUpdatePanel(QWidget* parent, bool manual)
{
    // Made on the heap because the silent check goes on after this function has returned.
    UpdateDialog* dialog = new UpdateDialog(parent, refToSelf);
    // The version of the installed package has priority over the program version.
    QString installed = kvlrFindStyleElement(QStringLiteral("pkgversion"));
    if (installed.isEmpty())
        installed = kvlrFindStyleElement(QStringLiteral("version"));
    // The dialog goes when it is closed or hidden with no request left running.
    dialog->setDeleteWhenDone(true);
    // Has to stay the last use of dialog: a manual check returns only when the dialog is closed,
    // and it may be deleted by then.
    dialog->setParameters(m_vendor, kvlrFindStyleElement(QStringLiteral("product")), installed,
                          kvlrFindStyleElement(QStringLiteral("vendorid")),
                          kvlrFindStyleElement(QStringLiteral("productid")), manual);
}

SplashScreen::SplashScreen(const QPixmap& pixmap, int milliseconds)
    : QSplashScreen(pixmap, Qt::WindowStaysOnTopHint), timer(new QTimer(this))
{
    // Without this, close() would only hide the window. It also means that a splash has to be
    // created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // The mask cuts the window to the shape of the picture; an opaque picture keeps the full
    // rectangle.
    if (pixmap.hasAlphaChannel())
        setMask(pixmap.mask());
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &SplashScreen::finishSplash);
    // show() runs events until the window is up: a time started before it
    // could close and delete the splash inside show().
    show();
    // Even a time of 0 ends only in a later pass of the event loop, after the constructor has
    // returned.
    timer->start(milliseconds);
}

// close() also schedules the deletion, so the splash must not be used once the event loop runs
// again.
void SplashScreen::finishSplash() { close(); }

namespace {

QString textOf(const char* utf8) { return QString::fromUtf8(utf8 ? utf8 : ""); }

// Texts handed out stay valid until the same function is called again.
const char* keep(QByteArray& store, const QString& text)
{
    // toUtf8() returns a temporary, so its bytes are kept in the caller's static buffer. Storing a
    // new text invalidates the pointer handed out before.
    store = text.toUtf8();
    return store.constData();
}

} // namespace

extern "C" {

bool kvlr_init()
{
    // A second framework would rename the application and install its
    // translators again: the existing one is kept.
    kvlrFramework::instance();
    return true;
}

const char* kvlr_getAppContentPath()
{
    // Each function has its own buffer, so fetching the preferences path leaves this text
    // untouched.
    static QByteArray text;
    return keep(text, QDir::toNativeSeparators(kvlrFramework::instance()->contentsPath()));
}

const char* kvlr_getPrefsPath()
{
    static QByteArray text;
    return keep(text, QDir::toNativeSeparators(kvlrFramework::instance()->preferencesPath()));
}

const char* kvlr_findStyleElement(const char* tag)
{
    static QByteArray text;
    return keep(text, kvlrFramework::instance()->kvlrFindStyleElement(textOf(tag)));
}

const char* kvlr_findCustomElement(const char* fileName, const char* tag)
{
    static QByteArray text;
    // The entry function takes the file first and the method takes the tag first, so the arguments
    // change places here.
    return keep(text, kvlrFramework::instance()->kvlrFindCustomElement(textOf(tag), textOf(fileName)));
}

const char* kvlr_getPrefsValue(const char* key, bool frameworkScope)
{
    static QByteArray text;
    return keep(text, kvlrFramework::instance()->kvlrGetPrefsValue(textOf(key), frameworkScope));
}

void kvlr_setPrefsValue(const char* key, const char* value, bool frameworkScope)
{
    // A null value is stored as an empty text; the key is not removed.
    kvlrFramework::instance()->kvlrSetPrefsValue(textOf(key), textOf(value), frameworkScope);
}

void kvlr_splashPanel() { kvlrFramework::instance()->kvlrSplashPanel(); }

void kvlr_aboutPanel(const char* version) { kvlrFramework::instance()->kvlrAboutPanel(nullptr, textOf(version)); }

void kvlr_showHelp() { kvlrFramework::instance()->kvlrHelpPanel(); }

void kvlr_showSupport(const char* version)
{
    kvlrFramework::instance()->kvlrSupportPanel(nullptr, textOf(version));
}

void kvlr_searchUpdate() { kvlrFramework::instance()->kvlrUpdatePanel(nullptr, true); }
}
