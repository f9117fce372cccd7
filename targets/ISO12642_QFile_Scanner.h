#ifndef ISO12642_QFILE_SCANNER_H
#define ISO12642_QFILE_SCANNER_H

#include "ISO12642_Scanner.h"

#include <QByteArray>

class QIODevice;

// Scanner over a device already open for reading (a QBuffer or QFile); the
// device is not owned and must outlive the scanner.
class ISO12642_QFile_Scanner : public ISO12642_Scanner
{
public:
    explicit ISO12642_QFile_Scanner(QIODevice* device);
    ~ISO12642_QFile_Scanner() override;

    const char* dataAsCharPtr() override;

protected:
    // One extra newline is delivered at the end of the device (or at a 0xFF byte).
    int getNextChar() override;
    void addDataChar(char c) override;
    void eraseData() override;

private:
    QIODevice* device_;
    QByteArray data_;
    bool endNewline_;
};

#endif // ISO12642_QFILE_SCANNER_H
