#ifndef KVLRFRAMEWORK_H
#define KVLRFRAMEWORK_H

#include <QDomDocument>
#include <QObject>
#include <QSplashScreen>
#include <QString>

class QSettings;
class QTimer;
class QTranslator;
class QWidget;

// The one framework object of the process: the style document's names, the
// user-interface language with four translators, the framework preferences
// (a product and a "kvlrFramework" scope) and the panels (splash, about,
// help, support, update). Created once, on first use by the entry functions,
// and never destroyed. GUI thread only.
class kvlrFramework : public QObject
{
    Q_OBJECT

public:
    // Reads the style document, renames the application after it, chooses
    // the language and installs the translators.
    kvlrFramework();

    // The singleton, created when there is none.
    static kvlrFramework* instance();
    static bool hasInstance();
    // Tests: the next instance() makes a new singleton (the old one stays alive).
    static void resetForTesting();
    // The language the application object settled on. Given before the
    // framework starts, it wins over the stored preference, which is set to it
    // so that every part of the program speaks one language.
    static void setApplicationLanguage(const QString& language);

    // The style document's setting, with the per-language fallback files.
    QString kvlrFindStyleElement(const QString& tag) const;
    // A setting of another file of the same shape.
    QString kvlrFindCustomElement(const QString& tag, const QString& fileName) const;
    // A preference as text ("" when not stored) in the framework scope
    // ("kvlrFramework") or the product scope.
    QString kvlrGetPrefsValue(const QString& key, bool frameworkScope);
    void kvlrSetPrefsValue(const QString& key, const QString& value, bool frameworkScope);

    // The splash and the silent update check; returns at once.
    void kvlrSplashPanel();
    // Modal about and support boxes with the profile engine's version text.
    void kvlrAboutPanel(QWidget* parent, const QString& version);
    void kvlrHelpPanel();
    void kvlrSupportPanel(QWidget* parent, const QString& version);
    // Manual: the update dialog at once, returning when it is closed. Silent:
    // checks only when "checkUpdate" is on, shows only a newer version.
    void kvlrUpdatePanel(QWidget* parent, bool manual);

    QString vendorName() const { return m_vendor; }
    QString productName() const { return m_product; }
    QString contentsPath() const { return m_contentsPath; }
    QString preferencesPath() const { return m_preferencesPath; }

    // The version text last given to the about or support panel.
    QString profilerVersion;
    // Two-letter language of the framework's texts.
    QString language;

private:
    QSettings* prefs(bool frameworkScope);
    QString prefsOrganisation() const;
    void chooseLanguage();
    void installTranslators();

    QString m_vendor;
    QString m_product;
    QString m_contentsPath;
    QString m_preferencesPath;
    QDomDocument m_styleDocument;
    QSettings* m_productPrefs = nullptr;
    QSettings* m_frameworkPrefs = nullptr;
    QTranslator* m_customTranslator = nullptr;
    QTranslator* m_productTranslator = nullptr;
    QTranslator* m_qtTranslator = nullptr;
    QTranslator* m_frameworkTranslator = nullptr;

    static kvlrFramework* refToSelf;
};

// The start-up splash: on top of everything, closed by its own single-shot
// timer (4000 ms unless given) and deleted when closed.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    static constexpr int kShowMilliseconds = 4000;

    explicit SplashScreen(const QPixmap& pixmap, int milliseconds = kShowMilliseconds);

public slots:
    void finishSplash();

private:
    QTimer* timer;
};

#endif // KVLRFRAMEWORK_H
