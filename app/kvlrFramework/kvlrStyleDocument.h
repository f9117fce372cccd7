#ifndef KVLRSTYLEDOCUMENT_H
#define KVLRSTYLEDOCUMENT_H

#include <QString>

class QDomDocument;

// The lookups of the style document "style.xml" and of XML files of the same
// shape: a root element whose direct children are settings, the tag naming the
// setting and the text giving its value. Shared by kvlrFramework and
// XMLController.
class kvlrStyleDocument
{
public:
    // Loads "style.xml" of the resources folder, else of the executable's
    // folder; a missing or malformed file leaves doc empty (with a debug message).
    static void load(QDomDocument* doc);
    // The first non-empty text of a direct child of the root named tag
    // (case-sensitive); "" when there is none.
    static QString childText(const QDomDocument& doc, const QString& tag);
    // The setting tag of doc, else of product + "_" + language + ".xml", else
    // of product + "_en.xml" (both in the resources folder).
    static QString find(const QDomDocument& doc, const QString& tag, const QString& product, const QString& language);
    // The setting tag of another file: a name with a folder part is a path
    // (relative to the current folder), a bare name lies in the resources
    // folder. "" when the file is missing, unreadable or malformed.
    static QString findInFile(const QString& tag, const QString& fileName);

    // A user-interface language is two ASCII letters; anything else gives "en".
    static QString languageOrEnglish(const QString& code);
    // The system locale's language (first two characters), checked as above.
    static QString systemLanguage();
};

#endif // KVLRSTYLEDOCUMENT_H
