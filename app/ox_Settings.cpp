#include "ox_Settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "PlatformFiles.h"
#include "PlatformFolders.h"

namespace {

const char kAutoJobsList[] = "autoJobsList";
const char kDisabledJobsList[] = "disabledJobsList";
const char kFixedJobsList[] = "fixedJobsList";
const char kSortingJobsAuto[] = "sortingJobsAuto";
const char kShowIntro[] = "showIntro";
const char kColorDeltaEThresholdLower[] = "colorDeltaEThresholdLower";
const char kColorDeltaEThresholdUpper[] = "colorDeltaEThresholdUpper";
const char kNeutralDeltaEThreshold[] = "neutralDeltaEThreshold";
const char kNeutralLightThreshold[] = "neutralLightThreshold";
const char kNeutralChromaThreshold[] = "neutralChromaThreshold";
const char kOverallDeltaEThreshold[] = "overallDeltaEThreshold";
const char kLanguage[] = "language";
const char kLastJobID[] = "lastJobID";
const char kPickerRadius[] = "pickerRadius";
// The private copy of a linked settings file, in this process's work folder.
const char kPrivateCopyName[] = "settings.conf";
// Beside the settings file while it is saved: the earlier file.
const char kEarlierSuffix[] = ".earlier";

QString fixedKey(const QString& name) { return QLatin1Char('/') + name; }

// A user-interface language is two ASCII letters.
bool isLanguageCode(const QString& code)
{
    if (code.size() != 2)
        return false;
    for (const QChar c : code) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')))
            return false;
    }
    return true;
}

// A link that ends at an existing regular file of this user: followed, as
// Qt's own settings follow it (the file is replaced in its own folder).
bool isLinkToOwnFile(const QString& link)
{
    struct stat st;
    return ::stat(QFile::encodeName(link).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The path with every link resolved; the path itself when it cannot be.
QString resolvedPath(const QString& path)
{
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return path;
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

// Whether path may not be written by this process: checked with its
// effective rights, as the write itself was.
bool mayNotWrite(const QString& path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

// Why the settings file at path could not be written, as an errno: the
// rights of the file or of its folder where the new file is made (EACCES,
// EPERM, EROFS), else the failure of a file of the settings' size written
// beside it (ENOSPC, EIO, ...); 0 when neither tells.
int settingsWriteError(const QString& path)
{
    const QString file = resolvedPath(path);
    const QString folder = QFileInfo(file).absolutePath();
    if ((QFileInfo::exists(file) && mayNotWrite(file, W_OK)) || mayNotWrite(folder, W_OK | X_OK))
        return errno;
    const std::string probe = QFile::encodeName(file).toStdString() + ".probe";
    const std::string bytes(size_t(qMax<qint64>(QFileInfo(file).size(), 1)), '\n');
    if (!platform::writeFileAtomic(probe, bytes.data(), bytes.size()))
        return errno;
    ::unlink(probe.c_str());
    return 0;
}

} // namespace

const double ox_Settings::cDefaultColorDeltaEThresholdLower = 5.0;
const double ox_Settings::cDefaultColorDeltaEThresholdUpper = 10.0;
const double ox_Settings::cDefaultNeutralDeltaEThreshold = 3.5;
const double ox_Settings::cDefaultNeutralLightThreshold = 2.5;
const double ox_Settings::cDefaultNeutralChromaThreshold = 2.5;
const double ox_Settings::cDefaultOverallDeltaEThreshold = 5.0;
const int ox_Settings::cDefaultPickerRadius = 2;

ox_Settings* ox_Settings::sInstance = nullptr;
// A standard mutex (constant-initialised, and seen by ThreadSanitizer).
std::mutex ox_Settings::sMutexInstance;

ox_Settings* ox_Settings::instance()
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    if (!sInstance)
        sInstance = new ox_Settings;
    return sInstance;
}

bool ox_Settings::hasInstance()
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return sInstance != nullptr;
}

void ox_Settings::destroyInstance()
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    delete sInstance;
    sInstance = nullptr;
}

