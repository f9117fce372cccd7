// Expert-settings set files: the document, its one "ExpertSettings" and
// "JobInfo" elements read into a job's settings, and their renderings.
#include <cstdint>

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QString>

#include "FuzzSupport.h"
#include "PlatformReadFile.h"
#include "ox_jobExpertSettings.h"
#include "ox_jobInfo.h"

namespace {

QDomElement single(const QDomElement& root, const char* tag)
{
    const QDomNodeList found = root.elementsByTagName(QString::fromLatin1(tag));
    return found.size() == 1 ? found.at(0).toElement() : QDomElement();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    // The program parses only what passes the streaming check.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    if (!platform::isSafeXml(bytes))
        return 0;
    QDomDocument document;
    if (!document.setContent(bytes))
        return 0;
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("Set"))
        return 0;
    ox_jobExpertSettings expert;
    ox_jobInfo info;
    const QDomElement e = single(root, "ExpertSettings");
    if (!e.isNull())
        expert.readFromXML(e);
    const QDomElement i = single(root, "JobInfo");
    if (!i.isNull())
        info.readFromXML(i);
    expert.makeExportXMLString();
    expert.makeUIXMLString(true, false, QStringLiteral("ICC"));
    expert.makeUIXMLString(false, true, QStringLiteral("DCP"));
    info.makeUIXMLString();
    info.makeExportXMLString();
    return 0;
}
