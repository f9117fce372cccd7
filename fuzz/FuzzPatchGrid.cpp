// Patch-grid files: the reader, then the grid's points and patch sampling over a
// small shot from the positions it read.
#include <cstdint>
#include <string>

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTransform>

#include "FuzzSupport.h"
#include "PatchGrid.h"
#include "RawImage.h"
#include "target.h"

namespace {

const int kRows = 4;
const int kColumns = 6;
const int kShotWidth = 64;
const int kShotHeight = 48;

// A chart of kRows x kColumns patches and a 16-bit shot, made once.
struct Scene {
    Target target;
    RawImage shot;
    bool ready = false;

    Scene()
    {
        QString text = QStringLiteral("IS12642\nORIGINATOR \"fuzz\"\nKEYWORD \"CONTROL\"\nNUMBER_OF_FIELDS 2\n"
                                      "BEGIN_DATA_FORMAT\nSAMPLE_ID\tCONTROL\nEND_DATA_FORMAT\n"
                                      "NUMBER_OF_SETS %1\nBEGIN_DATA\n")
                           .arg(kRows * kColumns);
        for (int i = 0; i < kRows * kColumns; ++i)
            text += QStringLiteral("%1\tN\n").arg(i + 1);
        text += QStringLiteral("END_DATA\n");
        target.rows(kRows);
        target.columns(kColumns);
        // Without a reference the chart reports a count mismatch but keeps its patches.
        target.loadDefFromISO12642(text);
        if (!shot.setup(kShotWidth, kShotHeight, 3, 16, "", "", "", kShotWidth, kShotHeight))
            return;
        for (int y = 0; y < kShotHeight; ++y)
            for (int x = 0; x < kShotWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    shot.set(x, y, c, static_cast<uint16_t>((x * 997 + y * 131 + c * 7919) % 65536));
        ready = target.patch(kRows * kColumns - 1) != nullptr;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    static Scene scene;
    if (!scene.ready)
        return 0;
    const std::string path = fuzz::writeInput(data, size, "grid.txt");
    if (path.empty())
        return 0;
    PatchGrid grid;
    grid.setImageSize(QSize(kShotWidth, kShotHeight));
    grid.setTargetSize(kRows, kColumns);
    // Once for the shot of the seeds (its lines compared), once taking any record.
    PatchGridShot shot;
    shot.path = QStringLiteral("/photos/D65 light/IMG 0001.CR2");
    shot.stamp.device = 2049;
    shot.stamp.inode = 5242893;
    shot.stamp.bytes = 24000123;
    shot.stamp.modifiedNs = 1765432100123456789;
    shot.stamp.changedNs = 1765432100223456789;
    grid.loadFromFile(QString::fromStdString(path), QStringLiteral("IMG 0001.CR2"), 90, nullptr, &shot);
    grid.loadFromFile(QString::fromStdString(path), QString(), -1, nullptr);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            grid.point(static_cast<unsigned>(c), static_cast<unsigned>(r));
            grid.calcColorPoints(static_cast<unsigned>(c), static_cast<unsigned>(r), 0.5);
            grid.calcRawColorPoints(QTransform());
            grid.calcColor(static_cast<unsigned>(c), static_cast<unsigned>(r), &scene.target, &scene.shot, false);
        }
    }
    grid.setCenterPoint();
    return 0;
}
