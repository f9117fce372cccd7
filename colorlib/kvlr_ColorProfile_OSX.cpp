/*
 * Opens ICC profiles from a file or from bytes, reads and edits their tags, and finds installed,
 * display and standard profiles. An object holds a parsed CmsProfile and the location it came
 * from; a failed open() clears both. Tag getters read the parsed profile. setXYZTag and setTRCTag
 * change only that, while setProfileTag goes on to update(), which stores the result in the file
 * or buffer. Listing reads a short summary of each file instead of opening it as an object.
 * Override paths and folder caches are static and guarded by one mutex.
 */
#include "kvlr_ColorProfile_OSX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPoint>
#include <QScreen>

#include "CmsProfile.h"
#include "CmsStatus.h"
#include "CmsTags.h"
#include "PlatformDisplayProfile.h"
#include "PlatformFiles.h"
#include "PlatformPaths.h"
#include "PlatformReadFile.h"
#include "PlatformStandardProfiles.h"

// Process-wide state: an empty string means no override, or a folder not found yet. Read and write
// these under staticsMutex().
QString kvlr_ColorProfile_OSX::m_override_XYZ_Profile_Path;
QString kvlr_ColorProfile_OSX::m_override_LAB_Profile_Path;
QString kvlr_ColorProfile_OSX::m_profileBasePath_User;
QString kvlr_ColorProfile_OSX::m_profileBasePath_Local;
QString kvlr_ColorProfile_OSX::m_profileBasePath_System;

namespace {

const unsigned int kTypeXYZ = CmsSig('X', 'Y', 'Z', ' ');
const unsigned int kTypeSf32 = CmsSig('s', 'f', '3', '2');
const unsigned int kTypeCurv = CmsSig('c', 'u', 'r', 'v');
const unsigned int kTagDesc = CmsSig('d', 'e', 's', 'c');
// Same value as eCS_None and ePC_None, so a profile that is not open reports no space and no
// class.
const unsigned int kNoSpace = 0x20202020;

// Smallest tags the readers accept (8 bytes of type header included).
const size_t kMinXYZTag = 20;
// The 8 header bytes plus 9 numbers of 4 bytes each make 44.
const size_t kMinMatrixTag = 44;  // nine s15Fixed16 numbers
// The 8 header bytes, a 4-byte count and one 2-byte entry make 14, the least that can hold a
// gamma.
const size_t kMinCurvTag = 14;
const size_t kMatrixEntries = 9;

// getXYZTag / setXYZTag codes besides the platform statuses.
const int kErrShortTag = 1;
const int kErrNoMemory = 2;
const int kErrWrongType = 3;

// ICC layout: a 128-byte header with the signature at byte 36, then a 4-byte tag count, then
// 12-byte entries of signature, offset and size.
const size_t kHeaderBytes = 128;
const size_t kMagicOffset = 36;
const size_t kTagCountBytes = 4;
const size_t kTagEntryBytes = 12;
// Bounds of a profile listed for choice: the whole file (as the profile
// reader takes it), its tag count and its description tag.
const qint64 kMaxListedProfileBytes = qint64(512) << 20;
const uint64_t kMaxListedTags = 1024;
const uint64_t kMaxListedDescriptionBytes = 64 * 1024;
const unsigned int kMagic = CmsSig('a', 'c', 's', 'p');

const char kIsoCoatedName[] = "ISOcoated_v2_kor.ICC";

const unsigned long kClassInput = CmsSig('s', 'c', 'n', 'r');
const unsigned long kClassOutput = CmsSig('p', 'r', 't', 'r');
const unsigned long kClassSpace = CmsSig('s', 'p', 'a', 'c');
const unsigned long kClassDisplay = CmsSig('m', 'n', 't', 'r');

// Guards the override paths and the folder caches.
QMutex& staticsMutex()
{
    // Built on first use, so it is ready even for a call made while other static objects are still
    // being constructed.
    static QMutex mutex;
    return mutex;
}

void setErr(int* err, int value)
{
    if (err)
        *err = value;
}

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString folderIfExists(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

// One cached folder: looked up until found, then kept.
QString cachedFolder(QString& cache, QString (*lookup)())
{
    // The lookup runs with the lock held and the mutex is not recursive, so a lookup function must
    // not call overridePath, cachedFolder or anything else that locks it. An empty result is not
    // kept, so a folder that appears later is found by the next call.
    QMutexLocker lock(&staticsMutex());
    if (cache.isEmpty())
        cache = lookup();
    return cache;
}

QString lookupUser()
{
    // The user's folder is made when missing: the program's own profile
    // folders and new profiles live below it.
    const QString folder = platform::userIccFolderPath();
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    // Checks the folder after mkpath, whose result is ignored, so one that could not be made comes
    // back as an empty string.
    return folderIfExists(folder);
}

QString lookupLocal() { return folderIfExists(platform::localIccFolderPath()); }
QString lookupSystem() { return folderIfExists(platform::systemIccFolderPath()); }

// The reference is passed in before the lock but read only under it. The returned copy stays
// usable when another thread sets a new override.
QString overridePath(const QString& override)
{
    QMutexLocker lock(&staticsMutex());
    return override;
}

// Takes the profile over and copies its bytes into a new object, so ref can be destroyed on
// return. Gives null without a profile or without memory for the object.
kvlr_ColorProfile_OSX* fromRef(std::unique_ptr<CmsProfile> ref)
{
    if (!ref)
        return nullptr;
    return new (std::nothrow) kvlr_ColorProfile_OSX(ref.get());
}

std::unique_ptr<CmsProfile> profileOfScreen(unsigned int id)
{
    const QByteArray bytes = platform::displayProfileBytes(int(id));
    if (bytes.isEmpty())
        return nullptr;
    return CmsProfile::fromBytes(bytes.constData(), size_t(bytes.size()));
}

bool screenExists(unsigned int id)
{
    // Display 0 counts as present even without a GUI application; other ids need one, since the
    // screen list belongs to it.
    if (id == 0)
        return true;
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && int(id) < QGuiApplication::screens().size();
}

// The list must already be ordered by less. A value equal to existing ones goes in front of them,
// so equal elements end up in reverse order of insertion.
template <typename T, typename Less>
void insertSorted(std::list<T>& list, T value, Less less)
{
    // Before the first element that is not less than the new one.
    auto it = std::find_if(list.begin(), list.end(), [&](const T& e) { return !less(e, value); });
    list.insert(it, std::move(value));
}

} // namespace

// ---- construction -------------------------------------------------------

kvlr_ColorProfile_OSX::kvlr_ColorProfile_OSX() = default;

kvlr_ColorProfile_OSX::kvlr_ColorProfile_OSX(QByteArray const& bytes) : m_bytes(bytes)
{
    if (m_bytes.isEmpty())
        return;
    m_location.kind = eLoc_Buffer;
    // Points into the data block of m_bytes, so it holds only while m_bytes is unchanged. Code
    // that replaces m_bytes must set address and size again, as update() does.
    m_location.bufferAddress = m_bytes.constData();
    m_location.bufferSize = unsigned(m_bytes.size());
    open();
}

kvlr_ColorProfile_OSX::kvlr_ColorProfile_OSX(QString const& path)
{
    m_location.kind = eLoc_Path;
    m_location.path = path;
    open();
}

// Borrows ref and leaves it with the caller. Its bytes are copied, parsed again by the byte
// constructor and swapped in; a null ref leaves an empty, invalid object.
kvlr_ColorProfile_OSX::kvlr_ColorProfile_OSX(CmsProfile const* ref)
{
    if (!ref)
        return;
    const std::vector<uint8_t>& b = ref->bytes();
    kvlr_ColorProfile_OSX copy(QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())));
    swap(copy);
}

