#ifndef VIEW_TESTS_REPORTTESTSUPPORT_H
#define VIEW_TESTS_REPORTTESTSUPPORT_H

#include <QString>

#include "ox_ReportRecord.h"

// Report records made by the tests and benchmarks.
namespace reporttest {

// A record of count rows named "Q01", "Q02" ...: alternating colours, delta E
// of row i (from 1) i / 10, every third row failing its criterion; one shot
// with 1/125 s, f/8, ISO 100 and 50 mm.
ox_ReportRecord record(int count, const QString& cameraName);

} // namespace reporttest

#endif // VIEW_TESTS_REPORTTESTSUPPORT_H
