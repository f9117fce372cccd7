// Chart template files: the reader (through the read gate), then the target's
// renderings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QString>

#include "FuzzSupport.h"
#include "ox_targetInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    if (!fuzz::privateDataRoot())
        return 0;
    const std::string path = fuzz::writeInput(data, size, "template.xml");
    if (path.empty())
        return 0;
    ox_targetInfo info;
    if (!info.readFromXML(QString::fromStdString(path)))
        return 0;
    info.makeUIXMLString(true, true, 0, true);
    info.makeExportXMLString(false);
    info.pictureUrl();
    return 0;
}