kvlr_ColorProfile_OSX::kvlr_ColorProfile_OSX(kvlr_ColorProfileIF const& other)
{
    // A source of another class, such as a DCP profile, leaves the new object empty, and so does
    // an invalid one.
    const kvlr_ColorProfile_OSX* icc = dynamic_cast<const kvlr_ColorProfile_OSX*>(&other);
    if (!icc || !icc->isValid())
        return;
    // Copies where the source came from, not its parsed state: a path is opened again from disk
    // and a buffer is parsed again, so edits made with setXYZTag or setTRCTag do not carry over.
    if (icc->m_location.kind == eLoc_Path) {
        kvlr_ColorProfile_OSX copy(icc->m_location.path);
        swap(copy);
    } else {
        kvlr_ColorProfile_OSX copy(icc->m_bytes);
        swap(copy);
    }
}

kvlr_ColorProfile_OSX::~kvlr_ColorProfile_OSX() = default;

void kvlr_ColorProfile_OSX::open()
{
    if (m_location.kind == eLoc_Path) {
        m_ref = CmsProfile::fromFile(localPath(m_location.path));
    } else if (m_location.kind == eLoc_Buffer && m_location.bufferAddress && m_location.bufferSize) {
        m_ref = CmsProfile::fromBytes(m_location.bufferAddress, m_location.bufferSize);
    }
    // A failed open also drops the location and the bytes, so no half-open object remains.
    if (!m_ref)
        clear();
}

void kvlr_ColorProfile_OSX::clear()
{
    m_ref.reset();
    m_location = ProfileLocation();
    m_bytes.clear();
}

