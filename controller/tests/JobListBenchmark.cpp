// The modified check of the job pages: a job with four targets whose pictures
// are files of the templates folder, compared with its job file.
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "OstrelQt.h"
#include "ox_Application.h"
#include "ox_Settings.h"

namespace {

// writeJob uses the indexes 0 to 3 in the picture file name and the chart name, so each target has
// a picture of its own.
const int kTargets = 4;

QTemporaryDir& tempRoot()
{
    // Built on the first call, which comes from the constructor of kFolders. It is therefore
    // destroyed after kFolders and after the later application object, and the folder is removed
    // last.
    static QTemporaryDir dir;
    return dir;
}

// HOME and XDG into a temporary folder before any Qt object exists.
struct Folders
{
    Folders()
    {
        const QByteArray base = tempRoot().path().toLocal8Bit();
        setenv("HOME", base.constData(), 1);
        // setenv copies its arguments, so the joined temporary only has to live until the end of
        // the statement.
        setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/run").constData(), 1);
        // Created here with access for the owner alone, as the XDG rules demand of a runtime
        // folder.
        QDir().mkpath(tempRoot().path() + QStringLiteral("/run"));
        QFile::setPermissions(tempRoot().path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Must be set before the application object exists, because Qt picks its platform plugin
        // then; offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};
const Folders kFolders;

ox_Application& application()
{
    // Static like app itself, because a Qt application object keeps using argc and argv for as
    // long as it lives.
    static int argc = 1;
    static char name[] = "controller_benchmark";
    static char* argv[] = { name, nullptr };
    static ox_Application app(argc, argv);
    return app;
}

// A chart-like picture: a grid of coloured patches on grey.
void writePicture(const QString& path, int width)
{
    QImage image(width, width * 2 / 3, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    QPainter painter(&image);
    const int columns = 6;
    const int rows = 4;
    // Seven parts for six columns leave half a part at each edge. A width of 800 gives 114, so the
    // rows end at 57 + 4 * 114 = 513, inside the height of 533.
    const int side = image.width() / (columns + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            painter.fillRect(side / 2 + c * side + 4, side / 2 + r * side + 4, side - 8, side - 8,
                             QColor::fromHsv((r * columns + c) * 15 % 360, 40 + 8 * c, 60 + 40 * r));
    painter.end();
    image.save(path, "PNG");
}

void writeJob(int pictureWidth)
{
    const QString templates = ox_Application::templatesDirPath();
    QDir().mkpath(templates + QStringLiteral("/Targets"));
    QDir().mkpath(ox_Application::jobsDirPath());
    QString targets;
    for (int t = 0; t < kTargets; ++t) {
        const QString picture = QStringLiteral("Targets/chart%1.png").arg(t);
        writePicture(templates + QLatin1Char('/') + picture, pictureWidth);
        QString reference = QStringLiteral("CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
                                           "END_DATA_FORMAT\nNUMBER_OF_SETS 24\nBEGIN_DATA\n");
        // Must give as many lines as NUMBER_OF_SETS says. For p = 0 the line is "A1 20.5 0.25
        // -0.75", for p = 23 it is "A24 89.5 23.25 -23.75".
        for (int p = 0; p < 24; ++p)
            reference += QStringLiteral("A%1 %2.5 %3.25 -%4.75\n").arg(p + 1).arg(20 + p * 3).arg(p).arg(p);
        reference += QStringLiteral("END_DATA\n");
        // The two-string arg fills %1 and %2 in one pass, so text from the picture path cannot be
        // taken for a placeholder; the number then fills %3.
        targets += QStringLiteral("\t\t<targetdescription>\n\t\t\t<TargetInfo>\n"
                                  "\t\t\t\t<TargetFullResFilePath>%1</TargetFullResFilePath>\n"
                                  "\t\t\t\t<TargetVendor>Vendor</TargetVendor>\n\t\t\t\t<ReferenceInfo>\n"
                                  "\t\t\t\t\t<ReferenceData>%2</ReferenceData>\n\t\t\t\t</ReferenceInfo>\n"
                                  "\t\t\t</TargetInfo>\n\t\t\t<name>Chart %3</name>\n\t\t\t<patches>24</patches>\n"
                                  "\t\t\t<rows>4</rows>\n\t\t\t<columns>6</columns>\n\t\t</targetdescription>\n")
                       .arg(picture, reference)
                       .arg(t);
    }
    QFile file(ox_Application::jobsDirPath() + QStringLiteral("/Studio.xml"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n"
                              "\t<Job_HumanReadable>Studio</Job_HumanReadable>\n\t<Job_ID>studio</Job_ID>\n"
                              "\t<Targets>\n%1\t</Targets>\n</Job>\n")
                   .arg(targets)
                   .toUtf8());
}

// Arg: width of each target picture in pixels.
void BM_isJobModified(benchmark::State& state)
{
    application();
    // Qt's messages are dropped so that printing them is not part of the measured time.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ox_Settings::instance()->remove(QString());
    // The library may call this function several times, for each width and while it looks for an
    // iteration count, so leftovers go before the job is written.
    QDir(ox_Application::productSharedDirPath()).removeRecursively();
    writeJob(int(state.range(0)));
    std::unique_ptr<OstrelQt> controller(new OstrelQt);
    controller->init(QStringLiteral("/usr/bin/OstrelRAW"));
    // After SkipWithError the function has to return, since the timing loop must not be run any
    // more.
    if (!controller->setCurrentJob(QStringLiteral("Studio"), QStringLiteral("bench"), true)) {
        state.SkipWithError("no job Studio");
        return;
    }
    // The check a page makes after saving: the job equals its file.
    controller->saveCurrentJob(false);
    // The timed check should be the one that finds no difference; a differing job would measure
    // another outcome.
    if (controller->isJobModified(QStringLiteral("Studio"))) {
        state.SkipWithError("the saved job differs from its file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(controller->isJobModified(QStringLiteral("Studio")));
    // One item is one check, so the report also gives checks per second.
    state.SetItemsProcessed(state.iterations());
    controller->shutdown();
}
// The second picture has three times the width and about nine times the pixels, which shows
// whether the cost follows the picture size.
BENCHMARK(BM_isJobModified)->Arg(800)->Arg(2400)->Unit(benchmark::kMillisecond);

} // namespace
