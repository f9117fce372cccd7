#include "ox_targetInfo.h"

#include <memory>

#include <QBuffer>
#include <QCache>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>
#include <QWaitCondition>

#include "PlatformFileNames.h"
#include "PlatformPicture.h"
#include "PlatformReadFile.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_XmlText.h"
#include "target.h"
#include "TraceLog.h"

namespace {

// Template files hold texts and at most a small Base64 picture.
const qint64 kMaxTemplateFileSize = 8 * 1024 * 1024;
// Chart pictures are shown through the window's image provider of this name.
const char kPictureScheme[] = "image://chartpictures/";
// Long side of the picture embedded in the job file.
const int kEmbeddedPictureSide = 400;
const int kEmbeddedPictureQuality = 50;
// Chart pictures read at once for the window (each up to kMaxPicturePixels
// decoded), and for job files apart, so that a save never waits behind a page
// full of pictures.
const int kPictureThreads = 4;
const int kEmbedThreads = 2;

// Never destroyed, so that no exit waits for a read that does not return.
QThreadPool* newPictureThreads(int count)
{
    QThreadPool* threads = new QThreadPool;
    threads->setMaxThreadCount(count);
    return threads;
}
// Reference data with this many fields or more is spectral.
const int kSpectralFieldCount = 20;
const char kFieldCountKeyword[] = "NUMBER_OF_FIELDS";
// Modes of the chart model's reference loader: count the data sets, then
// read the colour columns (for no patches: only find them).
const unsigned int kCountReferenceSets = 1;
const unsigned int kReadReferenceColours = 2;

// The line break and indentation that the job-file block puts around a
// multi-line text, taken off again on reading so that a text read and
// written again stays the same.
QString withoutBlockWrap(QString text, const QString& after)
{
    if (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    if (text.endsWith(after))
        text.chop(after.size());
    return text;
}

const char kDefinitionEnd[] = "\t\t\t";
const char kReferenceDataEnd[] = "\n\t\t\t\t\t";

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Whether path (existing) lies inside folder (existing), links resolved.
bool isInside(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || real.isEmpty())
        return false;
    return real == root || real.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// A regular file of at most maxSize bytes.
bool isReadableFile(const QString& path, qint64 maxSize)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.size() <= maxSize;
}

// Whether the text loads as a chart's reference: data sets with colour columns.
bool isChartReference(QString text)
{
    ox_Job::cleanupCGATS(text);
    Target probe;
    return probe.refIsISO12642(text) && probe.loadReferenceFromISO12642(text, kCountReferenceSets) == 0 &&
           probe.referenceLines() > 0 && probe.loadReferenceFromISO12642(text, kReadReferenceColours) == 0;
}

// Header keywords of chart reference data (ISO 12642 / CGATS and the
// spectrum block); other header lines of an outside file are not taken.
const char* const kReferenceKeywords[] = {
    "FILE_DESCRIPTOR", "ORIGINATOR", "DESCRIPTOR", "CREATED", "INSTRUMENTATION", "MEASUREMENT_SOURCE",
    "PRINT_CONDITIONS", "FILTER_STATUS", "MANUFACTURER", "PROD_DATE", "SERIAL", "MATERIAL", "NUMBER_OF_FIELDS",
    "NUMBER_OF_SETS", "BEGIN_SPECTRUM", "SPECTRUM_START", "SPECTRUM_END", "SPECTRUM_INC", "END_SPECTRUM",
};

QString firstWord(const QString& line)
{
    return line.simplified().section(QLatin1Char(' '), 0, 0);
}

// What a chart needs of reference data: the identifier line, the keywords
// above, KEYWORD lines of the data's own fields, the data format and the
// data; every other line (comments, unknown keywords) is left out.
QString chartReferenceOnly(const QString& text)
{
    static const QRegularExpression kLineEnd(QStringLiteral("[\r\n]|\r\n"));
    const QStringList lines = text.split(kLineEnd, Qt::SkipEmptyParts);
    QStringList fields;
    bool inFormat = false;
    for (const QString& line : lines) {
        const QString word = firstWord(line);
        if (word.compare(QLatin1String("BEGIN_DATA_FORMAT"), Qt::CaseInsensitive) == 0)
            inFormat = true;
        else if (word.compare(QLatin1String("END_DATA_FORMAT"), Qt::CaseInsensitive) == 0)
            inFormat = false;
        else if (inFormat)
            fields << line.simplified().split(QLatin1Char(' '));
    }

    QStringList kept;
    bool identifier = true;
    bool inBlock = false;
    for (const QString& line : lines) {
        const QString word = firstWord(line);
        if (word.isEmpty() || word.startsWith(QLatin1Char('#')))
            continue;
        const bool single = line.simplified() == word && !word.contains(QLatin1Char('"'));
        if (identifier && single) {
            kept << line;
            identifier = false;
            continue;
        }
        identifier = false;
        if (word.compare(QLatin1String("BEGIN_DATA_FORMAT"), Qt::CaseInsensitive) == 0 ||
            word.compare(QLatin1String("BEGIN_DATA"), Qt::CaseInsensitive) == 0) {
            inBlock = true;
            kept << line;
            continue;
        }
        if (word.compare(QLatin1String("END_DATA_FORMAT"), Qt::CaseInsensitive) == 0 ||
            word.compare(QLatin1String("END_DATA"), Qt::CaseInsensitive) == 0) {
            inBlock = false;
            kept << line;
            continue;
        }
        if (inBlock) {
            kept << line;
            continue;
        }
        if (word.compare(QLatin1String("KEYWORD"), Qt::CaseInsensitive) == 0) {
            QString name = line.simplified().section(QLatin1Char(' '), 1);
            name.remove(QLatin1Char('"'));
            if (fields.contains(name))
                kept << line;
            continue;
        }
        for (const char* keyword : kReferenceKeywords) {
            if (word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0) {
                kept << line;
                break;
            }
        }
    }
    return kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString element(const char* indent, const char* tag, const QString& text)
{
    return QLatin1String(indent) + QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>') + ox_escapeXml(text) +
           QLatin1String("</") + QLatin1String(tag) + QLatin1String(">\n");
}

QString element(const char* indent, const char* tag, int value)
{
    return element(indent, tag, QString::number(value));
}

// Embedded pictures kept by file, size and time (cost in kilobytes): every
// export of a job (saving, the modified check) embeds its target pictures,
// which seldom change.
const int kPictureCacheKilobytes = 32 * 1024;

// Never destroyed: a picture read may end during the exit.
QMutex& pictureCacheMutex()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

QCache<QString, QString>& pictureCache()
{
    static auto* cache = new QCache<QString, QString>(kPictureCacheKilobytes);
    return *cache;
}

QString makeEmbeddedPicture(const QString& path);

// The picture reduced to a long side of 400 as Base64 PNG; empty when it
// cannot be loaded.
QString embeddedPicture(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo file(path);
    const QString key = file.absoluteFilePath() + QLatin1Char('\n') + QString::number(file.size()) +
                        QLatin1Char('\n') + QString::number(file.lastModified().toMSecsSinceEpoch());
    {
        QMutexLocker lock(&pictureCacheMutex());
        if (const QString* cached = pictureCache().object(key))
            return *cached;
    }
    const QString picture = makeEmbeddedPicture(path);
    if (!picture.isEmpty()) {
        QMutexLocker lock(&pictureCacheMutex());
        pictureCache().insert(key, new QString(picture), int(picture.size() / 512) + 1);
    }
    return picture;
}

QString makeEmbeddedPicture(const QString& path)
{
    QImage image = ox_targetInfo::readPictureFile(path);
    if (image.isNull())
        return QString();
    if (image.width() > image.height() && image.width() > kEmbeddedPictureSide)
        image = image.scaledToWidth(kEmbeddedPictureSide, Qt::SmoothTransformation);
    else if (image.height() > kEmbeddedPictureSide)
        image = image.scaledToHeight(kEmbeddedPictureSide, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG", kEmbeddedPictureQuality))
        return QString();
    return QString::fromLatin1(png.toBase64());
}


// A chart picture being read for a job file. The writer that asked waits
// for it a while; one that did not come in time is not waited for again
// until its read has ended.
struct PendingPicture
{
    QWaitCondition ended;
    bool done = false;
    bool late = false;
    QString picture;
};

// Never destroyed, as the reads that use them.
QMutex& pendingMutex()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

QHash<QString, std::shared_ptr<PendingPicture>>& pendingPictures()
{
    static auto* pending = new QHash<QString, std::shared_ptr<PendingPicture>>;
    return *pending;
}

// embeddedPicture of the chart picture given relative to the templates
// folder, read on a thread of its own; late when it is not there within
// kEmbedWaitMs, or an earlier read of it was late and has not ended.
QString embeddedPictureInTime(const QString& relative, bool& late)
{
    late = false;
    if (relative.isEmpty())
        return QString();
    const QString key = ox_Application::templatesDirPath() + QLatin1Char('/') + relative;
    QMutexLocker lock(&pendingMutex());
    std::shared_ptr<PendingPicture> pending = pendingPictures().value(key);
    if (!pending) {
        pending = std::make_shared<PendingPicture>();
        pendingPictures().insert(key, pending);
        static QThreadPool* embedThreads = newPictureThreads(kEmbedThreads);
        embedThreads->start(QRunnable::create([pending, key, relative]() {
            const QString picture = embeddedPicture(ox_targetInfo::picturePathInTemplates(relative));
            QMutexLocker done(&pendingMutex());
            pending->picture = picture;
            pending->done = true;
            pendingPictures().remove(key);
            pending->ended.wakeAll();
        }));
    } else if (pending->late) {
        late = true;
        return QString();
    }
    const QDeadlineTimer deadline(ox_targetInfo::kEmbedWaitMs);
    while (!pending->done && pending->ended.wait(&pendingMutex(), deadline)) {
    }
    if (!pending->done) {
        pending->late = true;
        late = true;
        return QString();
    }
    return pending->picture;
}

} // namespace

void ox_targetInfo::readFromXML(QDomElement element)
{
    QString text = checkAndReadTagToText(element, QStringLiteral("TargetFullResFilePath"));
    if (!text.isEmpty())
        fullResFilePath = text;
    text = checkAndReadTagToText(element, QStringLiteral("TargetVendor"));
    if (!text.isEmpty())
        targetVendor = text;
    text = checkAndReadTagToText(element, QStringLiteral("ReferencePath"));
    if (!text.isEmpty())
        referencePath = text;
    text = checkAndReadTagToText(element, QStringLiteral("ReferenceName"));
    if (!text.isEmpty())
        referenceName = text;

    // A reference folder outside the templates folder (one the user chose) is
    // kept as linked; readRefData takes such a file only as chart reference data.
    if (!referencePath.isEmpty() && !referenceName.isEmpty() && platform::isValidFileName(referenceName)) {
        const QString inTemplates = ox_Application::templatesDirPath() + QLatin1Char('/') + referencePath;
        if (QFileInfo(inTemplates).isDir())
            referenceFilePath = inTemplates + QLatin1Char('/') + referenceName;
        else if (QFileInfo::exists(referencePath))
            referenceFilePath = referencePath + QLatin1Char('/') + referenceName;
    }

    text = checkAndReadTagToText(element, QStringLiteral("patches"));
    if (!text.isEmpty())
        patches = text.toInt();
    text = checkAndReadTagToText(element, QStringLiteral("pages"));
    pages = text.isEmpty() ? 1 : text.toInt();
    text = checkAndReadTagToText(element, QStringLiteral("rows"));
    if (!text.isEmpty())
        rows = text.toInt();
    text = checkAndReadTagToText(element, QStringLiteral("columns"));
    if (!text.isEmpty())
        columns = text.toInt();
    isnegative = checkAndReadTagToText(element, QStringLiteral("isnegative")) == QLatin1String("true");
    istransmissive = checkAndReadTagToText(element, QStringLiteral("istransmissive")) == QLatin1String("true");
    text = checkAndReadTagToText(element, QStringLiteral("targetMultiplicity"));
    if (!text.isEmpty())
        targetMultiplicity = text.toInt();
    text = checkAndReadTagToText(element, QStringLiteral("name"));
    if (!text.isEmpty()) {
        definitionName = text;
        name = text;
    }
    text = checkAndReadTagToText(element, QStringLiteral("field_order"));
    if (!text.isEmpty())
        fieldOrder = text;
    text = checkAndReadTagToText(element, QStringLiteral("targetdefinition"));
    if (!text.isEmpty())
        targetDefinition = withoutBlockWrap(text, QLatin1String(kDefinitionEnd));
    text = checkAndReadTagToText(element, QStringLiteral("ReferenceData"));
    if (!text.isEmpty())
        referenceData = withoutBlockWrap(text, QLatin1String(kReferenceDataEnd));
    text = checkAndReadTagToText(element, QStringLiteral("targetimage"));
    if (!text.isEmpty())
        targetImageData = text;
}

bool ox_targetInfo::readFromXML(const QString& path)
{
    QByteArray bytes;
    int result = platform::readXmlFile(path, kMaxTemplateFileSize, &bytes);
    QDomDocument document;
    if (result == platform::ReadFileOk && !document.setContent(bytes))
        result = platform::ReadFileMalformed;
    if (result == platform::ReadFileOk) {
        readFromXML(document.documentElement());
        return true;
    }
    qWarning().noquote() << "template" << path << "not read:" << platform::readFileResultText(result);
    // A document that is not parsed reads like an empty one; a file that is not opened changes nothing.
    if (result == platform::ReadFileMalformed || result == platform::ReadFileBadXml)
        readFromXML(QDomElement());
    return false;
}

QImage ox_targetInfo::decodePicture(const QByteArray& bytes)
{
    QImage image;
    platform::decodePicture(bytes, kMaxPicturePixels, &image);
    return image;
}

QImage ox_targetInfo::readPictureFile(const QString& path)
{
    QByteArray bytes;
    if (platform::readRegularFile(path, kMaxPictureFileSize, &bytes) != platform::ReadFileOk)
        return QImage();
    return decodePicture(bytes);
}

QThreadPool& ox_targetInfo::pictureThreads()
{
    static QThreadPool* pool = newPictureThreads(kPictureThreads);
    return *pool;
}

QString ox_targetInfo::targetImageFilePath(bool full) const
{
    if (!full)
        return fullResFilePath;
    return picturePathInTemplates(fullResFilePath);
}

QString ox_targetInfo::picturePathInTemplates(const QString& relative)
{
    if (relative.isEmpty())
        return QString();
    const QString templates = ox_Application::templatesDirPath();
    const QString path = templates + QLatin1Char('/') + relative;
    if (!isReadableFile(path, kMaxPictureFileSize) || !isInside(path, templates))
        return QString();
    return path;
}

QString ox_targetInfo::pictureUrl() const
{
    return QLatin1String(kPictureScheme) + QString::fromLatin1(QUrl::toPercentEncoding(fullResFilePath, "/"));
}

QString ox_targetInfo::getReferenceFileUrl(bool folderOnly) const
{
    QString path = referenceFilePath;
    if (folderOnly && !path.isEmpty())
        path = QFileInfo(path).absolutePath();
    return QStringLiteral("file:///") + path;
}

bool ox_targetInfo::referenceIsSpectral(bool& failed) const
{
    failed = false;
    QString text = referenceData;
    if (text.isEmpty())
        text = readRefData();
    if (text.isEmpty()) {
        failed = true;
        return false;
    }
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]|\r\n"));
    const QStringList lines = text.split(lineBreak, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String(kFieldCountKeyword), Qt::CaseInsensitive))
            continue;
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        bool ok = false;
        const int count = words.size() > 1 ? words.at(1).toInt(&ok) : 0;
        failed = !ok;
        return ok && count >= kSpectralFieldCount;
    }
    failed = true;
    return false;
}

