// Tone-curve files: the reader, then the tables and splines made from each channel.
#include <cstdint>
#include <string>

#include <QString>

#include "FuzzSupport.h"
#include "kvlr_ColorCurve.h"

// The input goes through a file because the reader takes a path. Each channel then yields a table
// and a spline, and the splines are built again after transpose. An input that cannot be written
// ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    const std::string path = fuzz::writeInput(data, size, "curve.xml");
    if (path.empty())
        return 0;
    kvlr_ColorCurve curve(QString::fromStdString(path));
    curve.type();
    curve.isMonotonicallyInc();
    for (int i = 0; i < curve.channels(); ++i) {
        curve.size(i);
        curve.toBezierLut(i);
        curve.toSpline1(i);
    }
    curve.transpose();
    for (int i = 0; i < curve.channels(); ++i)
        curve.toSpline1(i);
    return 0;
}
