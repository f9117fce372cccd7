// Expert-settings sets: named copies of a job's expert settings, one file
// <sets folder>/<name>.xml each, applied to, saved from, duplicated and
// deleted for the job; and dropping the settings' temporary values.
//
// Set file (UTF-8 XML): "<Set>\n", the ExpertSettings element of the job
// file, "</Set>\n" and one more line end. The job information is not part
// of a set.
#include "OstrelQt.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include "PlatformFileNames.h"
#include "OstrelQtSaveFailure.h"
#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_jobExpertSettings.h"
#include "TraceLog.h"

namespace {

const char kSetSuffix[] = ".xml";
const char kChangedMarker[] = " (*)";
const char kSetRoot[] = "Set";
// Set files are a few kilobytes; anything far larger is no set.
const qint64 kMaxSetFileSize = 1024 * 1024;
// A set holds eight settings of a short text each (nodes, characters).
const int kMaxSetXmlNodes = 1000;
const int kMaxSetTextLength = 64 * 1024;

// The settings as the job editor names them, by their user-interface names.
struct SettingWords {
    const char* uiName;
    const char* words;
};
const SettingWords kSettingWords[] = {
    {"profileTypeCamera", QT_TRANSLATE_NOOP("OstrelQt", "Profile Type")},
    {"profileTypeICC", QT_TRANSLATE_NOOP("OstrelQt", "Profile Type")},
    {"profileOptimization", QT_TRANSLATE_NOOP("OstrelQt", "Profile Optimization")},
    {"ICCIlluminant", QT_TRANSLATE_NOOP("OstrelQt", "Illuminant")},
    {"observer", QT_TRANSLATE_NOOP("OstrelQt", "Observer")},
    {"cameraIlluminant", QT_TRANSLATE_NOOP("OstrelQt", "Temperature")},
    {"exposureOffset", QT_TRANSLATE_NOOP("OstrelQt", "Exposure Offset")},
    {"whitePoint", QT_TRANSLATE_NOOP("OstrelQt", "White Point")},
};
// Longest part of an unknown value that an alert shows (characters).
const int kShownValueLength = 40;

QString settingWords(const QString& uiName)
{
    for (const SettingWords& w : kSettingWords) {
        if (uiName == QLatin1String(w.uiName))
            return OstrelQt::tr(w.words);
    }
    return uiName;
}

QString shownValue(const QString& value)
{
    return value.size() > kShownValueLength ? value.left(kShownValueLength) + QChar(0x2026) : value;
}

QString withoutChangedMarker(const QString& name)
{
    const QLatin1String marker(kChangedMarker);
    return name.endsWith(marker) ? name.left(name.size() - marker.size()) : name;
}

// A name that may stand for a set file: a valid file name that does not start
// with "." (no hidden file, no "." or "..").
bool isUsableSetName(const QString& name)
{
    return platform::isValidFileName(name) && !name.startsWith(QLatin1Char('.'));
}

// <sets folder>/<name>.xml; empty when the name cannot be a set file name.
QString setFilePath(const QString& name)
{
    if (!isUsableSetName(name))
        return QString();
    return ox_Application::setsDirPath() + QLatin1Char('/') + name + QLatin1String(kSetSuffix);
}

// The one element named tag below root; null when there is none or several
// (several are logged as an error).
QDomElement singleElement(const QDomElement& root, const QString& tag)
{
    const QDomNodeList found = root.elementsByTagName(tag);
    if (found.size() > 1) {
        qCDebug(lcTrace) << "OstrelQt::applySet" << QStringLiteral("found multiple %1 tags").arg(tag) << "ERROR";
        return QDomElement();
    }
    return found.isEmpty() ? QDomElement() : found.at(0).toElement();
}

} // namespace