ox_Settings::ox_Settings() : mSettings(new QSettings)
{
    mFileName = mSettings->fileName();
    // A settings file that is a link is followed to a regular file of the
    // user's own; any other link is read but never written through: its
    // values move to a private copy that the program's changes go to.
    if (!QFileInfo(mFileName).isSymLink() || isLinkToOwnFile(mFileName))
        return;
    mLinked = true;
    // Without a work folder the copy has no file and lives in memory only.
    QString copyPath;
    std::string folder;
    if (platform::prepareProcessWorkFolder(&folder)) {
        copyPath = QFile::decodeName(QByteArray::fromStdString(folder)) + QLatin1String(kPrivateCopyName);
        QFile::remove(copyPath);
    }
    QSettings* copy = new QSettings(copyPath, QSettings::IniFormat);
    for (const QString& key : mSettings->allKeys())
        copy->setValue(key, mSettings->value(key));
    delete mSettings;
    mSettings = copy;
}

ox_Settings::WriteProblem ox_Settings::takeWriteProblem()
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    if (!syncChanges()) {
        mWriteError = settingsWriteError(mSettings->fileName());
        return mWriteError == EACCES || mWriteError == EPERM ? WriteProblem::NoPermission : WriteProblem::NotSaved;
    }
    if (mLinked && !mLinkTold) {
        mLinkTold = true;
        return WriteProblem::Link;
    }
    return WriteProblem::None;
}

QString ox_Settings::fileName() const { return mFileName; }

int ox_Settings::writeError() const
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return mWriteError;
}

bool ox_Settings::keepsChanges() const { return !mLinked; }

void ox_Settings::reload()
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->sync();
}

// While the file is replaced, a second name holds the earlier one: a save
// that fails after the replacement (a disk whose sync fails) puts it back.
bool ox_Settings::syncChanges()
{
    // A linked file's copy without a file of its own lives in memory only.
    if (mLinked && mSettings->fileName().isEmpty())
        return true;
    const QByteArray file = QFile::encodeName(resolvedPath(mSettings->fileName()));
    const QByteArray earlier = file + kEarlierSuffix;
    ::unlink(earlier.constData());
    const bool held = ::link(file.constData(), earlier.constData()) == 0;
    mSettings->sync();
    const bool ok = mSettings->status() == QSettings::NoError;
    if (held) {
        // Onto the same file a rename does nothing: the second name goes then.
        if (!ok)
            ::rename(earlier.constData(), file.constData());
        ::unlink(earlier.constData());
    }
    return ok;
}

ox_Settings::~ox_Settings() { delete mSettings; }

QVariant ox_Settings::read(const QString& name, const QVariant& defaultValue) const
{
    const QString key = fixedKey(name);
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return mSettings->value(key, defaultValue);
}

void ox_Settings::write(const QString& name, const QVariant& value)
{
    const QString key = fixedKey(name);
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->setValue(key, value);
}

bool ox_Settings::has(const QString& name) const
{
    const QString key = fixedKey(name);
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return mSettings->contains(key);
}

double ox_Settings::readThreshold(const QString& name, double defaultValue) const
{
    bool ok = false;
    const double v = read(name, QVariant(defaultValue)).toDouble(&ok);
    return ok && std::isfinite(v) ? v : defaultValue;
}

void ox_Settings::writeThreshold(const QString& name, double value)
{
    if (std::isfinite(value))
        write(name, QVariant(value));
}

QString ox_Settings::autoJobsList() const { return read(kAutoJobsList, QString()).toString(); }
void ox_Settings::setAutoJobsList(const QString& list) { write(kAutoJobsList, list); }
bool ox_Settings::containsAutoJobsList() const { return has(kAutoJobsList); }
QString ox_Settings::disabledJobsList() const { return read(kDisabledJobsList, QString()).toString(); }
void ox_Settings::setDisabledJobsList(const QString& list) { write(kDisabledJobsList, list); }
bool ox_Settings::containsDisabledJobsList() const { return has(kDisabledJobsList); }
QString ox_Settings::fixedJobsList() const { return read(kFixedJobsList, QString()).toString(); }
void ox_Settings::setFixedJobsList(const QString& list) { write(kFixedJobsList, list); }
bool ox_Settings::containsFixedJobsList() const { return has(kFixedJobsList); }

