#ifndef SHOTS_GRIDTESTSUPPORT_H
#define SHOTS_GRIDTESTSUPPORT_H

#include <QStringList>

class Target;

namespace gridtest {

// Gives target rows x columns normal patches (CONTROL "N"); the codes list,
// when given, sets the patches' CONTROL codes instead. False when the chart
// model refused the definition.
bool makeTarget(Target& target, int rows, int columns, const QStringList& codes = QStringList());

} // namespace gridtest

#endif // SHOTS_GRIDTESTSUPPORT_H
