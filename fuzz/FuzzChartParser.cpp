// Chart definition and reference texts: the repair filter, the CGATS parser and
// the chart model that takes their values and writes the engine's input files.
#include <cstdint>
#include <string>

#include <QString>

#include "CgatsFilter.h"
#include "FuzzSupport.h"
#include "target.h"

namespace {

// Reference load modes: count the data sets, then give the patches their values.
const unsigned int kCountSets = 1;
const unsigned int kFillPatches = 2;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    const char* text = reinterpret_cast<const char*>(data);
    cgats_korrigieren(text, static_cast<unsigned long>(size));

    // The same text as the chart's definition and as its reference, loaded as a job loads them.
    const QString chart = QString::fromLatin1(text, static_cast<int>(size));
    Target target;
    target.rows(4);
    target.columns(6);
    if (!target.refIsISO12642(chart) || target.loadReferenceFromISO12642(chart, kCountSets) != 0
        || target.loadDefFromISO12642(chart) != 0 || target.loadReferenceFromISO12642(chart, kFillPatches) != 0)
        return 0;
    const std::string cie = fuzz::writeInput(nullptr, 0, "reference.cie");
    const std::string pix = fuzz::writeInput(nullptr, 0, "measured.pix");
    if (cie.empty() || pix.empty())
        return 0;
    unsigned long sets = 0;
    unsigned long referencePos = 0;
    unsigned long measurementPos = 0;
    bool badData = false;
    const bool labOnly = size > 0 && (data[0] & 1) != 0;
    target.saveForProfile(QString::fromStdString(cie), QString::fromStdString(pix), true, true, sets, referencePos,
                          measurementPos, csContext::Observer2Degree, csContext::IllumD50, QString(), badData, false,
                          nullptr, nullptr, 1.0, 0.0, labOnly);
    return 0;
}
