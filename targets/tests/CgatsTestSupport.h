#ifndef CGATSTESTSUPPORT_H
#define CGATSTESTSUPPORT_H

#include <memory>
#include <ostream>

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "ISO12642_QFile_Scanner.h"

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

// Buffer, scanner and parser of one text, destroyed parser first.
template <class Parser>
struct ParsedText
{
    explicit ParsedText(const QByteArray& text)
    {
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        scanner.reset(new ISO12642_QFile_Scanner(&buffer));
        parser.reset(new Parser(*scanner));
        result = parser->parse();
    }

    QBuffer buffer;
    std::unique_ptr<ISO12642_QFile_Scanner> scanner;
    std::unique_ptr<Parser> parser;
    int result = 0;
};

// A small valid text; the header and body can be replaced piece by piece.
inline QByteArray cgatsText(const QByteArray& header, const QByteArray& body)
{
    return "IS12642\n" + header + body;
}

inline QByteArray fullHeader()
{
    return "ORIGINATOR \"me\"\nDESCRIPTOR \"chart\"\nCREATED \"today\"\n";
}

#endif // CGATSTESTSUPPORT_H
