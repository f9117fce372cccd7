#ifndef OX_XMLTEXT_H
#define OX_XMLTEXT_H

#include <QString>

class QDomElement;

// Text for XML character data: "&", "<" and ">" escaped, characters that
// XML 1.0 cannot hold (control characters other than tab, line feed and
// carriage return, lone surrogates, U+FFFE, U+FFFF) left out.
QString ox_escapeXml(const QString& text);

// The text of the one element named tag anywhere below element (all
// character data inside it). With attribute given, *attribute is replaced by
// the value of the attribute it names (empty when absent). When there is no
// such element, several, or it is not an element: empty text, *attribute
// unchanged and a debug line.
QString checkAndReadTagToText(const QDomElement& element, const QString& tag, QString* attribute = nullptr);

#endif // OX_XMLTEXT_H
