// The lists that start-up publishes beside the jobs: expert-settings sets,
// available targets, profiles for comparison, and the target animation keys.
#include "OstrelQt.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "OstrelQtItems.h"
#include "PlatformReadFile.h"
#include "PlatformFileNames.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"
#include "TraceLog.h"

namespace {

const QChar kListSeparator = QLatin1Char('|');
const char kTargetsSub[] = "/Targets";
const char kTargetIconScheme[] = "image://targets/";
const char kTintBase[] = "blue";
const char kTintClone[] = "yellow";
// Camera illuminant "D65 + Std. Illuminant A": every target is shot twice.
const int kDualIlluminant = 1;
const char* const kProfileSuffixes[] = { ".dcp", ".icc" };

enum class OutputKind { CaptureOne, DCP, ICC };

// The order of the tests decides. A job with C1 images is CaptureOne whatever its other flags say.
// A raw job with isC1InsteadOfDCP is CaptureOne too, unless its chart file is a text file for DCP:
// then the first test fails and txtForDCP alone makes it DCP. What matches neither test is ICC.
OutputKind outputKind(const ox_Job& job)
{
    const bool txtForDCP = job.isChartImageFileTxtForDCP();
    if (job.isC1Images() || (job.isRawImages() && job.isC1InsteadOfDCP() && !txtForDCP))
        return OutputKind::CaptureOne;
    if ((job.isRawImages() && !job.isC1InsteadOfDCP()) || txtForDCP)
        return OutputKind::DCP;
    return OutputKind::ICC;
}

// A profile name without a ".dcp" or ".icc" ending (case-sensitive).
QString withoutProfileSuffix(const QString& name)
{
    // At most one ending is removed: "a.icc.dcp" becomes "a.icc".
    for (const char* suffix : kProfileSuffixes) {
        if (name.endsWith(QLatin1String(suffix)))
            return name.left(name.size() - int(qstrlen(suffix)));
    }
    return name;
}

const char kSetsSub[] = "Sets/";
const char kTemplatesSub[] = "Targets/";
const char kXmlSuffix[] = ".xml";

// Set names: the readable "*.xml" files of a folder without that suffix, by
// name. Only files ending in ".xml" itself are sets: a set's name must lead
// back to its file.
QStringList setNames(const QString& folder)
{
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({ QStringLiteral("*.xml") }, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        // The name filter of QDir ignores case, so "A.XML" gets this far and is left out here.
        if (file.endsWith(QLatin1String(kXmlSuffix)))
            names << file.left(file.size() - int(qstrlen(kXmlSuffix)));
    }
    return names;
}

} // namespace

QString OstrelQt::parseSets() const { return setNames(ox_Application::setsDirPath()).join(kListSeparator); }

// The rejected templates come from the last run of parseAvailableTargets, so that has to run
// first. An empty result means there is no file to name.
QString OstrelQt::unreadableTemplateAndSetFiles()
{
    QStringList files;
    const QString sets = ox_Application::setsDirPath();
    const QStringList setFiles = QDir(sets).entryList({ QStringLiteral("*.xml") }, QDir::Files, QDir::Name);
    for (const QString& file : setFiles) {
        if (!file.endsWith(QLatin1String(kXmlSuffix)))
            files << QLatin1String(kSetsSub) + file;
    }
    for (const QString& file : platform::undecodableFileNames(sets, QLatin1String(kXmlSuffix)))
        files << QLatin1String(kSetsSub) + file;
    for (const QString& file : m_unlistedTemplateFiles)
        files << QLatin1String(kTemplatesSub) + file;
    const QString templates = ox_Application::templatesDirPath() + QLatin1String(kTargetsSub);
    for (const QString& file : platform::undecodableFileNames(templates, QLatin1String(kXmlSuffix)))
        files << QLatin1String(kTemplatesSub) + file;
    return files.join(QStringLiteral(", "));
}

// The list owns its targets, so pointers taken from it earlier are invalid after this call.
void OstrelQt::freeAllTargets()
{
    for (ox_targetInfo* info : m_availableTargets)
        delete info;
    m_availableTargets.clear();
}

