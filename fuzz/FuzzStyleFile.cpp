// Style documents and files of their shape: the lookups of a setting, by tag,
// from the file (read gate, parse, child text).
#include <cstdint>
#include <string>

#include <QString>

#include "FuzzSupport.h"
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
    return 0;
}
