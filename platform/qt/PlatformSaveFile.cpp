#include "PlatformSaveFile.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool fail(QString* error, const QString& text, SaveFailure* failure, SaveFailure kind, int* errorNumber = nullptr,
          int err = 0)
{
    if (error)
        *error = text;
    if (failure)
        *failure = kind;
    if (errorNumber)
        *errorNumber = err;
    return false;
}

// No room: the disk is full, the quota or the file-size limit is reached.
bool isNoRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

SaveFailure writeFailure(const QSaveFile& file, int err)
{
    return file.error() == QFileDevice::ResourceError || isNoRoom(err) ? SaveFailure::DiskFull : SaveFailure::Other;
}

// What the destination is, without following a link at its end: None when
// it is missing or a regular file, else Link or NotAFile.
SaveFailure saveDestinationProblem(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return SaveFailure::None;
    if (S_ISLNK(st.st_mode))
        return SaveFailure::Link;
    return S_ISREG(st.st_mode) ? SaveFailure::None : SaveFailure::NotAFile;
}

} // namespace

bool saveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& writer, QString* error,
                        SaveFailure* failure, int* errorNumber)
{
    if (failure)
        *failure = SaveFailure::None;
    if (errorNumber)
        *errorNumber = 0;
    // QSaveFile follows a link and writes where it points (even creating a
    // dangling link's target): a link is never written through.
    switch (saveDestinationProblem(path)) {
    case SaveFailure::Link:
        return fail(error, path + QStringLiteral(" is a symbolic link"), failure, SaveFailure::Link);
    case SaveFailure::NotAFile:
        return fail(error, path + QStringLiteral(" is not a regular file"), failure, SaveFailure::NotAFile);
    default:
        break;
    }

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int err = errno;
        return fail(error, file.errorString(), failure, isNoRoom(err) ? SaveFailure::DiskFull : SaveFailure::Other,
                    errorNumber, err);
    }
    errno = 0;
    if (!writer || !writer(file)) {
        // A short write may leave no error on the file: errno tells a full disk.
        const int err = errno;
        const SaveFailure kind = writeFailure(file, err);
        QString why = file.errorString();
        if (file.error() == QFileDevice::NoError)
            why = isNoRoom(err) ? QString::fromLocal8Bit(std::strerror(err)) : QStringLiteral("writing was refused");
        file.cancelWriting();
        return fail(error, why, failure, kind, errorNumber, err);
    }
    // commit() renames even when its own last flush fails: every buffered
    // byte is written and synced here first.
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const int err = errno;
        const QString why = file.errorString();
        const SaveFailure kind = writeFailure(file, err);
        file.cancelWriting();
        return fail(error, why, failure, kind, errorNumber, err);
    }
    if (::fsync(file.handle()) != 0) {
        const int err = errno;
        const SaveFailure kind = writeFailure(file, err);
        file.cancelWriting();
        return fail(error, QString::fromLocal8Bit(std::strerror(err)), failure, kind, errorNumber, err);
    }
    errno = 0;
    if (!file.commit()) {
        const int err = errno;
        return fail(error, file.errorString(), failure, SaveFailure::Other, errorNumber, err);
    }
    return true;
}

bool saveFileAtomically(const QString& path, const QByteArray& data, QString* error, SaveFailure* failure,
                        int* errorNumber)
{
    return saveFileAtomically(
        path, [&data](QIODevice& out) { return out.write(data) == data.size(); }, error, failure, errorNumber);
}

} // namespace platform
