// Chart template files: the reader (through the read gate), then the target's
// renderings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QString>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "ox_targetInfo.h"

namespace {

// Folders of the program in a private temporary data root, so that pictures
// and references named by an input resolve there and never in the user's folders.
bool privateDataRoot()
{
    static QTemporaryDir root;
    static const bool ready = root.isValid() && ::setenv("XDG_DATA_HOME", root.path().toLocal8Bit().constData(), 1) == 0
                              && ::setenv("XDG_CONFIG_HOME", root.path().toLocal8Bit().constData(), 1) == 0;
    return ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    if (!privateDataRoot())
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
