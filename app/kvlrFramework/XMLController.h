#ifndef XMLCONTROLLER_H
#define XMLCONTROLLER_H

#include <QDomDocument>
#include <QObject>
#include <QString>

// A reader of the style document of its own, with the framework's lookups.
// Its language comes from the product preferences ("language", else
// "languageCode"), else from the system; it sets and installs nothing.
class XMLController : public QObject
{
    Q_OBJECT

public:
    XMLController();
    ~XMLController() override;

    // The setting's text, with the per-language fallback files; "" when none gives it.
    QString findStyleElement(const QString& tag) const;
    // The setting's text in another file of the same shape.
    QString findCustomElement(const QString& tag, const QString& fileName) const;

    QString language() const { return m_language; }

private:
    QString m_contentsPath;
    QString m_preferencesPath;
    QString m_product;
    QDomDocument m_styleDocument;
    QString m_language;
};

#endif // XMLCONTROLLER_H
