/*
 * Opens ICC profiles from a path or from memory, gives access to their headers and elements, and
 * converts colour records through a chain of profiles. An opened reference owns one CmsProfile,
 * and most calls check their pointers and hand the work to it. A world is built from two or more
 * open references: their header fields pick the formats, intents and quality, and the resulting
 * transform is kept with its channel counts. CWMatchColors then packs records into tight 16-bit
 * arrays, runs the transform and unpacks the result.
 */
#include "ColorWorld.h"

#include <new>
#include <string>
#include <vector>

#include "CmsStatus.h"
#include "CmsTransform.h"

struct CMProfile {
    std::unique_ptr<CmsProfile> profile;
    std::string path;  // empty when not path-based
};

// The channel counts come from the formats the transform was built with. CWMatchColors sizes and
// strides its buffers by them, so they must stay in step with the transform.
struct CMWorld {
    std::shared_ptr<const CmsTransform> transform;
    int inChannels = 0;
    int outChannels = 0;
};

namespace {

const uint32_t kSpaceLab = CmsSig('L', 'a', 'b', ' ');
const uint32_t kSpaceXyz = CmsSig('X', 'Y', 'Z', ' ');
const int kRecordComponents = 4;

// The 16-bit format of a profile's data colour space.
bool formatOf(uint32_t space, CmsFormat* format)
{
    if (space == kSpaceLab)
        *format = CmsLabFormat(CmsEncoding::Lab16);
    else if (space == kSpaceXyz)
        *format = CmsXyzFormat(CmsEncoding::Xyz16);
    else
        *format = CmsDeviceFormat(space, 2);
    // Zero channels means an unknown space. The upper bound keeps the component loops of
    // CWMatchColors inside CMColor::c, so a five-channel space is refused here rather than there.
    return format->channels > 0 && format->channels <= kRecordComponents;
}

// Takes over the profile and hands out a bare pointer that CMCloseProfile must delete. When the
// allocation fails, the by-value unique_ptr destroys the profile and *ref is not touched.
int adoptRef(CMProfileRef* ref, std::unique_ptr<CmsProfile> profile, const std::string& path)
{
    CMProfile* p = new (std::nothrow) CMProfile;
    if (!p)
        return CmsErrNoMemory;
    p->profile = std::move(profile);
    p->path = path;
    *ref = p;
    return CmsOk;
}

} // namespace

int CMOpenProfile(CMProfileRef* ref, const CMProfileLocation* location)
{
    if (!ref || !location)
        return CmsErrBadArgument;
    *ref = nullptr;
    int status = CmsOk;
    std::unique_ptr<CmsProfile> profile;
    std::string path;
    switch (location->locType) {
    case cmPathBasedProfile:
        if (!location->path || !*location->path)
            return CmsErrBadArgument;
        path = location->path;
        profile = CmsProfile::fromFile(path, &status);
        break;
    // Both kinds are read as a block of size bytes at data. path stays empty for them, which later
    // makes CMUpdateProfile a no-op.
    case cmPtrBasedProfile:
    case cmHandleBasedProfile:
        if (!location->data || location->size == 0)
            return CmsErrBadArgument;
        profile = CmsProfile::fromBytes(location->data, location->size, &status);
        break;
    default:
        return CmsErrBadArgument;
    }
    // A null profile must never come back as success, so an unset status is replaced by a general
    // error.
    if (!profile)
        return status != CmsOk ? status : CmsErrBadProfile;
    return adoptRef(ref, std::move(profile), path);
}

int CMOpenProfileFrom(CMProfileRef* ref, std::unique_ptr<CmsProfile> profile)
{
    if (!ref)
        return CmsErrBadArgument;
    *ref = nullptr;
    if (!profile)
        return CmsErrBadArgument;
    return adoptRef(ref, std::move(profile), std::string());
}

// Destroys the profile together with the reference, so a pointer obtained from CMProfileData is
// dangling afterwards.
int CMCloseProfile(CMProfileRef ref)
{
    delete ref;
    return CmsOk;
}

int CMGetProfileHeader(CMProfileRef ref, CmsHeader* header)
{
    if (!ref || !header)
        return CmsErrBadArgument;
    *header = ref->profile->header();
    return CmsOk;
}

int CMSetProfileHeader(CMProfileRef ref, const CmsHeader* header)
{
    if (!ref || !header)
        return CmsErrBadArgument;
    return ref->profile->setHeader(*header);
}

int CMProfileElementExists(CMProfileRef ref, uint32_t tag, bool* found)
{
    if (!ref || !found)
        return CmsErrBadArgument;
    *found = ref->profile->hasTag(tag);
    return CmsOk;
}

