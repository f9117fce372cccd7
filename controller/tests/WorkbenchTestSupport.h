#ifndef WORKBENCHTESTSUPPORT_H
#define WORKBENCHTESTSUPPORT_H

#include <ostream>

#include <QString>
#include <QStringList>
#include <QVector>

class CppImageWidget;
class ox_Job;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Shared set-up of the workbench tests: HOME and the XDG folders point into
// one temporary folder made before anything runs, the application object
// exists with an argument list the tests may change, and debug messages are
// collected instead of printed.
namespace wbtest {

// Control points of the patch grid at its corners, and the four clockwise from the top left.
const int kTopLeft = 0;
const int kTopRight = 2;
const int kBottomRight = 4;
const int kBottomLeft = 6;
const int kCorners[4] = { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

QString root();

// Empties the settings store and the jobs and templates folders, and brings
// the controller back to its state before start-up (without deleting it).
void resetDataFolder();
// The controller's start-up on the data folder as it is now.
void initController();
// The controller's shutdown (jobs and default job deleted).
void shutdownController();

// The program's arguments after its name (empty: none).
void setArguments(const QStringList& arguments);

bool writeFile(const QString& path, const QByteArray& bytes);

// The ColorChecker 24 template "ColorChecker" in the templates' Targets folder,
// with the reference file of argyll-ref copied into References.
void writeColorCheckerTemplate(const QString& targetName = QStringLiteral("ColorChecker"));
// A job file of that display name whose targets are copies of the named
// templates (in order); dualIlluminant sets the camera illuminant
// "D65 + Std. Illuminant A"; disabled marks the job initially disabled.
void writeJob(const QString& name, const QStringList& templates, bool dualIlluminant = false, bool disabled = false);

// A raw DNG of the ColorChecker 24, the chart turned by turn degrees clockwise;
// chartWidth: the chart's width as a share of the shot's.
void writeColorCheckerShot(const QString& path, double turn, int width = 1500, int height = 1000,
                           double chartWidth = 0.55);
// The same with the shot's colour of one patch (by its name, "D01") changed by
// (dL, da, db) in Lab: a patch the camera sees otherwise than its reference.
void writeColorCheckerShotWithPatchOff(const QString& path, const QString& patch, double dL, double da, double db);

// The ColorChecker 24 under a light of that white (XYZ, Y 1) seen by a camera
// with a hue term of that strength (0: a matrix camera); *neutral (when
// given) receives the shot's As Shot neutral.
void writeColorCheckerShotUnder(const QString& path, const double light[3], double hueTerm,
                                double* neutral = nullptr);

// A raw DNG of an even grey surface: a shot without a chart.
void writeGreyShot(const QString& path);
// A ColorChecker whose patches are shifted along by five: a chart the reference does not fit.
void writeShiftedColorCheckerShot(const QString& path);

// Debug messages since the last call.
QStringList takeDebugMessages();
// The first collected message containing text (empty when none); messages stay collected.
QString findDebugMessage(const QString& text);

// What each cell of the grid holds: its patch's name, reference and camera values.
struct GridCell {
    QString name;
    double lab[3];
    double sampled[3];
};
// The job's grid cells row by row.
QVector<GridCell> gridCells(ox_Job* job);
// Every cell of turned holds the patch of the same cell of upright (lists of equal size).
void expectSameCells(const QVector<GridCell>& turned, const QVector<GridCell>& upright);

// Waits until the workbench has handled the current load (isLastShot signalled); false after the timeout.
bool waitForShot(CppImageWidget* item, int timeoutMs = 120000);

} // namespace wbtest

#endif // WORKBENCHTESTSUPPORT_H
