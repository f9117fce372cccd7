#ifndef ISO12642_SCANNER_H
#define ISO12642_SCANNER_H

// Tokenizer for CGATS.17 / ISO 12642 text. Subclasses supply the characters
// and keep the text of the current token.
class ISO12642_Scanner
{
public:
    enum Token_t : int {
        END_OF_TEXT = 0,
        SYMBOL = 1,
        STRING = 2,
        INTEGER = 3,
        FLOAT = 4,
        IS12642 = 5,
        NUMBER_OF_FIELDS = 6,
        BEGIN_DATA_FORMAT = 7,
        END_DATA_FORMAT = 8,
        NUMBER_OF_SETS = 9,
        BEGIN_DATA = 10,
        END_DATA = 11,
        KEYWORD = 12
    };

    ISO12642_Scanner();
    virtual ~ISO12642_Scanner();

    // Next token; its text is available through dataAsCharPtr() until the next call.
    Token_t scan();

    // Pushed-back character if any (which clears it), else getNextChar(); signed.
    int getChar();
    // Pushes c back; a byte of 0x80 and above is refused with -1.
    int ungetChar(char c);

    static Token_t symbol2Token(const char* text);
    // Points to one static buffer overwritten by the next call.
    const char* token2Symbol(Token_t t);

    int lineNumber() const { return lineNumber_; }

protected:
    // Next character as a signed value, -1 at the end of the source.
    virtual int getNextChar() = 0;
    virtual void addDataChar(char c) = 0;
    virtual void eraseData() = 0;

public:
    // Text of the current token, NUL-terminated, never null.
    virtual const char* dataAsCharPtr() = 0;

private:
    void countLine(int c);

    int pushedBack_;
    char lineEndState_;
    int lineNumber_;
};

#endif // ISO12642_SCANNER_H