void kvlr_ColorProfile_OSX::swap(kvlr_ColorProfile_OSX& other)
{
    // QByteArray::swap keeps each data block, so buffer locations stay valid.
    m_bytes.swap(other.m_bytes);
    // Must move together with the bytes, because a buffer location holds an address inside them.
    std::swap(m_location, other.m_location);
    m_ref.swap(other.m_ref);
}

void swap(kvlr_ColorProfile_OSX& a, kvlr_ColorProfile_OSX& b)
{
    a.swap(b);
}

// ---- state --------------------------------------------------------------

bool kvlr_ColorProfile_OSX::isValid() const
{
    if (!m_ref)
        return false;
    if (m_location.kind == eLoc_Path)
        return isValidPathBased();
    if (m_location.kind == eLoc_Buffer)
        return isValidBufferBased();
    return false;
}

bool kvlr_ColorProfile_OSX::isValidPathBased() const
{
    // The file must still be there: a path profile turns invalid once its file is deleted,
    // although the parsed copy stays in memory.
    return !m_location.path.isEmpty() && QFileInfo::exists(m_location.path);
}

bool kvlr_ColorProfile_OSX::isValidBufferBased() const
{
    return m_location.bufferAddress && m_location.bufferSize != 0;
}

CmsProfile* kvlr_ColorProfile_OSX::profileRef() const
{
    return m_ref.get();
}

kvlr_ColorProfile_OSX::ProfileLocation kvlr_ColorProfile_OSX::profileLoc() const
{
    return m_location;
}

void kvlr_ColorProfile_OSX::clearProfileLoc()
{
    m_location = ProfileLocation();
}

void kvlr_ColorProfile_OSX::clearProfileRef()
{
    // Afterwards isValid() is false and readTag() returns CmsErrBadProfile, while the location
    // stays set.
    m_ref.reset();
}

bool kvlr_ColorProfile_OSX::getHeader(CmsHeader* header) const
{
    if (!header || !m_ref)
        return false;
    *header = m_ref->header();
    return true;
}

kvlr_ColorProfileIF::eColorSpace kvlr_ColorProfile_OSX::dataColorSpace() const
{
    return eColorSpace(m_ref ? m_ref->header().dataColorSpace : kNoSpace);
}

kvlr_ColorProfileIF::eColorSpace kvlr_ColorProfile_OSX::profileConnectionSpace() const
{
    return eColorSpace(m_ref ? m_ref->header().connectionSpace : kNoSpace);
}

kvlr_ColorProfileIF::eProfileClass kvlr_ColorProfile_OSX::profileClass() const
{
    return eProfileClass(m_ref ? m_ref->header().deviceClass : kNoSpace);
}

QByteArray kvlr_ColorProfile_OSX::buffer() const
{
    // The file is read anew on each call, so changes held only in the open profile do not show. A
    // file that cannot be read gives an empty array.
    if (m_location.kind == eLoc_Path) {
        QByteArray bytes;
        if (platform::readRegularFile(m_location.path, kMaxListedProfileBytes, &bytes) != platform::ReadFileOk)
            return QByteArray();
        return bytes;
    }
    if (m_location.kind == eLoc_Buffer)
        return m_bytes;
    return QByteArray();
}

QString kvlr_ColorProfile_OSX::path() const
{
    return m_location.kind == eLoc_Path ? m_location.path : QString();
}

// ---- tags ---------------------------------------------------------------

int kvlr_ColorProfile_OSX::readTag(unsigned int sig, std::vector<unsigned char>* out) const
{
    if (!m_ref)
        return CmsErrBadProfile;
    return m_ref->readTag(sig, out);
}

QString kvlr_ColorProfile_OSX::description() const
{
    std::vector<unsigned char> tag;
    std::string text;
    if (readTag(kTagDesc, &tag) != CmsOk || !CmsReadDescriptionUtf8(tag.data(), tag.size(), &text))
        return QString();
    return QString::fromUtf8(text.data(), int(text.size()));
}

bool kvlr_ColorProfile_OSX::getTextTag(eTagID tag, QString& text) const
{
    std::vector<unsigned char> bytes;
    std::string s;
    if (readTag(TagID(tag), &bytes) != CmsOk || CmsReadTextType(bytes.data(), bytes.size(), &s) != CmsTagOk)
        return false;
    // Written only on success, so a failed call leaves the caller's text as it was.
    text = QString::fromUtf8(s.data(), int(s.size()));
    return true;
}

