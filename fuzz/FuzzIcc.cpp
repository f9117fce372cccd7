// ICC profiles: the platform reader (header, tag table, tag types) and the
// colour library's profile answers over it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "CmsProfile.h"
#include "CmsTags.h"
#include "FuzzSupport.h"
#include "kvlr_ColorProfileIF.h"

namespace {

// Sends the same bytes through two readers, CmsProfile and kvlr_ColorProfileIF. The first supplies
// the tag table, which drives the tag-type readers and later the raw tag reads of the second. The
// two can fail separately: without a CmsProfile only the walks over the table are skipped, while a
// null or invalid kvlr_ColorProfileIF ends the run.
typedef kvlr_ColorProfileIF P;

const P::eTagID kXYZTags[] = { P::eTag_rXYZ, P::eTag_gXYZ, P::eTag_bXYZ, P::eTag_wtpt, P::eTag_lumi };
const P::eTagID kTRCTags[] = { P::eTag_rTRC, P::eTag_gTRC, P::eTag_bTRC };
const P::eTagID kTextTags[] = { P::eTag_desc, P::eTag_cprt, P::eTag_targ };

// Every tag of the table through every tag-type reader.
void readTags(const CmsProfile& profile)
{
    // The readers are not chosen by the tag's type, so each one also meets data meant for another
    // and has to cope with it. A tag that cannot be read is skipped.
    for (const CmsTagEntry& entry : profile.tagTable()) {
        std::vector<uint8_t> tag;
        if (profile.readTag(entry.signature, &tag) != 0)
            continue;
        const uint8_t* t = tag.data();
        const size_t n = tag.size();
        double xyz[3];
        std::vector<double> values;
        std::vector<uint16_t> table;
        double gamma = 0.0;
        std::string text;
        std::u16string wide;
        CmsReadXYZType(t, n, xyz);
        CmsReadS15Fixed16Array(t, n, &values);
        CmsReadCurveType(t, n, &table, &gamma);
        CmsReadTextType(t, n, &text);
        CmsReadDescType(t, n, &text);
        CmsReadMlucFirst(t, n, &wide);
        CmsReadDescriptionUtf8(t, n, &text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    int status = 0;
    std::unique_ptr<CmsProfile> cms = CmsProfile::fromBytes(data, size, &status);
    if (cms)
        readTags(*cms);

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::unique_ptr<kvlr_ColorProfileIF> profile(P::createProfile(bytes));
    if (!profile || !profile->isValid())
        return 0;
    profile->dataColorSpace();
    profile->profileConnectionSpace();
    profile->profileClass();
    profile->description();
    double m[3][3];
    profile->getColorants(m);
    profile->getMatrixTag(P::eTag_chad, m);
    // One slot per channel, for the red, green and blue curves that a single call fills in.
    std::vector<int> trcs[3];
    double gammas[3];
    bool isGamma[3];
    bool isLstar[3];
    profile->getTRCs(trcs, gammas, isGamma, isLstar);
    for (P::eTagID tag : kXYZTags) {
        kvlr_ColorimetryIF::xyzColor xyz;
        profile->getXYZTag(tag, xyz);
    }
    for (P::eTagID tag : kTRCTags) {
        std::vector<int> curve;
        double gamma = 0.0;
        profile->getTRCTag(tag, curve, &gamma);
    }
    for (P::eTagID tag : kTextTags) {
        QString text;
        profile->getTextTag(tag, text);
    }
    // Every tag of the table through the raw tag read: its size, then its bytes.
    if (cms) {
        // The first call passes no buffer and only obtains the size, which then sizes the vector
        // for the second. A size of zero is skipped, since an empty vector's data() may be null
        // and the second call would then look like another size query.
        for (const CmsTagEntry& entry : cms->tagTable()) {
            unsigned int tagSize = 0;
            if (!profile->getProfileTag(entry.signature, &tagSize, nullptr) || tagSize == 0)
                continue;
            std::vector<uint8_t> tag(tagSize);
            profile->getProfileTag(entry.signature, &tagSize, tag.data());
        }
    }
    return 0;
}