QString ox_targetInfo::readRefData() const
{
    QByteArray bytes;
    if (platform::readRegularFile(referenceFilePath, kMaxReferenceFileSize, &bytes) != platform::ReadFileOk)
        return QString();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString text = QString::fromUtf8(bytes);
    if (isInside(referenceFilePath, ox_Application::templatesDirPath()))
        return text;
    // A job file handed around may name any file: outside the templates folder
    // only chart reference data is taken, and of it only what the chart needs
    // (it is embedded into job files).
    if (!isChartReference(text))
        return QString();
    const QString needed = chartReferenceOnly(text);
    return isChartReference(needed) ? needed : QString();
}

bool ox_targetInfo::hasUsableReference() const
{
    return !referenceFilePath.isEmpty() && !readRefData().isEmpty();
}

bool ox_targetInfo::isReferenceFileFor(const QString& pathOrUrl) const
{
    const QUrl url(pathOrUrl, QUrl::TolerantMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    if (path.isEmpty())
        return false;
    // Reading the file takes nothing of this entry.
    ox_targetInfo probe;
    probe.changeReferenceFile(path);
    QString text = probe.referenceData;
    ox_Job::cleanupCGATS(text);
    Target model;
    if (text.isEmpty() || !model.refIsISO12642(text) || model.loadReferenceFromISO12642(text, kCountReferenceSets) != 0)
        return false;
    // The data sets must be those of the chart's definition, else of its patches.
    if (!targetDefinition.isEmpty()) {
        if (model.loadDefFromISO12642(targetDefinition) != 0)
            return false;
    } else if (model.referenceLines() != patches) {
        return false;
    }
    return model.loadReferenceFromISO12642(text, kReadReferenceColours) == 0;
}

bool ox_targetInfo::hasUsableLayout() const
{
    return rows > 0 && columns > 0 && patches > 0 && static_cast<qint64>(rows) * columns == patches;
}

void ox_targetInfo::changeReferenceFile(QString pathOrUrl)
{
    const QUrl url(pathOrUrl, QUrl::TolerantMode);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    // No file name: the reference stays as it is.
    if (path.isEmpty())
        return;
    referenceFilePath = path;
    const QFileInfo info(path);
    const QString templates = ox_Application::templatesDirPath();
    QString folder = info.absolutePath();
    if (folder.startsWith(templates))
        folder = QDir(templates).relativeFilePath(folder);
    referencePath = folder;
    referenceName = info.fileName();
    referenceData = readRefData();
}

QString ox_targetInfo::makeUIXMLString(bool wrap, bool current, int index, bool tint) const
{
    QString xml;
    if (wrap)
        xml = current ? QStringLiteral("<target current='true'>\n")
                      : (selected ? QStringLiteral("<target selected='true'>\n") : QStringLiteral("<target>\n"));
    xml += element("    ", "name", name);
    xml += element("    ", "index", index);
    xml += QLatin1String("    <isClone>") + boolText(isClone) + QLatin1String("</isClone>\n");
    xml += element("    ", "model", definitionName);
    xml += QLatin1String("    <profileType>ICC</profileType>\n");
    xml += element("    ", "referenceName", referenceName);
    xml += element("    ", "referenceFolder", getReferenceFileUrl(true));
    xml += QLatin1String("    <qcSet>Unknown</qcSet>\n");
    xml += QLatin1String("    <targetIcon>") + ox_escapeXml(pictureUrl()) + QLatin1String("</targetIcon>");
    xml += QLatin1String("    <targetTint>") +
           (tint ? (isClone ? QStringLiteral("yellow") : QStringLiteral("blue")) : QString()) +
           QLatin1String("</targetTint>");
    xml += element("    ", "shotsCount", shots.size());
    xml += element("    ", "manufacturer", targetVendor);
    xml += element("    ", "patches", patches);
    xml += element("    ", "rows", rows);
    xml += element("    ", "columns", columns);
    if (wrap)
        xml += QLatin1String("</target>\n");
    return xml;
}

QString ox_targetInfo::makeUIXMLString4Shots(int currentShot) const
{
    const QString icon = ox_escapeXml(pictureUrl());
    QString xml = QStringLiteral("<shots>\n");
    for (int k = 0; k < shots.size(); ++k) {
        xml += k == currentShot ? QLatin1String("<shot current='true'>\n") : QLatin1String("<shot>\n");
        xml += element("", "index", k + 1);
        xml += element("", "path", shots.at(k));
        xml += QLatin1String("<targetIcon>") + icon + QLatin1String("</targetIcon>");
        xml += QLatin1String("</shot>\n");
    }
    xml += QLatin1String("</shots>\n");
    return xml;
}

QString ox_targetInfo::makeExportXMLString(bool full) const
{
    QString xml = QStringLiteral("\t\t<targetdescription>\n");
    if (targetMultiplicity > 1)
        xml += element("\t\t\t", "targetMultiplicity", targetMultiplicity);
    xml += QLatin1String("\t\t\t<TargetInfo>\n");
    xml += element("\t\t\t\t", "TargetFullResFilePath", fullResFilePath);
    xml += element("\t\t\t\t", "TargetVendor", targetVendor);
    xml += QLatin1String("\t\t\t\t<ReferenceInfo>\n");
    xml += element("\t\t\t\t\t", "ReferenceName", referenceName);
    xml += element("\t\t\t\t\t", "ReferencePath", referencePath);
    if (full) {
        // The reference text as read when the file is reachable, else the
        // text read from the job, so that saving never drops it.
        QString data = readRefData();
        if (data.isEmpty())
            data = referenceData;
        if (!data.isEmpty()) {
            data.replace(QLatin1Char('&'), QLatin1String("and"));
            xml += QLatin1String("\t\t\t\t\t<ReferenceData>\n") + ox_escapeXml(data) +
                   QLatin1String(kReferenceDataEnd) + QLatin1String("</ReferenceData>\n");
        }
    }
    xml += QLatin1String("\t\t\t\t</ReferenceInfo>\n");
    xml += QLatin1String("\t\t\t</TargetInfo>\n");
    xml += QLatin1String("\t\t\t<targetdefinition>\n") + ox_escapeXml(targetDefinition) +
           QLatin1String(kDefinitionEnd) + QLatin1String("</targetdefinition>\n");
    xml += element("\t\t\t\t", "name", definitionName);
    xml += element("\t\t\t\t", "patches", patches);
    xml += element("\t\t\t\t", "pages", pages);
    xml += element("\t\t\t\t", "rows", rows);
    xml += element("\t\t\t\t", "columns", columns);
    xml += element("\t\t\t\t", "field_order", fieldOrder);
    if (isnegative)
        xml += QLatin1String("\t\t\t\t<isnegative>true</isnegative>\n");
    if (istransmissive)
        xml += QLatin1String("\t\t\t\t<istransmissive>true</istransmissive>\n");
    if (full) {
        bool late = false;
        QString picture = embeddedPictureInTime(fullResFilePath, late);
        if (late) {
            qWarning().noquote() << "chart picture" << fullResFilePath << "not read in time; the stored one is kept";
            // As read from the file: the closing tag's indentation taken off, escaped again.
            picture = ox_escapeXml(targetImageData.trimmed());
        }
        if (picture.isEmpty())
            qCDebug(lcTrace).noquote() << "UNABLE TO LOAD IMAGE:" << ox_Application::templatesDirPath() + QLatin1Char('/') + fullResFilePath;
        else
            xml += QLatin1String("\t\t\t<targetimage>") + picture + QLatin1String("\t\t\t</targetimage>\n");
    }
    xml += QLatin1String("\t\t</targetdescription>\n");
    return xml;
}

void ox_targetInfo::copyFrom(const ox_targetInfo& other)
{
    if (this == &other)
        return;
    const QStringList keptShots = shots;
    const bool keptSelected = selected;
    const bool keptClone = isClone;
    *this = other;
    shots = keptShots;
    selected = keptSelected;
    isClone = keptClone;
}

void ox_targetInfo::clearShots() { shots.clear(); }

void ox_targetInfo::addShot(QString path) { shots.append(std::move(path)); }
