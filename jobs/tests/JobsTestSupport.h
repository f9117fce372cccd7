// Fixtures of the jobs tests: a private home with its XDG folders, an
// xmllint check and small file helpers.
#ifndef JOBS_TESTS_JOBSTESTSUPPORT_H
#define JOBS_TESTS_JOBSTESTSUPPORT_H

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace jobstest {

// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and TMPDIR below one
// temporary folder; the templates folder is made.
class TestHome {
public:
    TestHome()
    {
        root = dir.path();
        for (const char* sub : {"/home", "/data", "/config", "/runtime", "/tmp"})
            QDir().mkpath(root + QLatin1String(sub));
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit());
        qputenv("TMPDIR", (root + QStringLiteral("/tmp")).toLocal8Bit());
        templates = root + QStringLiteral("/data/Korvelmark Jobs/Jobs OstrelRAW/Templates");
        QDir().mkpath(templates + QStringLiteral("/References"));
        QDir().mkpath(templates + QStringLiteral("/Targets"));
    }

    QTemporaryDir dir;
    QString root;
    QString templates;
};

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs xmllint --noout on the text; a missing xmllint is a failure.
inline ::testing::AssertionResult passesXmllint(const QString& xml)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (tool.isEmpty())
        return ::testing::AssertionFailure() << "xmllint is missing (Debian package libxml2-utils)";
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/check.xml");
    if (!writeFile(path, xml.toUtf8()))
        return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    QProcess p;
    p.start(tool, {QStringLiteral("--noout"), path});
    if (!p.waitForFinished(30000))
        return ::testing::AssertionFailure() << "xmllint did not finish";
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return ::testing::AssertionFailure() << "xmllint: " << p.readAllStandardError().toStdString() << "\n"
                                             << xml.toStdString();
    return ::testing::AssertionSuccess();
}

// The root element of an XML text (null when it does not parse).
inline QDomElement parseRoot(const QString& xml, QDomDocument& doc)
{
    QString error;
    if (!doc.setContent(xml, &error))
        ADD_FAILURE() << "XML does not parse: " << error.toStdString() << "\n" << xml.toStdString();
    return doc.documentElement();
}

} // namespace jobstest

#endif // JOBS_TESTS_JOBSTESTSUPPORT_H