bool kvlr_ColorProfile_OSX::getMatrixTag(eTagID tag, double (*m)[3]) const
{
    std::vector<unsigned char> bytes;
    // The size is tested before the type, because reading the type from an empty tag would run
    // past its end.
    if (readTag(TagID(tag), &bytes) != CmsOk || bytes.size() < kMinMatrixTag || CmsGetU32(bytes.data()) != kTypeSf32)
        return false;
    std::vector<double> values;
    if (CmsReadS15Fixed16Array(bytes.data(), bytes.size(), &values) != CmsTagOk || values.size() < kMatrixEntries)
        return false;
    // A null m only asks whether the tag is readable. Otherwise the numbers fill row after row:
    // value 5 goes to m[1][2].
    if (m) {
        for (size_t i = 0; i < kMatrixEntries; ++i)
            m[i / 3][i % 3] = values[i];
    }
    return true;
}

bool kvlr_ColorProfile_OSX::getXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor& xyz, int* err) const
{
    std::vector<unsigned char> bytes;
    int status = readTag(TagID(tag), &bytes);
    // Other platform statuses go out unchanged; running out of memory gets this method's own code,
    // 2.
    if (status == CmsErrNoMemory)
        status = kErrNoMemory;
    if (status != CmsOk) {
        setErr(err, status);
        return false;
    }
    double v[3];
    const int r = CmsReadXYZType(bytes.data(), bytes.size(), v);
    if (r != CmsTagOk) {
        setErr(err, r == CmsTagShort ? kErrShortTag : kErrWrongType);
        return false;
    }
    // Reached only with three decoded values, so a failed call leaves xyz as it was.
    xyz.x = v[0];
    xyz.y = v[1];
    xyz.z = v[2];
    setErr(err, 0);
    return true;
}

bool kvlr_ColorProfile_OSX::setXYZTag(eTagID tag, kvlr_ColorimetryIF::xyzColor const& xyz, int* err)
{
    std::vector<unsigned char> bytes;
    int status = readTag(TagID(tag), &bytes);
    if (status == CmsErrNoMemory)
        status = kErrNoMemory;
    if (status != CmsOk) {
        setErr(err, status);
        return false;
    }
    // Only an existing XYZ tag can be changed: its length and 8 header bytes are kept, and the
    // three numbers behind them are overwritten in place.
    if (bytes.size() < kMinXYZTag || CmsGetU32(bytes.data()) != kTypeXYZ) {
        setErr(err, bytes.size() < kMinXYZTag ? kErrShortTag : kErrWrongType);
        return false;
    }
    const double v[3] = {xyz.x, xyz.y, xyz.z};
    for (int i = 0; i < 3; ++i) {
        // Rounds to s15Fixed16: 0.9642 * 65536 + 0.5 is about 63190.3, floored to 63190. Values
        // beyond the 32-bit range are clamped first, because converting them to int32_t would be
        // undefined. The further cast to uint32_t keeps the two's complement bits of a negative
        // number, so -0.5 becomes 0xFFFF8000.
        const double fixed = std::floor(v[i] * 65536.0 + 0.5);
        const double clamped = std::min(std::max(fixed, -2147483648.0), 2147483647.0);
        CmsPutU32(bytes.data() + 8 + 4 * i, uint32_t(int32_t(clamped)));
    }
    // The change stays in the open profile; the file or buffer is unchanged.
    status = m_ref->writeTag(TagID(tag), bytes.data(), bytes.size());
    setErr(err, status);
    return status == CmsOk;
}

bool kvlr_ColorProfile_OSX::getTRCTag(eTagID tag, std::vector<int>& table, double* gamma) const
{
    // Outputs are reset before reading, so a failed call leaves an empty table and a gamma of 0.
    table.clear();
    if (gamma)
        *gamma = 0.0;
    std::vector<unsigned char> bytes;
    std::vector<uint16_t> entries;
    double g = 0.0;
    if (readTag(TagID(tag), &bytes) != CmsOk
        || CmsReadCurveType(bytes.data(), bytes.size(), &entries, &g) != CmsTagOk)
        return false;
    // No entries means that the curve is a plain exponent. With a table, gamma stays 0, so callers
    // tell the two forms apart by whether the table is empty.
    if (entries.empty()) {
        if (gamma)
            *gamma = g;
        return true;
    }
    table.assign(entries.begin(), entries.end());
    return true;
}

bool kvlr_ColorProfile_OSX::setTRCTag(eTagID tag, double gamma)
{
    std::vector<unsigned char> bytes;
    // Needs an existing 'curv' tag. A parametric curve is refused, because its bytes are laid out
    // differently.
    if (readTag(TagID(tag), &bytes) != CmsOk || bytes.size() < kMinCurvTag || CmsGetU32(bytes.data()) != kTypeCurv)
        return false;
    // Rounds to u8Fixed8: 2.2 * 256 + 0.5 = 563.7 is stored as 563, which reads back as about
    // 2.199. Negative gammas become 0, and the largest word, 65535, stands for just under 256.
    const double word = std::min(std::max(std::floor(gamma * 256.0 + 0.5), 0.0), 65535.0);
    // A count of 1 makes the single entry an exponent instead of a table. The tag keeps its
    // length, so the rest of a former table stays behind the two bytes in use.
    CmsPutU32(bytes.data() + 8, 1);
    CmsPutU16(bytes.data() + 12, uint16_t(word));
    return m_ref->writeTag(TagID(tag), bytes.data(), bytes.size()) == CmsOk;
}

