// Reading a job's target list of 20 targets (reference data and chart
// picture embedded) and rendering its UI XML.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QColor>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "ox_jobTargets.h"
#include "ox_targetInfo.h"

namespace {

const char kArgyllColorChecker[] = "/usr/share/color/argyll/ref/ColorChecker.cie";

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// A job's Targets block with `count` targets, written by the list itself.
QString makeJobTargets(const QString& root, int count)
{
    qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit());
    const QString templates = root + QStringLiteral("/data/Korvelmark Jobs/Jobs OstrelRAW/Templates");
    QDir().mkpath(templates + QStringLiteral("/References"));
    QDir().mkpath(templates + QStringLiteral("/Targets"));
    QFile::copy(QLatin1String(kArgyllColorChecker), templates + QStringLiteral("/References/ColorChecker.cie"));
    // A chart picture: 6 x 4 patches with a little grain.
    QImage chart(1200, 800, QImage::Format_RGB32);
    std::srand(1);
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x) {
            const int patch = (y / 200) * 6 + x / 200;
            const int grain = std::rand() % 9 - 4;
            chart.setPixel(x, y, qRgb(qBound(0, patch * 10 + grain, 255), qBound(0, 255 - patch * 9 + grain, 255),
                                      qBound(0, (patch * 37) % 256 + grain, 255)));
        }
    chart.save(templates + QStringLiteral("/Targets/chart.png"), "PNG");

    ox_jobTargets list;
    for (int i = 0; i < count; ++i) {
        ox_targetInfo* t = new ox_targetInfo;
        t->name = QStringLiteral("Target %1").arg(i);
        t->definitionName = t->name;
        t->fullResFilePath = QStringLiteral("Targets/chart.png");
        t->targetVendor = QStringLiteral("Vendor & Co");
        t->changeReferenceFile(templates + QStringLiteral("/References/ColorChecker.cie"));
        t->targetDefinition = QStringLiteral("BEGIN_DATA_FORMAT\nSAMPLE_ID\nEND_DATA_FORMAT\n");
        t->fieldOrder = QStringLiteral("TLR");
        t->patches = 24;
        t->pages = 1;
        t->rows = 4;
        t->columns = 6;
        t->targetMultiplicity = i % 5 == 0 ? 2 : 1;
        list.setTargetInfo(t);
    }
    return QStringLiteral("<Job>\n") + list.makeExportXMLString(true) + QStringLiteral("</Job>\n");
}

// Reads every targetdescription of the parsed job into a fresh list, makes
// the clones and renders the list for the user interface.
size_t readAndRender(const QDomNodeList& blocks)
{
    ox_jobTargets list;
    for (int i = 0; i < blocks.size(); ++i) {
        std::unique_ptr<ox_targetInfo> t(new ox_targetInfo);
        t->readFromXML(blocks.at(i).toElement());
        if (!t->name.isEmpty())
            list.setTargetInfo(t.release());
    }
    list.checkClones(false);
    const QString ui = list.makeUIXMLString(0);
    benchmark::DoNotOptimize(ui.constData());
    return size_t(ui.size());
}

// From the parsed job document (the job reader parses the file once).
void BM_ReadTargetListAndRenderUI(benchmark::State& state)
{
    QTemporaryDir dir;
    const int count = int(state.range(0));
    const QString xml = makeJobTargets(dir.path(), count);
    QDomDocument doc;
    doc.setContent(xml);
    const QDomNodeList blocks = doc.documentElement().elementsByTagName(QStringLiteral("targetdescription"));
    const QtMessageHandler old = qInstallMessageHandler(quiet);
    size_t uiSize = 0;
    for (auto _ : state)
        uiSize = readAndRender(blocks);
    qInstallMessageHandler(old);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["uiChars"] = double(uiSize);
}
BENCHMARK(BM_ReadTargetListAndRenderUI)->Arg(20)->Unit(benchmark::kMillisecond);

// The same from the job text, its parse included (dominated by the Base64
// chart pictures).
void BM_ParseReadTargetListAndRenderUI(benchmark::State& state)
{
    QTemporaryDir dir;
    const int count = int(state.range(0));
    const QString xml = makeJobTargets(dir.path(), count);
    const QtMessageHandler old = qInstallMessageHandler(quiet);
    for (auto _ : state) {
        QDomDocument doc;
        doc.setContent(xml);
        readAndRender(doc.documentElement().elementsByTagName(QStringLiteral("targetdescription")));
    }
    qInstallMessageHandler(old);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["jobXmlKiB"] = double(xml.toUtf8().size()) / 1024.0;
}
BENCHMARK(BM_ParseReadTargetListAndRenderUI)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
