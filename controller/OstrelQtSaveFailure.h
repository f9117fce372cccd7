#ifndef OSTRELQTSAVEFAILURE_H
#define OSTRELQTSAVEFAILURE_H

#include <QString>

#include "PlatformSaveFile.h"

// Why a file was not saved, in the user's words: the reason for a link, a
// destination that is no file and a full disk; the system's text otherwise.
QString saveFailureText(platform::SaveFailure failure, const QString& error);

#endif // OSTRELQTSAVEFAILURE_H
