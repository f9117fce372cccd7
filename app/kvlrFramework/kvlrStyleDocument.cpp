/*
 * Reads settings from small XML files and checks language codes. Files go through parseFile(),
 * which leaves an empty document on failure, so a lookup in it finds nothing and needs no error
 * case. find() asks the loaded document first and then up to two per-language files through
 * findInFile(), which parses its file anew at each call.
 */
#include "kvlrStyleDocument.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>
#include <QLocale>

#include "PlatformReadFile.h"
#include "kvlrFolders.h"
#include "TraceLog.h"

namespace {

const char kStyleFile[] = "/style.xml";
const char kFallbackLanguage[] = "en";
// Style and settings files are small; a larger one is not read.
const qint64 kMaxFileBytes = 1024 * 1024;

// Parses a regular file of at most kMaxFileBytes holding safe XML into doc;
// the read gate's result, ReadFileMalformed when the DOM parser refuses it
// (doc empty on any failure).
int parseFile(const QString& path, QDomDocument* doc)
{
    QByteArray bytes;
    int result = platform::readXmlFile(path, kMaxFileBytes, &bytes);
    if (result == platform::ReadFileOk && !doc->setContent(bytes))
        result = platform::ReadFileMalformed;
    // Replaces whatever a failed step left in doc, so callers never search half a document.
    if (result != platform::ReadFileOk)
        *doc = QDomDocument(QStringLiteral("applicationstyle"));
    return result;
}

} // namespace

void kvlrStyleDocument::load(QDomDocument* doc)
{
    *doc = QDomDocument(QStringLiteral("applicationstyle"));
    QString path = kvlrFolders::resourcesPath() + QLatin1String(kStyleFile);
    int result = parseFile(path, doc);
    // Only a file that is missing or cannot be read sends the search to the executable's folder. A
    // malformed one in the resources folder ends it with an empty document.
    if (result == platform::ReadFileMissing || result == platform::ReadFileFailed) {
        path = kvlrFolders::executableDirPath() + QLatin1String(kStyleFile);
        result = parseFile(path, doc);
        if (result == platform::ReadFileMissing || result == platform::ReadFileFailed)
            qCDebug(lcTrace, "failed to open %s", qPrintable(path));
    }
    if (result != platform::ReadFileOk)
        qCDebug(lcTrace, "failed to parse %s", qPrintable(path));
}

QString kvlrStyleDocument::childText(const QDomDocument& doc, const QString& tag)
{
    const QDomElement root = doc.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != tag)
            continue;
        // text() also gathers the text of elements nested inside e.
        const QString text = e.text();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QString kvlrStyleDocument::find(const QDomDocument& doc, const QString& tag, const QString& product,
                                const QString& language)
{
    QString text = childText(doc, tag);
    if (!text.isEmpty())
        return text;
    // Product "P" and language "de" give "P_de.xml", and below "P_en.xml".
    text = findInFile(tag, product + QLatin1Char('_') + language + QLatin1String(".xml"));
    if (!text.isEmpty())
        return text;
    return findInFile(tag, product + QLatin1Char('_') + QLatin1String(kFallbackLanguage) + QLatin1String(".xml"));
}

QString kvlrStyleDocument::findInFile(const QString& tag, const QString& fileName)
{
    // "extra.xml" is taken from the resources folder, "./extra.xml" from the current one.
    const QString path = QDir::fromNativeSeparators(fileName).contains(QLatin1Char('/'))
                             ? fileName
                             : kvlrFolders::resourcesPath() + QLatin1Char('/') + fileName;
    if (!QFileInfo::exists(path))
        return QString();
    QDomDocument doc;
    const int result = parseFile(path, &doc);
    if (result == platform::ReadFileMissing || result == platform::ReadFileFailed) {
        qCDebug(lcTrace, "failed to open %s", qPrintable(path));
        return QString();
    }
    if (result != platform::ReadFileOk) {
        qCDebug(lcTrace, "failed to parse %s", qPrintable(path));
        return QString();
    }
    return childText(doc, tag);
}

QString kvlrStyleDocument::languageOrEnglish(const QString& code)
{
    bool letters = code.size() == 2;
    // Explicit ranges keep out accented letters, which QChar::isLetter() would accept. The case is
    // kept, so "DE" stays "DE".
    for (const QChar c : code) {
        const ushort u = c.unicode();
        letters = letters && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'));
    }
    return letters ? code : QString::fromLatin1(kFallbackLanguage);
}

// "de_AT" gives "de"; the locale name "C" has one character and so gives "en".
QString kvlrStyleDocument::systemLanguage() { return languageOrEnglish(QLocale::system().name().left(2)); }