bool ox_Settings::sortingJobsAuto() const { return read(kSortingJobsAuto, true).toBool(); }
void ox_Settings::setSortingJobsAuto(bool on) { write(kSortingJobsAuto, on); }
bool ox_Settings::containsSortingJobsAuto() const { return has(kSortingJobsAuto); }
bool ox_Settings::showIntro() const { return read(kShowIntro, true).toBool(); }
void ox_Settings::setShowIntro(bool on) { write(kShowIntro, on); }
bool ox_Settings::containsShowIntro() const { return has(kShowIntro); }

double ox_Settings::colorDeltaEThresholdLower() const
{
    return readThreshold(kColorDeltaEThresholdLower, cDefaultColorDeltaEThresholdLower);
}
void ox_Settings::setColorDeltaEThresholdLower(double value) { writeThreshold(kColorDeltaEThresholdLower, value); }
double ox_Settings::colorDeltaEThresholdUpper() const
{
    return readThreshold(kColorDeltaEThresholdUpper, cDefaultColorDeltaEThresholdUpper);
}
void ox_Settings::setColorDeltaEThresholdUpper(double value) { writeThreshold(kColorDeltaEThresholdUpper, value); }
double ox_Settings::neutralDeltaEThreshold() const
{
    return readThreshold(kNeutralDeltaEThreshold, cDefaultNeutralDeltaEThreshold);
}
void ox_Settings::setNeutralDeltaEThreshold(double value) { writeThreshold(kNeutralDeltaEThreshold, value); }
double ox_Settings::neutralLightThreshold() const
{
    return readThreshold(kNeutralLightThreshold, cDefaultNeutralLightThreshold);
}
void ox_Settings::setNeutralLightThreshold(double value) { writeThreshold(kNeutralLightThreshold, value); }
double ox_Settings::neutralChromaThreshold() const
{
    return readThreshold(kNeutralChromaThreshold, cDefaultNeutralChromaThreshold);
}
void ox_Settings::setNeutralChromaThreshold(double value) { writeThreshold(kNeutralChromaThreshold, value); }
double ox_Settings::overallDeltaEThreshold() const
{
    return readThreshold(kOverallDeltaEThreshold, cDefaultOverallDeltaEThreshold);
}
void ox_Settings::setOverallDeltaEThreshold(double value) { writeThreshold(kOverallDeltaEThreshold, value); }

QString ox_Settings::language() const
{
    const QString code = read(kLanguage, QString()).toString();
    return isLanguageCode(code) ? code : QString();
}

void ox_Settings::setLanguage(const QString& language)
{
    if (isLanguageCode(language))
        write(kLanguage, language);
}

QString ox_Settings::lastJobID() const { return read(kLastJobID, QString()).toString(); }
void ox_Settings::setLastJobID(const QString& id) { write(kLastJobID, id); }

int ox_Settings::pickerRadius() const
{
    bool ok = false;
    const int v = read(kPickerRadius, cDefaultPickerRadius).toInt(&ok);
    return ok ? v : cDefaultPickerRadius;
}
void ox_Settings::setPickerRadius(int radius) { write(kPickerRadius, radius); }

bool ox_Settings::contains(const QString& key) const
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return mSettings->contains(key);
}

QVariant ox_Settings::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return mSettings->value(key, defaultValue);
}

void ox_Settings::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->setValue(key, value);
}

void ox_Settings::beginGroup(const QString& prefix)
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->beginGroup(prefix);
}

void ox_Settings::endGroup()
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->endGroup();
}

QString ox_Settings::group() const
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return mSettings->group();
}

int ox_Settings::beginReadArray(const QString& prefix)
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    return mSettings->beginReadArray(prefix);
}

void ox_Settings::beginWriteArray(const QString& prefix, int size)
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->beginWriteArray(prefix, size);
}

void ox_Settings::endArray()
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->endArray();
}

void ox_Settings::setArrayIndex(int i)
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->setArrayIndex(i);
}

void ox_Settings::remove(const QString& key)
{
    std::lock_guard<std::mutex> lock(sMutexInstance);
    mSettings->remove(key);
}
