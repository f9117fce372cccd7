#ifndef JOBTESTSUPPORT_H
#define JOBTESTSUPPORT_H

#include <ostream>

#include <QByteArray>
#include <QString>
#include <QStringList>

class ox_targetInfo;

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Shared set-up of the job tests: HOME and the XDG folders point into one
// temporary folder made before anything runs, a QGuiApplication exists, and
// debug messages are collected instead of printed.
namespace jobtest {

// The temporary root that HOME and the XDG variables point into.
QString root();
// A fresh empty folder below the root.
QString freshFolder(const QString& name);

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Debug messages since the last call, one entry per message.
QStringList takeDebugMessages();

// ColorChecker.cie of argyll-ref, copied into the templates' References folder; its path there.
QString colorCheckerReferencePath();
// The 4 x 6 ColorChecker definition of the test data (rows A to D from the top left).
QString colorCheckerDefinition();
// A target entry named name: the ColorChecker definition, 4 rows, 6 columns, the copied reference.
ox_targetInfo* colorCheckerTarget(const QString& name);

// xmllint --noout on the file; a missing xmllint is a failure with a message.
bool xmllintAccepts(const QString& path, QString* output);

} // namespace jobtest

#endif
