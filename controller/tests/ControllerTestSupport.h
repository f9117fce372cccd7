#ifndef CONTROLLERTESTSUPPORT_H
#define CONTROLLERTESTSUPPORT_H

#include <ostream>

#include <QByteArray>
#include <QString>
#include <QStringList>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Shared set-up of the controller tests: HOME and the XDG folders point into
// one temporary folder made before anything runs, the application object
// exists, and debug messages are collected instead of printed.
namespace ctltest {

QString root();

// Empties the settings store and the jobs, sets and targets folders.
void resetDataFolder();

bool writeFile(const QString& path, const QByteArray& bytes);

// A job file in the jobs folder named after its display name, with one
// ColorChecker-sized target; initiallyDisabled marks it so in the file.
void writeJob(const QString& displayName, bool initiallyDisabled = false);
// A target template in the templates' "Targets" folder.
void writeTargetTemplate(const QString& fileName, const QString& targetName);
// An expert-settings set file in the sets folder.
void writeSet(const QString& fileName);

// Debug messages since the last call.
QStringList takeDebugMessages();

// The values of an element's text in every "/jobs/job" of a jobs UI XML, in order.
QStringList jobNamesInXml(const QString& xml);

// xmllint --noout on a text; a missing xmllint is a failure with a message.
bool xmllintAccepts(const QString& text, QString* output);

} // namespace ctltest

#endif // CONTROLLERTESTSUPPORT_H
