#ifndef VIEW_TESTS_VIEWTESTSUPPORT_H
#define VIEW_TESTS_VIEWTESTSUPPORT_H

#include <memory>
#include <vector>

#include <QByteArray>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringList>

class ox_Job;
class ox_targetInfo;

// Chart shots, chart targets and loaded jobs for the view tests and benchmarks.
namespace viewtest {

struct Lab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// The 24 ColorChecker references of the argyll reference file, row after row (A01 .. D06).
std::vector<Lab> colorCheckerLab();
// count distinct colours; the last `greys` of them neutral, from light to dark.
std::vector<Lab> generatedLab(int count, int greys);

// A shot of rows x columns square patches on a dark ground; each patch drawn in
// its Lab colour through sRGB with 16-bit samples.
struct ChartShot {
    int rows = 4;
    int columns = 6;
    int patch = 48;
    int gap = 12;
    int margin = 30;
    std::vector<Lab> lab;

    int width() const { return 2 * margin + columns * (patch + gap) - gap; }
    int height() const { return 2 * margin + rows * (patch + gap) - gap; }
    // Grid corner i (top-left, top-right, bottom-left, bottom-right): each cell centred on its patch.
    QPoint corner(int i) const;
    // Centre of patch (column, row) in shot pixels.
    QPoint centre(int column, int row) const;
};

// A 16-bit RGB TIFF of the shot with an embedded sRGB profile; false when it cannot be written.
bool writeChartTiff(const QString& path, const ChartShot& shot);
// LittleCMS's sRGB profile as bytes.
QByteArray srgbProfileBytes();
// 8-bit sRGB of a Lab colour (relative colorimetric).
QRgb srgbOf(const Lab& lab);

// A target entry of rows x columns patches named A1, A2 ... with CONTROL "N" (the last
// `greys` "GB", or the codes given, one per patch) and the given Lab references in the
// entry's reference text.
ox_targetInfo* generatedTarget(const QString& name, int rows, int columns, const std::vector<Lab>& lab, int greys,
                               const QStringList& codes = QStringList());

// A job of one target entry (owned by the job); its film curves go below folder.
std::unique_ptr<ox_Job> makeJob(ox_targetInfo* target, const QString& folder);
// Loads the chart shot in the background, waits for it and loads the chart model; false on failure.
bool loadShot(ox_Job& job, const QString& path);
// Places the job's patch grid on the shot's patches (corners fixed).
void placeGrid(ox_Job& job, const ChartShot& shot);

} // namespace viewtest

#endif // VIEW_TESTS_VIEWTESTSUPPORT_H