void OstrelQt::applySet(QString name)
{
    QMutexLocker lock(&m_mutex);
    const QString path = setFilePath(name);
    QByteArray bytes;
    if (!QDir(ox_Application::setsDirPath()).exists() || path.isEmpty())
        return;
    // The read gate: a regular file of a set's size holding safe XML.
    platform::XmlBounds bounds;
    bounds.maxNodes = kMaxSetXmlNodes;
    bounds.maxTextLength = kMaxSetTextLength;
    const int read = platform::readXmlFile(path, kMaxSetFileSize, &bytes, bounds);
    if (read == platform::ReadFileMissing || read == platform::ReadFileFailed)
        return;
    // A file that is no regular file, too large, beyond the bounds of a set or
    // with a DTD is not parsed at all: nothing changes and the set does not become the job's.
    if (read != platform::ReadFileOk && read != platform::ReadFileMalformed) {
        qWarning().noquote() << "set file" << path << "not read:" << platform::readFileResultText(read);
        alertWarning(tr("Set Not Applied"),
                     tr("The set \"%1\" cannot be read: its file is no set file, or it is far too large or nested "
                        "too deep. The job's settings stay as they were.")
                         .arg(name));
        return;
    }
    ox_Job* j = job();
    if (!j)
        return;

    // A file that does not parse reads like one with a wrong root.
    QDomDocument document;
    const QDomElement root =
        read == platform::ReadFileOk && document.setContent(bytes) ? document.documentElement() : QDomElement();
    if (root.tagName() != QLatin1String(kSetRoot)) {
        qCDebug(lcTrace) << "OstrelQt::applySet" << "first Node is not \"Set\", exiting";
    } else {
        const QDomElement expert = singleElement(root, QStringLiteral("ExpertSettings"));
        if (!expert.isNull()) {
            // A value that is none of its setting's choices is a bad set: nothing of it is taken.
            ox_jobExpertSettings probe;
            probe.readFromXML(expert);
            const QStringList custom = getCustomIlluminants().split(QLatin1Char('|'), Qt::SkipEmptyParts);
            if (const ox_settingItem* unlisted = probe.unlistedItem(custom)) {
                alertWarning(tr("Set Not Applied"),
                             tr("The set \"%1\" was not applied: its %2 \"%3\" is none of the choices the "
                                "program offers. The job's settings stay as they were.")
                                 .arg(name, settingWords(unlisted->uiName), shownValue(unlisted->value)));
                return;
            }
            j->expertSettings()->readFromXML(expert);
        }
        const QDomElement info = singleElement(root, QStringLiteral("JobInfo"));
        if (!info.isNull())
            j->m_jobInfo.readFromXML(info);
    }

    j->setExpertSetName(name);
    currentJob.insert(QStringLiteral("expertSetName"), name);
    publishExpertSettings(j);
    currentJob.insert(QStringLiteral("info"), j->m_jobInfo.makeUIXMLString());
}

bool OstrelQt::writeSetFile(const QString& newName)
{
    ox_Job* j = job();
    if (!j)
        return false;
    // A new set's name becomes its file name: no folder parts, no hidden or dotted names.
    // A listed set (a file may carry a dot) is written back to its own file.
    const QString path = setFilePath(newName);
    if (!ox_Job::isValidJobName(newName) && (path.isEmpty() || !QFileInfo(path).isFile())) {
        alertWarning(tr("Save Set"), tr("\"%1\" cannot be the name of a set: a name may not be empty, contain "
                                        "\".\", \"/\", \"\\\" or control characters.")
                                         .arg(newName));
        return false;
    }
    const QString text = QStringLiteral("<Set>\n") + j->expertSettings()->makeExportXMLString() +
                         QStringLiteral("</Set>\n\n");
    QString error;
    platform::SaveFailure failure = platform::SaveFailure::None;
    int err = 0;
    const bool written = QDir().mkpath(ox_Application::setsDirPath()) &&
                         platform::saveFileAtomically(path, text.toUtf8(), &error, &failure, &err);
    if (!written)
        alertCritical(tr("Save Set"), tr("The set file \"%1\" could not be written. %2")
                                          .arg(path, saveFailureText(path, failure, error, err)));
    allSets.insert(QStringLiteral("list"), parseSets());
    return written;
}

bool OstrelQt::saveSet(QString name)
{
    const QString setName = withoutChangedMarker(name);
    if (!writeSetFile(setName))
        return false;
    if (ox_Job* j = job()) {
        j->setExpertSetName(setName);
        currentJob.insert(QStringLiteral("expertSetName"), setName);
    }
    return true;
}

// The set is written from the job's settings as they are now: those of the
// chosen set as last applied, with the user's edits. False: not written, said why.
bool OstrelQt::duplicateSet(QString, QString newName) { return writeSetFile(newName); }

bool OstrelQt::doesSetExist(QString name)
{
    const QString setName = withoutChangedMarker(name);
    qCDebug(lcTrace) << "Does Set Exist ? " << setName;
    const QString path = setFilePath(setName);
    const bool exists = !path.isEmpty() && QFileInfo::exists(path);
    qCDebug(lcTrace, exists ? "yes\n" : "No\n");
    return exists;
}

void OstrelQt::deleteSet(QString name)
{
    qCDebug(lcTrace, "deleteSet\n");
    QMutexLocker lock(&m_mutex);
    if (!QDir(ox_Application::setsDirPath()).exists())
        return;
    const QString path = setFilePath(name);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QFile::remove(path);
    allSets.insert(QStringLiteral("list"), parseSets());
}

void OstrelQt::clearTemporaries()
{
    ox_Job* j = job();
    if (!j)
        return;
    j->expertSettings()->clearTemporaries();
    publishExpertSettings(j);
}