// The targets, the rejected names and the reference paths are cleared before the folder is looked
// at, so a missing folder leaves them empty instead of stale.
void OstrelQt::parseAvailableTargets()
{
    freeAllTargets();
    m_unlistedTemplateFiles.clear();
    m_templateReferences.clear();
    const QDir folder(ox_Application::templatesDirPath() + QLatin1String(kTargetsSub));
    if (!folder.exists())
        return;
    const QStringList files =
        folder.entryList({ QStringLiteral("*.xml") }, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        ox_targetInfo* info = new ox_targetInfo;
        // A template cut short, too large or too deep is left out and named; the file stays as it is.
        if (!info->readFromXML(folder.absoluteFilePath(file))) {
            delete info;
            m_unlistedTemplateFiles << file;
            continue;
        }
        // Targets are found by name: a second template of a name would never be.
        if (!info->name.isEmpty() && findTargetObject(info->name)) {
            delete info;
            m_unlistedTemplateFiles << file;
            continue;
        }
        m_availableTargets.push_back(info);
        // The path is kept as the template gave it; makeAllTargetsUIXMLString compares the
        // target's present path with it.
        m_templateReferences.insert(info->name, info->referenceFilePath);
    }
}

QString OstrelQt::settingsFilesSetAside() { return platform::filesSetAside().join(QStringLiteral(", ")); }

// Besides building the XML, this sets the selected flag of the available targets anew from the
// current job; without a job none is selected.
QString OstrelQt::makeAllTargetsUIXMLString()
{
    qCDebug(lcTrace, "----makeAllTargetsUIXMLString start\n");
    const ox_Job* j = job();
    QString xml = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<targets>\n");
    for (size_t i = 0; i < m_availableTargets.size(); ++i) {
        ox_targetInfo* info = m_availableTargets[i];
        info->selected = false;
        if (j && j->m_targets.getTargetInfo(info->name)) {
            info->selected = true;
            qCDebug(lcTrace, "----one selected\n");
        }
        // Whether the chart keeps its template's own reference file.
        const QString own = m_templateReferences.value(info->name);
        // Equal text settles it at once; otherwise QFileInfo compares the locations, so two
        // spellings of one file's path still count as the same. A template without a reference
        // file gives false.
        const bool ownReference = !own.isEmpty() && (info->referenceFilePath == own
                                                     || QFileInfo(info->referenceFilePath) == QFileInfo(own));
        QString entry = info->makeUIXMLString(true, false, int(i), false);
        entry.insert(entry.lastIndexOf(QLatin1String("</target>")),
                     QLatin1String("    <defaultReference>") + (ownReference ? QLatin1String("true")
                                                                           : QLatin1String("false")) +
                         QLatin1String("</defaultReference>\n"));
        xml += entry;
    }
    xml += QLatin1String("</targets>\n");
    qCDebug(lcTrace, "----makeAllTargetsUIXMLString end\n");
    return xml;
}

// The result is 0 for a selected first target, but also when nothing is selected or there is no
// job. The job itself is asked, so the selected flags need not be up to date.
int OstrelQt::firstSelectedTargetIndex() const
{
    const ox_Job* j = job();
    for (size_t i = 0; j && i < m_availableTargets.size(); ++i) {
        if (j->m_targets.getTargetInfo(m_availableTargets[i]->name))
            return int(i);
    }
    return 0;
}

namespace {

// The entries under the names the list shows: without their ending, and
// where several files give one name, each with its folder's name (or its
// whole folder when those agree too), so that each stays choosable.
kvlr_ColorProfileIF::ProfileList namedApart(kvlr_ColorProfileIF::ProfileList entries)
{
    const auto repeated = [&entries](const QString& name) {
        return std::count_if(entries.begin(), entries.end(),
                             [&name](const kvlr_ColorProfileIF::ProfileListEntry& e) { return e.name == name; }) > 1;
    };
    const auto withFolder = [](const QString& name, const QString& folder) {
        return name + QStringLiteral(" (") + folder + QLatin1Char(')');
    };
    // The counts below need the original names: once the first of two equal entries is renamed,
    // the second would look unique in the list itself.
    QStringList names;
    for (const kvlr_ColorProfileIF::ProfileListEntry& entry : entries)
        names << entry.name;
    for (kvlr_ColorProfileIF::ProfileListEntry& entry : entries)
        if (names.count(entry.name) > 1)
            entry.name = withFolder(entry.name, QFileInfo(entry.path).absoluteDir().dirName());
    int i = 0;
    // Example: X in /a/p, /b/p and /c/q is first named "X (p)", "X (p)" and "X (q)". Here the
    // first becomes "X (/a/p)"; after that "X (p)" occurs only once, so the second keeps it, and
    // the three names differ. The original name comes from names, since entry.name already carries
    // a folder.
    for (kvlr_ColorProfileIF::ProfileListEntry& entry : entries) {
        if (repeated(entry.name))
            entry.name = withFolder(names.at(i), QDir::toNativeSeparators(QFileInfo(entry.path).absolutePath()));
        ++i;
    }
    return entries;
}

} // namespace

