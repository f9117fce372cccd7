// Style documents and files of their shape: the lookups of a setting, by tag,
// from the file and from a parsed document.
#include <cstdint>
#include <string>

#include <QDomDocument>
#include <QByteArray>
#include <QString>

#include "FuzzSupport.h"
#include "PlatformReadFile.h"
#include "kvlrStyleDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    const std::string path = fuzz::writeInput(data, size, "style.xml");
    if (path.empty())
        return 0;
    const QString file = QString::fromStdString(path);
    static const char* const kTags[] = { "product", "vendor", "version", "language", "support", "" };
    for (const char* tag : kTags)
        kvlrStyleDocument::findInFile(QString::fromLatin1(tag), file);
    // The program parses only what passes the read gate.
    QByteArray bytes;
    QDomDocument doc;
    if (platform::readXmlFile(file, 1024 * 1024, &bytes) == platform::ReadFileOk && doc.setContent(bytes)) {
        for (const char* tag : kTags)
            kvlrStyleDocument::childText(doc, QString::fromLatin1(tag));
    }
    return 0;
}
