/*
 * Reads the style document once at construction, settles on a language and then answers lookups
 * with that product and language. The constructor's order matters, because findStyleElement() uses
 * the members that are being filled in.
 */
#include "XMLController.h"

#include <QSettings>

#include "kvlrFolders.h"
#include "kvlrStyleDocument.h"

XMLController::XMLController()
{
    m_language = kvlrStyleDocument::systemLanguage();
    m_contentsPath = kvlrFolders::contentsPath();
    m_preferencesPath = kvlrFolders::preferencesPath();
    kvlrStyleDocument::load(&m_styleDocument);
    // This lookup runs with m_product still empty and with the system's language; the ones below
    // already use the product found here.
    m_product = findStyleElement(QStringLiteral("product"));

    // The vendor as found, without the framework's default name.
    const QString organisation =
        findStyleElement(QStringLiteral("vendor")) + QLatin1Char('.') + findStyleElement(QStringLiteral("prefdomain"));
    const QSettings prefs(QSettings::UserScope, organisation, m_product);
    // "languageCode" counts only when "language" is absent, even if "language" holds an empty
    // text.
    if (prefs.contains(QStringLiteral("language")))
        m_language = kvlrStyleDocument::languageOrEnglish(prefs.value(QStringLiteral("language")).toString());
    else if (prefs.contains(QStringLiteral("languageCode")))
        m_language = kvlrStyleDocument::languageOrEnglish(prefs.value(QStringLiteral("languageCode")).toString());
}

XMLController::~XMLController() = default;

QString XMLController::findStyleElement(const QString& tag) const
{
    return kvlrStyleDocument::find(m_styleDocument, tag, m_product, m_language);
}

QString XMLController::findCustomElement(const QString& tag, const QString& fileName) const
{
    return kvlrStyleDocument::findInFile(tag, fileName);
}
