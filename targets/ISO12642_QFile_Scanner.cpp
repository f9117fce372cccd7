/*
 * Feeds the tokenizer one byte at a time from a Qt device and keeps the current token's text in a
 * byte array.
 */
#include "ISO12642_QFile_Scanner.h"

#include <QIODevice>

ISO12642_QFile_Scanner::ISO12642_QFile_Scanner(QIODevice* device)
    : device_(device)
    , endNewline_(false)
{
    // Reserved capacity survives resize(0), so tokens do not reallocate.
    data_.reserve(64);
}

ISO12642_QFile_Scanner::~ISO12642_QFile_Scanner() = default;

int ISO12642_QFile_Scanner::getNextChar()
{
    char c = 0;
    // As a signed char 0xFF equals -1, the end mark, so it takes the end path instead.
    if (device_ && device_->getChar(&c) && static_cast<unsigned char>(c) != 0xFF)
        return static_cast<signed char>(c);
    if (!endNewline_) {
        endNewline_ = true;
        return '\n';
    }
    return -1;
}

void ISO12642_QFile_Scanner::addDataChar(char c)
{
    data_.append(c);
}

void ISO12642_QFile_Scanner::eraseData()
{
    data_.resize(0);
}

const char* ISO12642_QFile_Scanner::dataAsCharPtr()
{
    return data_.constData();
}
