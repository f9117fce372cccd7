#include "OstrelQtSaveFailure.h"

#include "OstrelQt.h"

QString saveFailureText(platform::SaveFailure failure, const QString& error)
{
    switch (failure) {
    case platform::SaveFailure::Link:
        return OstrelQt::tr("The file is a link to another place, and nothing is written through a link. Save "
                            "under another name, or replace the link by a file of its own.");
    case platform::SaveFailure::NotAFile:
        return OstrelQt::tr("Something that is not a file stands under that name.");
    case platform::SaveFailure::DiskFull:
        return OstrelQt::tr("The disk is full. The old file was kept as it was.");
    default:
        return error;
    }
}