bool kvlr_ColorProfile_OSX::getProfileTag(unsigned int sig, unsigned int* size, void* data, int* err)
{
    if (!m_ref || !size) {
        setErr(err, m_ref ? CmsErrBadArgument : CmsErrBadProfile);
        return false;
    }
    size_t tagSize = 0;
    // A false result with err 0 is how callers tell this case from a failed read.
    if (m_ref->tagSize(sig, &tagSize) != CmsOk) {
        setErr(err, 0);  // no such tag
        return false;
    }
    if (!data) {
        *size = unsigned(tagSize);
        setErr(err, 0);
        return true;
    }
    size_t n = *size;
    const int status = m_ref->readTag(sig, data, &n);
    // Too small: nothing copied, the needed size reported.
    *size = unsigned(n);
    setErr(err, status);
    return status == CmsOk;
}

bool kvlr_ColorProfile_OSX::setProfileTag(unsigned int sig, unsigned int* size, void* data, int* err)
{
    if (!m_ref || !size || !data) {
        setErr(err, m_ref ? CmsErrBadArgument : CmsErrBadProfile);
        return false;
    }
    // The parsed profile changes first, then update() stores it. When storing fails the call
    // returns false, but the open profile already has the new tag.
    int status = m_ref->writeTag(sig, data, *size);
    if (status == CmsOk)
        status = update();
    setErr(err, status);
    return status == CmsOk;
}

int kvlr_ColorProfile_OSX::update()
{
    // The whole profile is stored, not just one tag, so earlier edits from setXYZTag or setTRCTag
    // reach the file or buffer as well.
    const std::vector<uint8_t>& b = m_ref->bytes();
    if (m_location.kind == eLoc_Path) {
        return platform::writeFileAtomic(localPath(m_location.path), b.data(), b.size()) ? CmsOk : CmsErrFile;
    }
    if (m_location.kind == eLoc_Buffer) {
        // The assignment can release the block that the old address pointed to, so address and
        // size are taken again from the new one.
        m_bytes = QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
        m_location.bufferAddress = m_bytes.constData();
        m_location.bufferSize = unsigned(m_bytes.size());
    }
    return CmsOk;
}

// ---- signature conversions ----------------------------------------------

unsigned long kvlr_ColorProfile_OSX::TagID(eTagID tag) { return static_cast<unsigned long>(tag); }
// The enum has a fixed 32-bit underlying type, so a signature it does not list keeps its value
// through the cast.
kvlr_ColorProfileIF::eTagID kvlr_ColorProfile_OSX::TagID(unsigned long tag) { return eTagID(tag); }
unsigned long kvlr_ColorProfile_OSX::ColorSpace(eColorSpace space) { return static_cast<unsigned long>(space); }
kvlr_ColorProfileIF::eColorSpace kvlr_ColorProfile_OSX::ColorSpace(unsigned long space) { return eColorSpace(space); }
unsigned long kvlr_ColorProfile_OSX::ProfileClass(eProfileClass cls) { return static_cast<unsigned long>(cls); }
kvlr_ColorProfileIF::eProfileClass kvlr_ColorProfile_OSX::ProfileClass(unsigned long cls) { return eProfileClass(cls); }

std::set<unsigned long> kvlr_ColorProfile_OSX::ColorSpaces(std::set<eColorSpace> const& spaces)
{
    std::set<unsigned long> out;
    for (eColorSpace s : spaces)
        out.insert(ColorSpace(s));
    return out;
}

std::set<kvlr_ColorProfileIF::eColorSpace> kvlr_ColorProfile_OSX::ColorSpaces(std::set<unsigned long> const& spaces)
{
    std::set<eColorSpace> out;
    for (unsigned long s : spaces)
        out.insert(ColorSpace(s));
    return out;
}

std::set<unsigned long> kvlr_ColorProfile_OSX::ProfileClasses(std::set<eProfileClass> const& classes)
{
    std::set<unsigned long> out;
    for (eProfileClass c : classes)
        out.insert(ProfileClass(c));
    return out;
}

std::set<kvlr_ColorProfileIF::eProfileClass>
kvlr_ColorProfile_OSX::ProfileClasses(std::set<unsigned long> const& classes)
{
    std::set<eProfileClass> out;
    for (unsigned long c : classes)
        out.insert(ProfileClass(c));
    return out;
}

