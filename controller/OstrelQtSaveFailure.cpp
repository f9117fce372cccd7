/*
 * Turns a failed save into a translated sentence for the user. saveFailureText picks the wording
 * by the kind of failure and hands a full disk, or any failure with a known errno, to
 * writeFailureText, which words it by errno and names the file. Neither keeps state: the result
 * depends on the arguments and on what stands at the path when the text is made.
 */
#include "OstrelQtSaveFailure.h"

#include <cerrno>
#include <cstring>

#include <QFileInfo>

#include "OstrelQt.h"

QString saveFailureText(const QString& path, platform::SaveFailure failure, const QString& error, int err)
{
    switch (failure) {
    case platform::SaveFailure::Link:
        return OstrelQt::tr("The file is a link to another place, and nothing is written through a link. Save "
                            "under another name, or replace the link by a file of its own.");
    case platform::SaveFailure::NotAFile:
        return OstrelQt::tr("Something that is not a file stands under that name.");
    case platform::SaveFailure::DiskFull:
        // ENOSPC stands in for whatever err holds, so a full disk reads the same with or without
        // an errno.
        return writeFailureText(path, ENOSPC);
    default:
        // An err of 0 means no errno is known; error is then returned as it came, even when empty.
        return err != 0 ? writeFailureText(path, err) : error;
    }
}

QString writeFailureText(const QString& path, int err)
{
    QString text;
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        text = OstrelQt::tr("The disk is full: \"%1\" could not be written.").arg(path);
        break;
    case EROFS:
        text = OstrelQt::tr("The disk of \"%1\" can only be read, so it could not be written.").arg(path);
        break;
    case EACCES:
    case EPERM:
        text = OstrelQt::tr("You have no permission to write \"%1\" or its folder.").arg(path);
        break;
    case EIO:
        text = OstrelQt::tr("The disk reported an error while \"%1\" was written; it may be damaged or have been "
                            "removed.")
                   .arg(path);
        break;
    case ENAMETOOLONG:
        text = OstrelQt::tr("The name \"%1\" is too long for its disk.").arg(path);
        break;
    default:
        // Both values go in with one arg call: a "%2" inside the path is left alone, which two
        // chained calls would replace.
        text = OstrelQt::tr("\"%1\" could not be written (%2).")
                   .arg(path, QString::fromLocal8Bit(std::strerror(err)));
        break;
    }
    if (QFileInfo(path).isFile())
        text += QLatin1Char(' ') + OstrelQt::tr("The file written there before was kept as it was.");
    return text;
}