// Without a current job the profiles found earlier stay, and only the published names and the
// choice are brought in line with them.
void OstrelQt::makeCompareProfilesList()
{
    if (m_currentJob) {
        bool filter = false;
        QString camera = m_currentJob->cameraName();
        kvlr_ColorProfileIF::ProfileList fetched;
        switch (outputKind(*m_currentJob)) {
        case OutputKind::CaptureOne:
            // The names are compared with the camera name written without spaces, so "Cam X 10"
            // looks for names starting with "CamX10".
            camera.remove(QLatin1Char(' '));
            fetched = kvlr_ColorProfileIF::getInputProfileList({});
            filter = true;
            break;
        case OutputKind::DCP:
            fetched = kvlr_ColorProfileDCPIF::getDcpProfileList();
            filter = true;
            break;
        case OutputKind::ICC:
            fetched = kvlr_ColorProfileIF::getInputProfileList({});
            break;
        }
        kvlr_ColorProfileIF::ProfileList taken;
        // The prefix is tested before the ending is cut off and folders are added. An empty camera
        // name is a prefix of any name and lets the whole list through.
        for (const kvlr_ColorProfileIF::ProfileListEntry& entry : fetched)
            if (!filter || entry.name.startsWith(camera))
                taken.emplace_back(withoutProfileSuffix(entry.name), entry.path);
        compareProfilesList = namedApart(taken);
    }

    QStringList names;
    for (const kvlr_ColorProfileIF::ProfileListEntry& entry : compareProfilesList)
        names << entry.name;
    allProfiles.insert(QStringLiteral("list"), names.join(kListSeparator));

    // The choice is one of this list, its path that of its entry.
    const QString current = currentJob.value(QStringLiteral("compareProfileName")).toString();
    // A choice that is no longer listed falls back to the first entry, or to an empty name when
    // the list is empty. The called method also sets the path, hence the early return.
    if (!names.contains(current)) {
        selectedProfileCompareChanged(names.value(0));
        return;
    }
    // The name stays, but it may now belong to another file, so its path is taken again.
    for (const kvlr_ColorProfileIF::ProfileListEntry& entry : compareProfilesList) {
        if (entry.name == current) {
            compareProfilePath = entry.path;
            break;
        }
    }
}

// The path is settled before the image widget and publishComparedProfile are reached. A name that
// is not in the list leaves it empty, and an active comparison then gets that empty path.
void OstrelQt::selectedProfileCompareChanged(QString profileName)
{
    currentJob.insert(QStringLiteral("compareProfileName"), profileName);
    compareProfilePath.clear();
    for (const kvlr_ColorProfileIF::ProfileListEntry& entry : compareProfilesList) {
        if (entry.name == profileName) {
            compareProfilePath = entry.path;
            break;
        }
    }
    if (compareActive && m_imageWidget)
        m_imageWidget->setImageProfile(compareProfilePath);
    publishComparedProfile();
}

void OstrelQt::setTargets4UIAnimation(int previous, int current)
{
    ox_Job* j = job();
    const bool dual = j && j->expertSettings()->illuminantCameraVal() == kDualIlluminant;
    auto iconAndTint = [&](int index, QString& icon, QString& tint) {
        const ox_targetInfo* info = j ? j->m_targets.at(index) : nullptr;
        if (index >= 0 && info) {
            icon = QLatin1String(kTargetIconScheme) + j->humanReadableJobName() + QLatin1Char('.') +
                   QString::number(index);
            if (dual)
                tint = QLatin1String(info->isClone ? kTintClone : kTintBase);
        }
        if (dual && tint.isEmpty())
            tint = QLatin1String(kTintBase);
    };
    QString previousIcon, previousTint, currentIcon, currentTint;
    iconAndTint(previous, previousIcon, previousTint);
    iconAndTint(current, currentIcon, currentTint);

    // Empty values are written as well, so that no icon or tint of an earlier animation remains.
    currentJob.insert(QStringLiteral("previousTint"), previousTint);
    currentJob.insert(QStringLiteral("currentTint"), currentTint);
    // This is the job's own current target, which is not taken from the argument current; without
    // a job it is 0.
    currentJob.insert(QStringLiteral("currentTarget"), j ? j->currentTarget() : 0);
    currentJob.insert(QStringLiteral("previousTargetIcon"), previousIcon);
    currentJob.insert(QStringLiteral("currentTargetIcon"), currentIcon);
}