// ---- folders and installed profiles ---------------------------------------

QString kvlr_ColorProfile_OSX::profileBasePath(kvlr_ColorProfileIF::eProfileDomain domain)
{
    switch (domain) {
    case kvlr_ColorProfileIF::ePD_System:
        return profileBasePath_System();
    case kvlr_ColorProfileIF::ePD_Local:
        return profileBasePath_Local();
    // Also catches values outside the enum, which the overload taking a short can pass in.
    default:
        return profileBasePath_User();
    }
}

QString kvlr_ColorProfile_OSX::profileBasePath_User()
{
    return cachedFolder(m_profileBasePath_User, lookupUser);
}

QString kvlr_ColorProfile_OSX::profileBasePath_Local()
{
    return cachedFolder(m_profileBasePath_Local, lookupLocal);
}

QString kvlr_ColorProfile_OSX::profileBasePath_System()
{
    return cachedFolder(m_profileBasePath_System, lookupSystem);
}

short kvlr_ColorProfile_OSX::profileBasePath(short domain, char* buf, unsigned long size)
{
    QString folder = profileBasePath(kvlr_ColorProfileIF::eProfileDomain(domain));
    if (folder.isEmpty())
        return short(CmsErrFile);
    // This overload returns folders without the final slash. A lone "/" is kept, since cutting it
    // would leave an empty path.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QByteArray bytes = QFile::encodeName(folder);
    // The terminating zero needs a byte of its own: a path of 20 bytes needs a size of 21, and 20
    // is refused.
    if (!buf || size <= static_cast<unsigned long>(bytes.size()))
        return short(CmsErrSmallBuffer);
    std::memcpy(buf, bytes.constData(), size_t(bytes.size()) + 1);
    return 0;
}

namespace {

// Reads the header, the tag table and the description tag of a profile file,
// nothing else. False for a file that is no regular file or no whole profile:
// a wrong signature, a declared size beyond the file, or a tag table or tag
// that runs past the declared size. An unreadable description leaves
// description empty.
bool readProfileSummary(const QString& path, unsigned long* profileClass, unsigned long* colorSpace,
                        QString* description)
{
    QFile file;
    if (platform::openRegularFile(path, kMaxListedProfileBytes, &file) != platform::ReadFileOk)
        return false;
    const QByteArray head = file.read(qint64(kHeaderBytes + kTagCountBytes));
    if (head.size() != int(kHeaderBytes + kTagCountBytes))
        return false;
    const uint8_t* h = reinterpret_cast<const uint8_t*>(head.constData());
    const uint64_t declared = CmsGetU32(h);
    const uint64_t count = CmsGetU32(h + kHeaderBytes);
    // The table has to fit into the declared size: 10 tags need 128 + 4 + 10 * 12 = 252 bytes. The
    // limit on the count also bounds the read that follows, to 12288 bytes.
    if (CmsGetU32(h + kMagicOffset) != kMagic || declared > uint64_t(file.size()) || count > kMaxListedTags
        || kHeaderBytes + kTagCountBytes + count * kTagEntryBytes > declared)
        return false;
    const QByteArray table = file.read(qint64(count * kTagEntryBytes));
    if (table.size() != int(count * kTagEntryBytes))
        return false;
    uint64_t descOffset = 0;
    uint64_t descSize = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(table.constData()) + i * kTagEntryBytes;
        const uint64_t offset = CmsGetU32(e + 4);
        const uint64_t size = CmsGetU32(e + 8);
        // Both fields have 32 bits but are added in 64, so offset 0xFFFFFFF0 with size 0x20 gives
        // the true sum instead of wrapping to 0x10 and passing the test.
        if (offset + size > declared)
            return false;
        // When the signature occurs more than once, the last entry wins.
        if (CmsGetU32(e) == kTagDesc) {
            descOffset = offset;
            descSize = size;
        }
    }
    *profileClass = CmsGetU32(h + 12);
    *colorSpace = CmsGetU32(h + 16);
    // The file already counts as a profile here, so trouble with the description leaves the text
    // empty and the function still returns true.
    description->clear();
    if (descSize > 0 && descSize <= kMaxListedDescriptionBytes && file.seek(qint64(descOffset))) {
        const QByteArray tag = file.read(qint64(descSize));
        std::string text;
        if (tag.size() == int(descSize)
            && CmsReadDescriptionUtf8(reinterpret_cast<const uint8_t*>(tag.constData()), size_t(tag.size()), &text))
            *description = QString::fromUtf8(text.data(), int(text.size()));
    }
    return true;
}

} // namespace

