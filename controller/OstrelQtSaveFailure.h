#ifndef OSTRELQTSAVEFAILURE_H
#define OSTRELQTSAVEFAILURE_H

#include <QString>

#include "PlatformSaveFile.h"

// Why the file at path was not saved, in the user's words: the reason for a
// link and for a destination that is no file; a full disk, or a write that
// failed with the errno err, by its cause (writeFailureText); the system's
// text otherwise.
QString saveFailureText(const QString& path, platform::SaveFailure failure, const QString& error, int err = 0);

// Why the file at path was not written, by the errno of the failed write, in
// the user's words and naming the file: a full disk (ENOSPC, EDQUOT, EFBIG),
// a disk that can only be read (EROFS), no permission (EACCES, EPERM), a
// disk error (EIO), a name too long (ENAMETOOLONG), else the system's text.
// Where a file stands at path (an atomic write never cuts one), that it was
// kept as it was.
QString writeFailureText(const QString& path, int err);

#endif // OSTRELQTSAVEFAILURE_H
