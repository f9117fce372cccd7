/*
 * Skims the tokens for the first LINEARIZATION: symbol and hands over to the inherited block
 * parser.
 */
#include "LinearizationParser.h"

#include <cstring>

#include <QDebug>
#include "TraceLog.h"

LinearizationParser::LinearizationParser(ISO12642_Scanner& s)
    : KorvelmarkFile_Parser(s)
{
}

int LinearizationParser::parse()
{
    token = scanner.scan();
    while (token != ISO12642_Scanner::END_OF_TEXT) {
        const ISO12642_Scanner::Token_t current = token;
        // Tested before the next scan replaces the token text; parse_LINEARIZATION expects token
        // to be past the keyword.
        const bool isBlock = current == ISO12642_Scanner::SYMBOL
            && std::strcmp(scanner.dataAsCharPtr(), "LINEARIZATION:") == 0;
        token = scanner.scan();
        if (isBlock)
            return parse_LINEARIZATION();
    }
    qCDebug(lcTrace, "LinearizationParser::parser: NO linearization-block found");
    return -1;
}
