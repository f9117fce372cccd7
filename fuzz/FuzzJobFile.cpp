// Job files: the reader, then every rendering of what it read (job file, user
// interface, shots) and the current target's chart, loaded with the layout
// the file gives and with the reference re-ordered, each time sampled through
// the patch grid on a small shot as the shot view does.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QDir>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTransform>

#include "FuzzSupport.h"
#include "PatchGrid.h"
#include "RawImage.h"
#include "ox_Job.h"
#include "targetif.h"

namespace {

const int kShotWidth = 64;
const int kShotHeight = 48;
const int kShotMargin = 4;

// A 16-bit shot with a gradient, made once; null when it cannot be made.
const RawImage* smallShot()
{
    static RawImage shot;
    static const bool ready = [] {
        if (!shot.setup(kShotWidth, kShotHeight, 3, 16, "", "", "", kShotWidth, kShotHeight))
            return false;
        for (int y = 0; y < kShotHeight; ++y)
            for (int x = 0; x < kShotWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    shot.set(x, y, c, static_cast<uint16_t>((x * 997 + y * 131 + c * 7919) % 65536));
        return true;
    }();
    return ready ? &shot : nullptr;
}

// The grid takes the chart model's rows and columns, as the shot view's measurement does.
void sampleChart(ox_Job& job)
{
    const RawImage* shot = smallShot();
    PatchGridIF* grid = job.patchGrid();
    TargetIF* target = job.target();
    if (!shot || !grid || !target)
        return;
    grid->setImageSize(QSize(kShotWidth, kShotHeight));
    grid->setTargetSize(static_cast<unsigned>(target->rows()), static_cast<unsigned>(target->columns()));
    // The walk over the grid's cells never passes the chart's patches.
    unsigned long long patches = 0;
    while (target->patch(static_cast<unsigned>(patches)))
        ++patches;
    if (static_cast<unsigned long long>(grid->rows()) * grid->columns() > patches)
        std::abort();
    grid->setCorners(QPoint(kShotMargin, kShotMargin), QPoint(kShotWidth - kShotMargin, kShotMargin),
                     QPoint(kShotMargin, kShotHeight - kShotMargin),
                     QPoint(kShotWidth - kShotMargin, kShotHeight - kShotMargin));
    samplePatchGrid(grid, target, shot, nullptr, nullptr, QTransform(), QTransform());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    if (!fuzz::privateDataRoot())
        return 0;
    const std::string path = fuzz::writeInput(data, size, "job.xml");
    if (path.empty())
        return 0;
    ox_Job job{ QString(), QString() };
    job.readFromXML(QString::fromStdString(path));
    job.makeExportXMLString();
    job.makeUIXMLString();
    job.targetMetaData();
    job.chartImageFileNames();
    job.updateTarget();
    sampleChart(job);
    job.loadTarget(true);
    sampleChart(job);
    return 0;
}
