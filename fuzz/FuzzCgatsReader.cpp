// The engine's CGATS patch-file reader and its text probes.
#include <cstdint>
#include <string>

#include "CgatsProbes.h"
#include "CgatsReader.h"
#include "CollectData.h"
#include "Curves.h"
#include "FuzzSupport.h"

namespace {

// Short curves keep each run quick; the probe fills them whatever their length.
const long kProbeCurveLength = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks plain or bit-inverted text (".CIEX").
    const bool inverted = size > 0 && (data[0] & 1) != 0;
    const std::string path = fuzz::writeInput(data, size, inverted ? "patches.ciex" : "patches.cie");
    if (path.empty())
        return 0;
    CollectData set;
    CollectData* p = &set;
    CollectTheData(path.c_str(), &p);

    char text[64];
    CD_refHdr header;
    int rows = 0;
    int columns = 0;
    StringExists(path.c_str(), "BEGIN_DATA");
    CollectTheString(path.c_str(), "ORIGINATOR", text, sizeof text);
    CollectTheComment(path.c_str(), text, sizeof text);
    CollectTheHeader(path.c_str(), &header);
    hasSpectrum(path.c_str());
    CollectTheChannel(path.c_str(), 1, text, sizeof text);
    CollectTargetDims(path.c_str(), &rows, &columns);
    short err[4] = {};
    Curves c(kProbeCurveLength, &err[0]), m(kProbeCurveLength, &err[1]), y(kProbeCurveLength, &err[2]),
        k(kProbeCurveLength, &err[3]);
    if (err[0] == 0 && err[1] == 0 && err[2] == 0 && err[3] == 0)
        CollectTheLin(path.c_str(), &c, &m, &y, &k, true);
    return 0;
}
