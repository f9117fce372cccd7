/*
 * Prepares text for XML output and reads single tags back from a parsed DOM. Neither function
 * keeps state.
 */
#include "ox_XmlText.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNodeList>
#include "TraceLog.h"

namespace {

// Whether XML 1.0 can hold the code unit at i of text (surrogates in pairs).
bool isXmlChar(const QString& text, int i)
{
    const ushort u = text.at(i).unicode();
    if (u < 0x20)
        return u == 0x09 || u == 0x0A || u == 0x0D;
    if (u == 0xFFFE || u == 0xFFFF)
        return false;
    // Each half of a pair checks its neighbour, so both halves are kept or both dropped: in high,
    // high, low the first unit goes and the other two stay.
    if (QChar::isHighSurrogate(u))
        return i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode());
    if (QChar::isLowSurrogate(u))
        return i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
    return true;
}

} // namespace

QString ox_escapeXml(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (isXmlChar(text, i))
            out += c;
    }
    return out;
}

QString checkAndReadTagToText(const QDomElement& element, const QString& tag, QString* attribute)
{
    // The search covers all descendants, so a tag of the same name nested deeper also counts as a
    // duplicate.
    const QDomNodeList list = element.elementsByTagName(tag);
    const char* problem = nullptr;
    if (list.isEmpty())
        problem = "not defined";
    else if (list.size() > 1)
        problem = "defined multiple times";
    else if (!list.at(0).isElement())
        problem = "not containing an element";
    if (problem) {
        // Many tags are optional: a missing one is no error.
        qCDebug(lcTrace) << "ox_Job::checkAndReadTagToText" << tag << "tag is" << problem << (list.isEmpty() ? "" : "ERROR");
        return QString();
    }
    const QDomElement found = list.at(0).toElement();
    // The argument is the attribute's name on entry and its value on return, so a caller in a loop
    // must set the name again before each call.
    if (attribute)
        *attribute = found.attribute(*attribute);
    return found.text();
}
