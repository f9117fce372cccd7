// Job files: the reader, then every rendering of what it read (job file, user
// interface, shots) and the current target's chart, loaded with the layout
// the file gives and with the reference re-ordered.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "FuzzSupport.h"
#include "ox_Job.h"

namespace {

// Folders of the program in a private temporary data root, so that references
// and pictures named by an input resolve there and never in the user's folders.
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
    const std::string path = fuzz::writeInput(data, size, "job.xml");
    if (path.empty())
        return 0;
    ox_Job job{ QString(), QString() };
    job.readFromXML(QString::fromStdString(path));
    job.makeExportXMLString();
    job.makeUIXMLString();
    job.targetMetaData();
    job.chartImageFileNames();
    job.updateTarget();
    job.loadTarget(true);
    return 0;
}
