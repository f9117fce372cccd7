#include "kvlrStyleDocument.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "kvlrFolders.h"
#include "TraceLog.h"

namespace {

const char kStyleFile[] = "/style.xml";
const char kFallbackLanguage[] = "en";
// Style and settings files are small; a larger one is not read.
const qint64 kMaxFileBytes = 1024 * 1024;

// Parses an open file into doc; false (doc empty) when it is too large or malformed.
bool parseFile(QFile& file, QDomDocument* doc)
{
    const QByteArray bytes = file.isOpen() ? file.read(kMaxFileBytes + 1) : QByteArray();
    if (bytes.size() > kMaxFileBytes || !doc->setContent(bytes)) {
        *doc = QDomDocument(QStringLiteral("applicationstyle"));
        return false;
    }
    return true;
}

} // namespace

void kvlrStyleDocument::load(QDomDocument* doc)
{
    *doc = QDomDocument(QStringLiteral("applicationstyle"));
    QFile file(kvlrFolders::resourcesPath() + QLatin1String(kStyleFile));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(kvlrFolders::executableDirPath() + QLatin1String(kStyleFile));
        if (!file.open(QIODevice::ReadOnly))
            qCDebug(lcTrace, "failed to open %s", qPrintable(file.fileName()));
    }
    if (!parseFile(file, doc))
        qCDebug(lcTrace, "failed to parse %s", qPrintable(file.fileName()));
    file.close();
}

QString kvlrStyleDocument::childText(const QDomDocument& doc, const QString& tag)
{
    const QDomElement root = doc.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != tag)
            continue;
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
    text = findInFile(tag, product + QLatin1Char('_') + language + QLatin1String(".xml"));
    if (!text.isEmpty())
        return text;
    return findInFile(tag, product + QLatin1Char('_') + QLatin1String(kFallbackLanguage) + QLatin1String(".xml"));
}

QString kvlrStyleDocument::findInFile(const QString& tag, const QString& fileName)
{
    const QString path = QDir::fromNativeSeparators(fileName).contains(QLatin1Char('/'))
                             ? fileName
                             : kvlrFolders::resourcesPath() + QLatin1Char('/') + fileName;
    if (!QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcTrace, "failed to open %s", qPrintable(path));
        return QString();
    }
    QDomDocument doc;
    if (!parseFile(file, &doc)) {
        qCDebug(lcTrace, "failed to parse %s", qPrintable(path));
        return QString();
    }
    return childText(doc, tag);
}

QString kvlrStyleDocument::languageOrEnglish(const QString& code)
{
    bool letters = code.size() == 2;
    for (const QChar c : code) {
        const ushort u = c.unicode();
        letters = letters && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'));
    }
    return letters ? code : QString::fromLatin1(kFallbackLanguage);
}

QString kvlrStyleDocument::systemLanguage() { return languageOrEnglish(QLocale::system().name().left(2)); }