std::vector<kvlr_ColorProfile_OSX::ProfileInfo> kvlr_ColorProfile_OSX::getProfileInfoList()
{
    std::vector<ProfileInfo> list;
    // Searched in this order, with subfolders. Entries are not compared, so a profile installed in
    // two folders appears twice.
    const QString folders[] = {profileBasePath_User(), profileBasePath_Local(), profileBasePath_System()};
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        QDirIterator it(folder, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ProfileInfo info{QFileInfo(path).absoluteFilePath(), 0, 0, QString()};
            // Other files lying in these folders fail the summary and are left out; the file
            // extension plays no part.
            if (readProfileSummary(path, &info.profileClass, &info.colorSpace, &info.description))
                list.push_back(info);
        }
    }
    return list;
}

// The listed profiles of the classes and spaces (all when empty), by path.
static std::vector<kvlr_ColorProfile_OSX::ProfileInfo> profileInfos(std::set<unsigned long> const& classes,
                                                                    std::set<unsigned long> const& spaces)
{
    std::vector<kvlr_ColorProfile_OSX::ProfileInfo> infos;
    // The folders are walked again on each call, so newly installed profiles appear without a
    // restart.
    for (const kvlr_ColorProfile_OSX::ProfileInfo& info : kvlr_ColorProfile_OSX::getProfileInfoList()) {
        if (!classes.empty() && !classes.count(info.profileClass))
            continue;
        if (!spaces.empty() && !spaces.count(info.colorSpace))
            continue;
        infos.push_back(info);
    }
    // Directory iteration has no fixed order, so sorting by path makes the result repeatable.
    std::stable_sort(infos.begin(), infos.end(),
                     [](const kvlr_ColorProfile_OSX::ProfileInfo& a, const kvlr_ColorProfile_OSX::ProfileInfo& b) {
                         return a.path < b.path;
                     });
    return infos;
}