int CMGetProfileElement(CMProfileRef ref, uint32_t tag, uint32_t* size, void* buffer)
{
    if (!ref || !size)
        return CmsErrBadArgument;
    // Callers usually call twice: first without a buffer to learn the size, then with a buffer of
    // that size.
    if (!buffer) {
        size_t n = 0;
        const int status = ref->profile->tagSize(tag, &n);
        if (status == CmsOk)
            *size = uint32_t(n);
        return status;
    }
    // n goes in as the buffer's capacity and is read back as the byte count. *size changes only on
    // success, so after a failure it still holds the caller's value.
    size_t n = *size;
    const int status = ref->profile->readTag(tag, buffer, &n);
    if (status == CmsOk)
        *size = uint32_t(n);
    return status;
}

int CMSetProfileElement(CMProfileRef ref, uint32_t tag, uint32_t size, const void* bytes)
{
    if (!ref || !bytes)
        return CmsErrBadArgument;
    return ref->profile->writeTag(tag, bytes, size);
}

int CMUpdateProfile(CMProfileRef ref)
{
    if (!ref)
        return CmsErrBadArgument;
    if (ref->path.empty())
        return CmsOk;  // a profile in memory has no file to update
    return ref->profile->save(ref->path);
}

const CmsProfile* CMProfileData(CMProfileRef ref)
{
    return ref ? ref->profile.get() : nullptr;
}

int NCWConcatColorWorld(CMWorldRef* world, const CMProfileRef* profiles, int count)
{
    if (!world)
        return CmsErrBadArgument;
    *world = nullptr;
    if (!profiles || count < 2)
        return CmsErrBadArgument;
    std::vector<const CmsProfile*> list;
    std::vector<int> intents;
    for (int i = 0; i < count; ++i) {
        if (!profiles[i])
            return CmsErrBadArgument;
        list.push_back(profiles[i]->profile.get());
        // Each link takes the rendering intent of its source profile.
        const CMProfileRef source = profiles[i > 0 ? i - 1 : 0];
        // The first profile has no predecessor and uses its own intent: profiles A, B, C give the
        // intents of A, A, B. The mask keeps the low 16 bits, where ICC headers store the intent.
        intents.push_back(int(source->profile->header().renderingIntent & 0xFFFF));
    }
    CmsFormat in, out;
    if (!formatOf(list.front()->header().dataColorSpace, &in))
        return CmsErrBadArgument;
    // A last profile of a device class ends in its data space; a PCS-space
    // profile (the generic Lab and XYZ ones) in that space.
    if (!formatOf(list.back()->header().dataColorSpace, &out))
        return CmsErrBadArgument;
    // Quality comes from the first profile alone; the flags of the later ones are not consulted.
    const unsigned flags = CmsQualityFromHeaderFlags(list.front()->header().flags);
    int status = CmsOk;
    std::shared_ptr<const CmsTransform> t = CmsTransform::create(list, intents, in, out, flags, &status);
    if (!t)
        return status != CmsOk ? status : CmsErrTransform;
    CMWorld* w = new (std::nothrow) CMWorld;
    if (!w)
        return CmsErrNoMemory;
    w->transform = std::move(t);
    w->inChannels = in.channels;
    w->outChannels = out.channels;
    *world = w;
    return CmsOk;
}

int NCWNewColorWorld(CMWorldRef* world, CMProfileRef source, CMProfileRef destination)
{
    const CMProfileRef pair[2] = {source, destination};
    return NCWConcatColorWorld(world, pair, 2);
}

int CWMatchColors(CMWorldRef world, CMColor* colors, size_t count)
{
    if (!world)
        return CmsErrBadArgument;
    if (count == 0)
        return CmsOk;
    if (!colors)
        return CmsErrBadArgument;
    const size_t inCh = size_t(world->inChannels);
    const size_t outCh = size_t(world->outChannels);
    // The transform works on tightly packed pixels, while a record has four slots whatever its
    // space. Both buffers are allocated before a record is written, so running out of memory here
    // leaves colors unchanged.
    std::vector<uint16_t> in, out;
    try {
        in.resize(count * inCh);
        out.resize(count * outCh);
    } catch (const std::bad_alloc&) {
        return CmsErrNoMemory;
    }
    // With three input channels, component 1 of record 2 lands at index 2 * 3 + 1 = 7.
    for (size_t i = 0; i < count; ++i)
        for (size_t k = 0; k < inCh; ++k)
            in[i * inCh + k] = colors[i].c[k];
    const int status = world->transform->apply(in.data(), out.data(), count);
    if (status != CmsOk)
        return status;
    // Runs only after apply succeeded, so a failed conversion leaves the records as they were.
    // Slots past outCh keep their old contents: after CMYK to RGB, c[3] still holds the former K
    // value.
    for (size_t i = 0; i < count; ++i)
        for (size_t k = 0; k < outCh; ++k)
            colors[i].c[k] = out[i * outCh + k];
    return CmsOk;
}

void CWDisposeColorWorld(CMWorldRef world)
{
    delete world;
}
