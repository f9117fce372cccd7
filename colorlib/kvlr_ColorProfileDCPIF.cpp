/*
 * Lists the camera profiles in the platform's DCP folder, taking the directory entries unsorted
 * and inserting each at its place by name.
 */
#include "kvlr_ColorProfileDCPIF.h"

#include <QDir>
#include <QFileInfo>

#include "PlatformFolders.h"

QString kvlr_ColorProfileDCPIF::dcpProfileBasePath()
{
    return QString::fromStdString(platform::dcpFolder());
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfileDCPIF::getDcpProfileList()
{
    ProfileList list;
    const QString base = dcpProfileBasePath();
    if (base.isEmpty())
        return list;
    QDir dir(base);
    const QFileInfoList entries = dir.entryInfoList(QStringList() << QStringLiteral("*.dcp"),
                                                    QDir::Files | QDir::Readable, QDir::NoSort);
    for (QFileInfo const& info : entries) {
        // Cuts just the last suffix, so a.b.dcp is listed as a.b, where baseName() would stop at
        // the first dot.
        const QString name = info.completeBaseName();
        // Before the first entry whose name is not less than the new one.
        auto it = list.begin();
        while (it != list.end() && it->name < name)
            ++it;
        list.insert(it, ProfileListEntry(name, info.absoluteFilePath()));
    }
    return list;
}
