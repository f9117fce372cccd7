#ifndef CHARTTESTSUPPORT_H
#define CHARTTESTSUPPORT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class Target;

namespace charttest {

// The checked-in 24-patch definition and argyll-ref's ColorChecker reference.
QString colorCheckerDefinition();
QString colorCheckerReference();
QString argyllReferencePath();

QByteArray fileBytes(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

// A CGATS text with the given data format and data rows (fields joined by tabs).
QString cgats(const QStringList& format, const QList<QStringList>& rows, const QString& extraHeader = QString());

// The chart load as the jobs run it: reference count, definition, colours.
// Returns the first non-zero result.
int loadChart(Target& target, const QString& definition, const QString& reference, int rows, int columns);

} // namespace charttest

#endif // CHARTTESTSUPPORT_H
