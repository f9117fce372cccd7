// First-run set-up data for OstrelRAW (run by ./run.sh before the program):
// when the templates' "Targets" folder holds no target, starter chart
// templates are installed for the charts whose reference files ArgyllCMS
// ships (argyll-ref), with those files copied into "References", together
// with a job "Demo" on the ColorChecker 24. While that job exists, a demo raw
// shot of the chart is rendered into the work folder by the test suite's shot
// generator and its path is printed, for
//   OstrelRAW -jobName Demo -chartImage <path>
// Existing templates, references and jobs are never changed; a second run
// changes nothing. Exit code 0, or 1 with a message on standard error.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include "ChartShot.h"
#include "ConfigIF.h"
#include "PlatformPaths.h"
#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

namespace {

const char kArgyllReferenceFolder[] = "/usr/share/color/argyll/ref";
const char kDemoJobName[] = "Demo";
const char kDemoTarget[] = "ColorChecker 24";
const char kDemoShotName[] = "Demo ColorChecker 24.dng";

// How a chart's data lines are ordered in its reference file.
enum class Order { Rows, Columns };

struct StarterChart
{
    const char* name;
    const char* vendor;
    // File of the argyll-ref package copied into "References".
    const char* reference;
    // The reference the template uses, when it is a part of the copied file (patch names kept).
    const char* part;
    const char* partPrefix;
    int rows;
    int columns;
    // Order of the data lines of the reference: row by row, or column by column from the left.
    Order order;
};

// Patch names in the reference stand for their grid place: a letter and a number.
const StarterChart kCharts[] = {
    { "ColorChecker 24", "X-Rite", "ColorChecker.cie", nullptr, nullptr, 4, 6, Order::Rows },
    // The Passport's classic page (rows A to D of its file); its other page is no regular grid.
    { "ColorChecker Passport", "X-Rite", "ColorCheckerPassport.cie", "ColorCheckerPassport 24.cie", "ABCD", 4, 6,
      Order::Rows },
    { "SpyderChecker 24", "Datacolor", "SpyderChecker24.cie", nullptr, nullptr, 6, 4, Order::Columns },
    { "QPcard 202", "QPcard", "QPcard_202.cie", nullptr, nullptr, 5, 7, Order::Rows },
    { "CMP Digital Target 4", "CMP", "CMP_Digital_Target-4.cie", nullptr, nullptr, 19, 30, Order::Rows },
};

// CONTROL codes of the 24 ColorChecker patches, row after row: colours,
// primaries and secondaries, then the neutral row from white to black.
const char* const kColorCheckerControls[24] = { "N",   "N",  "N",  "N",  "N",  "N",  "N",  "N",
                                                "N",   "N",  "N",  "N",  "PB", "PG", "PR", "PY",
                                                "PM",  "PC", "GBW", "GB", "GB", "GB", "GB", "GB" };
// A patch whose chroma (relative to the chart's white) is below this is a grey-balance patch.
const double kNeutralChroma = 4.0;

// Picture of a template: patch side, gap and border in pixels.
const int kPicturePatch = 48;
const int kPictureGap = 8;
const int kPictureBorder = 16;
const QRgb kPictureBody = qRgb(40, 40, 42);

// The readers' debug lines are not for the user of a set-up step.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

void say(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// A file, or a link (dangling or not) that is left as it is and never written through.
bool taken(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

bool writeText(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!platform::saveFileAtomically(path, bytes, &error)) {
        say(QStringLiteral("cannot write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

// The reference lines of the patches whose names start with one of the letters, with the set count adjusted.
QByteArray referencePart(const QByteArray& text, const char* letters, int* count)
{
    QByteArray out;
    bool data = false;
    int kept = 0;
    QList<QByteArray> lines = text.split('\n');
    QByteArray body;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line == "BEGIN_DATA") {
            data = true;
            continue;
        }
        if (line == "END_DATA") {
            data = false;
            continue;
        }
        if (data) {
            if (!line.isEmpty() && std::strchr(letters, line.at(0)) && line.size() > 1 && line.at(1) >= '0' &&
                line.at(1) <= '9') {
                body += raw + '\n';
                ++kept;
            }
            continue;
        }
        if (line.startsWith("NUMBER_OF_SETS"))
            continue;
        out += raw + '\n';
    }
    while (out.endsWith("\n\n"))
        out.chop(1);
    out += "NUMBER_OF_SETS " + QByteArray::number(kept) + "\nBEGIN_DATA\n" + body + "END_DATA\n";
    *count = kept;
    return out;
}

// Lab of an XYZ colour relative to the given white.
void labOf(const std::array<double, 3>& xyz, const std::array<double, 3>& white, double lab[3])
{
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    const double fx = f(xyz[0] / white[0]);
    const double fy = f(xyz[1] / white[1]);
    const double fz = f(xyz[2] / white[2]);
    lab[0] = 116.0 * fy - 16.0;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}

struct Patch
{
    QString name;
    QString control;
    std::array<double, 3> xyz;
};

// Patches in row order with their CONTROL codes.
bool chartPatches(const StarterChart& chart, const QString& referencePath, std::vector<Patch>* patches)
{
    std::vector<std::string> names;
    const std::vector<std::array<double, 3>> xyz = readReferenceXyz(QFile::encodeName(referencePath).toStdString(), &names);
    const size_t count = size_t(chart.rows) * size_t(chart.columns);
    if (xyz.size() != count) {
        say(QStringLiteral("%1: %2 colours for a %3 x %4 chart").arg(referencePath).arg(xyz.size()).arg(chart.rows).arg(chart.columns));
        return false;
    }
    // The chart's white: its lightest patch.
    size_t white = 0;
    for (size_t i = 0; i < count; ++i)
        if (xyz[i][1] > xyz[white][1])
            white = i;
    patches->clear();
    for (int r = 0; r < chart.rows; ++r) {
        for (int c = 0; c < chart.columns; ++c) {
            const size_t line = chart.order == Order::Rows ? size_t(r) * size_t(chart.columns) + size_t(c)
                                                           : size_t(c) * size_t(chart.rows) + size_t(r);
            Patch p;
            p.name = QString::fromStdString(names[line]);
            p.xyz = xyz[line];
            double lab[3];
            labOf(xyz[line], xyz[white], lab);
            p.control = std::hypot(lab[1], lab[2]) < kNeutralChroma ? QStringLiteral("GB") : QStringLiteral("N");
            if (line == white)
                p.control = QStringLiteral("GBW");
            patches->push_back(p);
        }
    }
    if (chart.rows * chart.columns == 24 && chart.order == Order::Rows) {
        for (size_t i = 0; i < 24; ++i)
            (*patches)[i].control = QLatin1String(kColorCheckerControls[i]);
    }
    return true;
}

QString definitionText(const StarterChart& chart, const std::vector<Patch>& patches)
{
    QString text;
    QTextStream out(&text);
    out << "IS12642\n"
        << "ORIGINATOR\t\"OstrelRAW set-up\"\n"
        << "DESCRIPTOR\t\"" << chart.name << ", " << chart.rows << " rows of " << chart.columns
        << " patches from the top left\"\n"
        << "CREATED\t\"2024-01-01\"\n"
        << "KEYWORD\t\"CONTROL\"\n"
        << "NUMBER_OF_FIELDS\t3\n"
        << "BEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_LOC\tCONTROL\nEND_DATA_FORMAT\n"
        << "NUMBER_OF_SETS\t" << patches.size() << "\nBEGIN_DATA\n";
    for (size_t i = 0; i < patches.size(); ++i)
        out << (i + 1) << '\t' << patches[i].name << '\t' << patches[i].control << '\n';
    out << "END_DATA\n";
    out.flush();
    return text;
}

// The chart's patches in sRGB, white-balanced to the chart's lightest patch.
QImage chartPicture(const StarterChart& chart, const std::vector<Patch>& patches)
{
    const int width = 2 * kPictureBorder + chart.columns * kPicturePatch + (chart.columns - 1) * kPictureGap;
    const int height = 2 * kPictureBorder + chart.rows * kPicturePatch + (chart.rows - 1) * kPictureGap;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kPictureBody);
    std::array<double, 3> white = patches.front().xyz;
    for (const Patch& p : patches)
        if (p.xyz[1] > white[1])
            white = p.xyz;
    const std::array<double, 3> d50 = labToXyzD50(100.0, 0.0, 0.0);
    QPainter painter(&picture);
    for (int r = 0; r < chart.rows; ++r) {
        for (int c = 0; c < chart.columns; ++c) {
            const Patch& p = patches[size_t(r) * size_t(chart.columns) + size_t(c)];
            std::array<double, 3> xyz;
            for (int k = 0; k < 3; ++k)
                xyz[size_t(k)] = p.xyz[size_t(k)] / white[size_t(k)] * d50[size_t(k)] * white[1];
            const std::array<int, 3> rgb = xyzD50ToSrgb8(xyz);
            painter.fillRect(kPictureBorder + c * (kPicturePatch + kPictureGap),
                             kPictureBorder + r * (kPicturePatch + kPictureGap), kPicturePatch, kPicturePatch,
                             QColor(rgb[0], rgb[1], rgb[2]));
        }
    }
    return picture;
}

QString templateXml(const StarterChart& chart, const QString& picture, const QString& referenceName,
                    int patches, const QString& definition)
{
    QString xml;
    QTextStream out(&xml);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<target>\n"
        << "\t<name>" << QString::fromLatin1(chart.name).toHtmlEscaped() << "</name>\n"
        << "\t<TargetVendor>" << QString::fromLatin1(chart.vendor).toHtmlEscaped() << "</TargetVendor>\n"
        << "\t<TargetFullResFilePath>" << picture.toHtmlEscaped() << "</TargetFullResFilePath>\n"
        << "\t<ReferencePath>References</ReferencePath>\n"
        << "\t<ReferenceName>" << referenceName.toHtmlEscaped() << "</ReferenceName>\n"
        << "\t<patches>" << patches << "</patches>\n"
        << "\t<pages>1</pages>\n"
        << "\t<isnegative>false</isnegative>\n"
        << "\t<istransmissive>false</istransmissive>\n"
        << "\t<rows>" << chart.rows << "</rows>\n"
        << "\t<columns>" << chart.columns << "</columns>\n"
        << "\t<targetdefinition>\n" << definition.toHtmlEscaped() << "\t\t\t</targetdefinition>\n"
        << "</target>\n";
    out.flush();
    return xml;
}

bool hasTargets(const QString& targets)
{
    return !QDir(targets).entryList({ QStringLiteral("*.xml") }, QDir::Files).isEmpty();
}

// One template with its references and picture; files that exist already stay as they are.
bool installChart(const StarterChart& chart, const QString& templates)
{
    const QString references = templates + QStringLiteral("/References");
    const QString targets = templates + QStringLiteral("/Targets");
    const QString source = QLatin1String(kArgyllReferenceFolder) + QLatin1Char('/') + QLatin1String(chart.reference);
    const QString copy = references + QLatin1Char('/') + QLatin1String(chart.reference);
    if (!taken(copy) && !QFile::copy(source, copy)) {
        say(QStringLiteral("cannot copy %1 (Debian package argyll-ref)").arg(source));
        return false;
    }
    QString referenceName = QLatin1String(chart.reference);
    if (chart.part) {
        referenceName = QLatin1String(chart.part);
        const QString partPath = references + QLatin1Char('/') + referenceName;
        if (!taken(partPath)) {
            QByteArray text;
            if (platform::readRegularFile(copy, ox_targetInfo::kMaxReferenceFileSize, &text) != platform::ReadFileOk) {
                say(QStringLiteral("cannot read %1").arg(copy));
                return false;
            }
            int kept = 0;
            if (!writeText(partPath, referencePart(text, chart.partPrefix, &kept)))
                return false;
        }
    }
    std::vector<Patch> patches;
    if (!chartPatches(chart, references + QLatin1Char('/') + referenceName, &patches))
        return false;

    const QString pictureName = QStringLiteral("Targets/%1.png").arg(QLatin1String(chart.name));
    const QString picturePath = templates + QLatin1Char('/') + pictureName;
    if (!taken(picturePath) && !chartPicture(chart, patches).save(picturePath, "PNG")) {
        say(QStringLiteral("cannot write %1").arg(picturePath));
        return false;
    }
    const QString templatePath = targets + QLatin1Char('/') + QLatin1String(chart.name) + QStringLiteral(".xml");
    if (taken(templatePath))
        return true;
    const QString xml = templateXml(chart, pictureName, referenceName, int(patches.size()), definitionText(chart, patches));
    return writeText(templatePath, xml.toUtf8());
}

bool createDemoJob(const QString& templates)
{
    const QString path = ox_Application::jobsDirPath() + QLatin1Char('/') + QLatin1String(kDemoJobName) +
                         QStringLiteral(".xml");
    if (taken(path))
        return true;
    ox_Job job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath());
    job.setJobID(QLatin1String(kDemoJobName));
    job.setHumandReadableJobName(QLatin1String(kDemoJobName));
    ox_targetInfo* target = new ox_targetInfo;
    target->readFromXML(templates + QStringLiteral("/Targets/") + QLatin1String(kDemoTarget) + QStringLiteral(".xml"));
    job.m_targets.setTargetInfo(target);
    if (!job.saveToFile(path)) {
        say(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

// The demo shot in the work folder (rendered when missing); empty on failure.
QString demoShot(const QString& templates)
{
    QString error;
    const QString work = platform::privateWorkFolderPath(&error);
    if (work.isEmpty()) {
        say(QStringLiteral("no work folder: %1").arg(error));
        return QString();
    }
    const QString path = QDir::cleanPath(work + QLatin1Char('/') + QLatin1String(kDemoShotName));
    if (QFileInfo::exists(path))
        return path;
    ChartShotScene scene;
    scene.angle = 1.5;
    scene.xyz = readReferenceXyz(
        QFile::encodeName(templates + QStringLiteral("/References/ColorChecker.cie")).toStdString());
    if (scene.xyz.size() != 24) {
        say(QStringLiteral("no ColorChecker reference in %1/References").arg(templates));
        return QString();
    }
    // Written beside and renamed, so that no half-written shot is ever found.
    const QString partial = path + QStringLiteral(".part");
    std::string reason;
    if (!writeChartShotDng(QFile::encodeName(partial).toStdString(), scene, &reason) || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        say(QStringLiteral("cannot write the demo shot %1: %2").arg(path, QString::fromStdString(reason)));
        return QString();
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    // A set-up step without a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);

    QString error;
    if (!platform::createJobFolders(&error)) {
        say(QStringLiteral("cannot make the job folders: %1").arg(error));
        return 1;
    }
    const QString templates = ox_Application::templatesDirPath();
    ConfigIF::instance()->setPaths(ox_Application::tempDirPath(), templates, ox_Application::copyRightStr());

    if (!hasTargets(templates + QStringLiteral("/Targets"))) {
        for (const StarterChart& chart : kCharts) {
            if (!installChart(chart, templates))
                return 1;
        }
        if (!createDemoJob(templates))
            return 1;
    }

    const QString demoJob =
        ox_Application::jobsDirPath() + QLatin1Char('/') + QLatin1String(kDemoJobName) + QStringLiteral(".xml");
    if (QFileInfo::exists(demoJob)) {
        const QString shot = demoShot(templates);
        if (shot.isEmpty())
            return 1;
        std::printf("%s\n", QFile::encodeName(shot).constData());
    }
    return 0;
}
