// Points HOME, the XDG folders and the temporary folder of a test program at a
// private folder, before any Qt object reads them (the settings store keeps the
// folder it first sees).
#pragma once

#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

inline void pointUserFoldersAt(const QString& root)
{
    const QByteArray base = QFile::encodeName(root);
    setenv("HOME", base.constData(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    setenv("TMPDIR", (base + "/tmp").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (base + "/run").constData(), 1);
    QDir().mkpath(root + QStringLiteral("/tmp"));
    // The work folder's parent: private, as the platform layer asks of it.
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace testsupport
