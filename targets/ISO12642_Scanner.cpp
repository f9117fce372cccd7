/*
 * Splits CGATS text into tokens with a state machine that takes one character per step. scan()
 * clears the token text, then reads the pushed-back character or a new one from the subclass,
 * which also stores the text. An ASCII character that ends a number or symbol is pushed back, so
 * the next scan() starts with it. Finished symbols are looked up in the keyword table, which
 * token2Symbol() also uses to print a token.
 */
#include "ISO12642_Scanner.h"

#include <cstdio>
#include <strings.h>

namespace {

struct KeywordEntry {
    const char* name;
    ISO12642_Scanner::Token_t token;
};

// In token order 5 to 12, closed by a null name.
const KeywordEntry kKeywords[] = {
    { "IS12642", ISO12642_Scanner::IS12642 },
    { "NUMBER_OF_FIELDS", ISO12642_Scanner::NUMBER_OF_FIELDS },
    { "BEGIN_DATA_FORMAT", ISO12642_Scanner::BEGIN_DATA_FORMAT },
    { "END_DATA_FORMAT", ISO12642_Scanner::END_DATA_FORMAT },
    { "NUMBER_OF_SETS", ISO12642_Scanner::NUMBER_OF_SETS },
    { "BEGIN_DATA", ISO12642_Scanner::BEGIN_DATA },
    { "END_DATA", ISO12642_Scanner::END_DATA },
    { "KEYWORD", ISO12642_Scanner::KEYWORD },
    { nullptr, ISO12642_Scanner::END_OF_TEXT }
};

// Labels of the tokens without a keyword name, indexed by token value.
const char* const kTokenLabels[] = {
    "<end-of-input>", "<Symbol>", "<String>", "<Integer>", "<Float>"
};

const int kEndMark = -1;
const int kCR = 13;
const int kLF = 10;

enum State { Start, InString, InComment, InInteger, InFloat, InSign, InSymbol };

bool isWhite(int c) { return c == '\t' || c == kLF || c == kCR || c == ' '; }
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
// These may stand inside a symbol, and they turn a started number into one: 12-3 is one symbol,
// not two integers.
bool isExtra(int c) { return c == '$' || c == '%' || c == '-' || c == ':' || c == '_'; }
bool isSymbolChar(int c) { return isLetter(c) || isDigit(c) || isExtra(c); }
// Characters are signed: bytes 0x80 and above are negative.
bool isHighByte(int c) { return c < 0; }

} // namespace

ISO12642_Scanner::ISO12642_Scanner()
    : pushedBack_(-1)
    , lineEndState_(0)
    , lineNumber_(1)
{
}

ISO12642_Scanner::~ISO12642_Scanner() = default;

int ISO12642_Scanner::getChar()
{
    if (pushedBack_ != -1) {
        const int c = pushedBack_;
        pushedBack_ = -1;
        return c;
    }
    return getNextChar();
}

int ISO12642_Scanner::ungetChar(char c)
{
    // The slot uses -1 for empty, which a signed 0xFF would equal. There is one slot: a second
    // push before a read replaces the first.
    if (static_cast<unsigned char>(c) >= 0x80)
        return -1;
    pushedBack_ = c;
    return 0;
}

void ISO12642_Scanner::countLine(int c)
{
    // CR, LF, CR LF and LF CR each count as one line end.
    switch (lineEndState_) {
    case 0:
        if (c == kCR) {
            ++lineNumber_;
            lineEndState_ = 1;
        } else if (c == kLF) {
            ++lineNumber_;
            lineEndState_ = 2;
        }
        break;
    // After a CR, an LF only closes the pair, so CR LF CR LF counts 2 lines. CR CR also counts 2,
    // since the state stays at 1.
    case 1:
        if (c == kCR)
            ++lineNumber_;
        else
            lineEndState_ = 0;
        break;
    default:
        if (c == kLF)
            ++lineNumber_;
        else
            lineEndState_ = 0;
        break;
    }
}