QStringList kvlr_ColorProfile_OSX::getProfilePathList(std::set<unsigned long> const& classes,
                                                      std::set<unsigned long> const& spaces)
{
    QStringList out;
    for (const ProfileInfo& info : profileInfos(classes, spaces))
        out.append(info.path);
    return out;
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile_OSX::getProfileList(std::set<unsigned long> const& classes,
                                                                       std::set<unsigned long> const& spaces)
{
    ProfileList list;
    for (const ProfileInfo& info : profileInfos(classes, spaces)) {
        // Without a description, the file name up to its first dot serves as the display name.
        const QString name = info.description.isEmpty() ? QFileInfo(info.path).baseName() : info.description;
        // The infos arrive in ascending path order and equal names are put in front, so profiles
        // of the same name end up in descending path order.
        insertSorted(list, ProfileListEntry(name, info.path),
                     [](const ProfileListEntry& a, const ProfileListEntry& b) { return a.name < b.name; });
    }
    return list;
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile_OSX::getProfileList(std::set<eProfileClass> const& classes,
                                                                       std::set<eColorSpace> const& spaces)
{
    // Empty sets convert to empty sets and so still match everything.
    return getProfileList(ProfileClasses(classes), ColorSpaces(spaces));
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile_OSX::getInputProfileList(std::set<eColorSpace> const& spaces)
{
    return getProfileList(std::set<unsigned long>{kClassInput}, ColorSpaces(spaces));
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile_OSX::getOutputProfileList(std::set<eColorSpace> const& spaces)
{
    return getProfileList(std::set<unsigned long>{kClassOutput}, ColorSpaces(spaces));
}

kvlr_ColorProfileIF::ProfileList kvlr_ColorProfile_OSX::getColorSpaceProfileList(std::set<eColorSpace> const& spaces)
{
    // Display profiles are included because RGB working spaces such as sRGB are commonly stored
    // with that class.
    return getProfileList(std::set<unsigned long>{kClassSpace, kClassDisplay}, ColorSpaces(spaces));
}

// ---- default, system and display profiles ---------------------------------

kvlr_ColorProfile_OSX* kvlr_ColorProfile_OSX::createXYZProfile()
{
    // An override whose file is missing is passed over and a generated profile is used. Without
    // the existence check, a missing path would give the caller an invalid object.
    if (!overridePath(m_override_XYZ_Profile_Path).isEmpty()) {
        const QString p = profileXYZPath();
        if (!p.isEmpty() && QFileInfo::exists(p))
            return new (std::nothrow) kvlr_ColorProfile_OSX(p);
    }
    return fromRef(getXYZProfileRef());
}

kvlr_ColorProfile_OSX* kvlr_ColorProfile_OSX::createLabProfile()
{
    if (!overridePath(m_override_LAB_Profile_Path).isEmpty()) {
        const QString p = profileLabPath();
        if (!p.isEmpty() && QFileInfo::exists(p))
            return new (std::nothrow) kvlr_ColorProfile_OSX(p);
    }
    return fromRef(getLabProfileRef());
}

std::unique_ptr<CmsProfile> kvlr_ColorProfile_OSX::getXYZProfileRef()
{
    return CmsProfile::makeXyz("Generic XYZ Profile", std::string());
}

std::unique_ptr<CmsProfile> kvlr_ColorProfile_OSX::getLabProfileRef()
{
    return CmsProfile::makeLab(4, "Generic Lab Profile", std::string());
}

kvlr_ColorProfile_OSX* kvlr_ColorProfile_OSX::createSysProfile()
{
    return fromRef(getSysProfileRef());
}

std::unique_ptr<CmsProfile> kvlr_ColorProfile_OSX::getSysProfileRef()
{
    return profileOfScreen(0);
}

kvlr_ColorProfile_OSX* kvlr_ColorProfile_OSX::createMonitorProfile(QPoint const& globalPos)
{
    return fromRef(getMonitorProfileRef(globalPos));
}

std::unique_ptr<CmsProfile> kvlr_ColorProfile_OSX::getMonitorProfileRef(QPoint const& globalPos)
{
    // The screen list needs a QGuiApplication, so a console program gets null here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        return nullptr;
    // The position in the screen list serves as the display id, the same numbering that
    // screenExists() checks.
    const int index = QGuiApplication::screens().indexOf(screen);
    return index < 0 ? nullptr : profileOfScreen(unsigned(index));
}

kvlr_ColorProfile_OSX* kvlr_ColorProfile_OSX::createMonitorProfileFromId(unsigned int displayId)
{
    return fromRef(getMonitorProfileRefFromId(displayId));
}

std::unique_ptr<CmsProfile> kvlr_ColorProfile_OSX::getMonitorProfileRefFromId(unsigned int displayId)
{
    return screenExists(displayId) ? profileOfScreen(displayId) : nullptr;
}

bool kvlr_ColorProfile_OSX::getSysProfile(unsigned int displayId, QString* path, int* err)
{
    // Display profiles come from the X server's root window, never from a
    // file, so there is no path to give.
    Q_UNUSED(path);
    // err tells the cases apart: CmsErrFile for an existing display, CmsErrBadArgument for an
    // unknown one.
    setErr(err, screenExists(displayId) ? CmsErrFile : CmsErrBadArgument);
    return false;
}

bool kvlr_ColorProfile_OSX::setSysProfile(unsigned int displayId, QString path, int* err)
{
    // The desktop's colour manager owns display profiles; the profile is only
    // checked.
    int status = CmsOk;
    // The result is false even for a good profile. err holds the status from opening an unusable
    // file, and otherwise the same display codes as in getSysProfile.
    if (!CmsProfile::fromFile(localPath(path), &status)) {
        setErr(err, status);
        return false;
    }
    setErr(err, screenExists(displayId) ? CmsErrFile : CmsErrBadArgument);
    return false;
}

void kvlr_ColorProfile_OSX::setOverride_XYZ_Profile_Path(QString path)
{
    // Takes effect for later calls; objects already opened from the former path keep it.
    QMutexLocker lock(&staticsMutex());
    m_override_XYZ_Profile_Path = path;
}

void kvlr_ColorProfile_OSX::setOverride_LAB_Profile_Path(QString path)
{
    QMutexLocker lock(&staticsMutex());
    m_override_LAB_Profile_Path = path;
}

// ---- named standard profiles ------------------------------------------------

QString kvlr_ColorProfile_OSX::profileSRGBPath()
{
    return platform::standardProfilePath(platform::StandardProfile::SRGB);
}

QString kvlr_ColorProfile_OSX::profileAdobeRGBPath()
{
    return platform::standardProfilePath(platform::StandardProfile::AdobeRGB1998);
}

QString kvlr_ColorProfile_OSX::profileGenericRGBPath()
{
    return platform::standardProfilePath(platform::StandardProfile::GenericRGB);
}

QString kvlr_ColorProfile_OSX::profileIsoCoatedCMYKPath()
{
    // A CMYK press profile cannot be made from primaries; it is looked for
    // in the local folder only.
    return profileBasePath_Local() + QLatin1String(kIsoCoatedName);
}

QString kvlr_ColorProfile_OSX::profileXYZPath()
{
    // Returns the override without checking that its file exists, so createXYZProfile tests that
    // itself.
    const QString override = overridePath(m_override_XYZ_Profile_Path);
    return !override.isEmpty() ? override : platform::standardProfilePath(platform::StandardProfile::GenericXYZ);
}

QString kvlr_ColorProfile_OSX::profileLabPath()
{
    const QString override = overridePath(m_override_LAB_Profile_Path);
    return !override.isEmpty() ? override : platform::standardProfilePath(platform::StandardProfile::GenericLab);
}
