// Fixtures of the profile-road tests: chart texts and target entries made from
// known patches, generated chart shots (16-bit TIFF, linear DNG), the grid on
// the shot's known corners, and waiting for the end of a profiling run.
#ifndef JOBS_TESTS_PROFILETESTSUPPORT_H
#define JOBS_TESTS_PROFILETESTSUPPORT_H

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "EngineRunTestSupport.h"

class ox_Job;
class ox_targetInfo;

namespace profiletest {

using enginerun::Patch;

// The patches as the test camera sees them: linear camera RGB = the DNG
// writer's XYZ-to-camera matrix times XYZ (D50), stored as gamma 2.2 encoded
// 0..255 values. A hue strength above 0 adds the hue term that no matrix
// models (enginerun::AddHueTerm, vanishing on D50 greys).
void shootWithTestCamera(std::vector<Patch>* patches, double hueStrength = 0.0);
// The ColorChecker of argyll-ref as the test camera sees it.
std::vector<Patch> colorCheckerShot();

// The location of a patch of a chart whose patches lie row after row: A01, A02, ...
QString location(int index, int columns);

// Definition (SAMPLE_ID, SAMPLE_LOC, CONTROL "N", RGB) and Lab reference of a
// chart whose patches lie row after row; locations A01, A02, ... by row.
QString definitionText(const std::vector<Patch>& patches, int columns);
QString referenceText(const std::vector<Patch>& patches, int columns);
// A target entry holding both texts (no files).
ox_targetInfo* chartTarget(const QString& name, const QString& vendor, const std::vector<Patch>& patches, int rows,
                           int columns);
// Gives the current target's patches the camera values as measured 16-bit means, row by row.
void measureDirectly(ox_Job& job, const std::vector<Patch>& patches);

// A generated chart shot: square patches without gaps and a black margin.
struct ShotLayout
{
    int rows = 4;
    int columns = 6;
    int patch = 40;
    int margin = 24;
    int width() const { return 2 * margin + columns * patch; }
    int height() const { return 2 * margin + rows * patch; }
};
// The camera values (0..255, gamma-encoded) on the 16-bit scale; no transfer curves unless given.
bool writeChartTiff(const QString& path, const std::vector<Patch>& patches, const ShotLayout& layout,
                    bool withCurves = false);
// Linear raw of the camera values (gamma 2.2 removed).
bool writeChartDng(const QString& path, const std::vector<Patch>& patches, const ShotLayout& layout,
                   std::string* error);
// Loads the current target's chart shot; true when it loaded within a minute.
bool loadChartShot(ox_Job& job, const QString& path);
// The grid on the chart's known corners (scaled to the loaded image) and every
// patch sampled into the current chart model.
void measureWithGrid(ox_Job& job, const ShotLayout& layout);

// How a run ended.
enum RunEnd { kTimedOut, kDone, kError, kAborted };
struct RunResult
{
    RunEnd end = kTimedOut;
    QString path;                // done: the profile path
    int code = 0;                // error: the engine's code
    std::vector<double> progress; // every progress value in order
};
// Waits (at most timeoutMs) for the profiling manager's end signal.
RunResult waitForRun(int timeoutMs = 180000);

// Names of the run files ("*.cie", "*.pix", "*.CIE") left in the work folder.
QStringList runFilesInWorkFolder();

} // namespace profiletest

#endif // JOBS_TESTS_PROFILETESTSUPPORT_H