ISO12642_Scanner::Token_t ISO12642_Scanner::scan()
{
    eraseData();
    State state = Start;
    for (;;) {
        int c;
        // A character pushed back by scan() was counted when first read, so a newline that ended a
        // token is not counted twice.
        if (pushedBack_ != -1) {
            c = pushedBack_;
            pushedBack_ = -1;
        } else {
            c = getNextChar();
            // Text still open here is given up: an unclosed string yields END_OF_TEXT. A last
            // number or symbol is returned only if the source delivers a delimiter, such as a
            // newline, before the end.
            if (c == kEndMark)
                return END_OF_TEXT;
            countLine(c);
        }

        switch (state) {
        case Start:
            if (c == '"') {
                state = InString;
            } else if (c == '#') {
                state = InComment;
            } else if (isWhite(c)) {
            } else if (isDigit(c)) {
                addDataChar(char(c));
                state = InInteger;
            } else if (c == '-') {
                addDataChar(char(c));
                state = InSign;
            } else if (isLetter(c) || c == '$' || c == '%' || c == ':' || c == '_') {
                addDataChar(char(c));
                state = InSymbol;
            }
            break;
        case InString:
            if (c == '"')
                return STRING;
            addDataChar(char(c));
            break;
        case InComment:
            if (c == kCR || c == kLF) {
                eraseData();
                state = Start;
            }
            break;
        case InInteger:
            // A decimal comma is stored as a point, so 1,5 gives FLOAT with the text 1.5.
            if (c == '.' || c == ',') {
                addDataChar('.');
                state = InFloat;
            } else if (isDigit(c)) {
                addDataChar(char(c));
            } else if (isLetter(c) || isExtra(c)) {
                addDataChar(char(c));
                state = InSymbol;
            } else if (isHighByte(c)) {
                // The byte is dropped, since ungetChar() would refuse it.
                return INTEGER;
            } else {
                ungetChar(char(c));
                return INTEGER;
            }
            break;
        case InFloat:
            if (isDigit(c)) {
                addDataChar(char(c));
            } else if (isLetter(c) || isExtra(c)) {
                // An exponent makes the text a symbol: 1.5e-3 comes back as SYMBOL with its text
                // intact.
                addDataChar(char(c));
                state = InSymbol;
            } else if (isHighByte(c)) {
                return FLOAT;
            } else {
                ungetChar(char(c));
                return FLOAT;
            }
            break;
        case InSign:
            if (isDigit(c)) {
                addDataChar(char(c));
                state = InInteger;
            } else if (isLetter(c) || isExtra(c)) {
                addDataChar(char(c));
                state = InSymbol;
            } else if (isHighByte(c)) {
                return INTEGER;
            } else {
                ungetChar(char(c));
                return INTEGER;
            }
            break;
        case InSymbol:
            // Only white space or # ends a symbol. Other characters outside the symbol set are
            // left out of the text, so A(B) becomes AB.
            if (isWhite(c) || c == '#') {
                ungetChar(char(c));
                return symbol2Token(dataAsCharPtr());
            }
            if (isSymbolChar(c))
                addDataChar(char(c));
            break;
        }
    }
}

ISO12642_Scanner::Token_t ISO12642_Scanner::symbol2Token(const char* text)
{
    if (!text)
        return SYMBOL;
    // Case is ignored but the whole text must match: begin_data is BEGIN_DATA, while BEGIN_DATA_X
    // stays a plain symbol.
    for (const KeywordEntry* k = kKeywords; k->name; ++k) {
        if (strcasecmp(k->name, text) == 0)
            return k->token;
    }
    return SYMBOL;
}

const char* ISO12642_Scanner::token2Symbol(Token_t t)
{
    static char buffer[100];
    const char* name = nullptr;
    // The loop stops at the null name, so END_OF_TEXT is not found here and gets its name from
    // kTokenLabels.
    for (const KeywordEntry* k = kKeywords; k->name; ++k) {
        if (k->token == t) {
            name = k->name;
            break;
        }
    }
    const int value = int(t);
    if (!name && value >= 0 && value <= int(FLOAT))
        name = kTokenLabels[value];
    // A long token text is cut to fit the buffer, with the closing NUL kept.
    if (name)
        std::snprintf(buffer, sizeof buffer, "%s(%s)", name, dataAsCharPtr());
    else
        std::snprintf(buffer, sizeof buffer, "unknown(%d)", value);
    return buffer;
}
