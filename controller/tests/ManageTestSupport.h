#ifndef MANAGETESTSUPPORT_H
#define MANAGETESTSUPPORT_H

#include <QByteArray>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVector>

// Job files with targets, pictures and reference data, and looks at the data
// folder, for the job management tests (on top of ControllerTestSupport).
namespace mgtest {

struct TargetFixture
{
    QString name;
    // Picture path relative to the templates folder; empty: none.
    QString picture;
    // NUMBER_OF_FIELDS of the reference data: 4 is Lab only, 20 or more spectral.
    int referenceFields = 4;
    int multiplicity = 1;
};

// A job file <jobs folder>/<name>.xml with these targets.
void writeJob(const QString& name, const QVector<TargetFixture>& targets);
// A PNG picture of that size at the path relative to the templates folder.
void writePicture(const QString& relativePath, const QSize& size);

QString jobPath(const QString& name);
QString setPath(const QString& name);
QByteArray readFile(const QString& path);

// Every file and folder below the test root with a digest of its content.
QMap<QString, QByteArray> snapshotTree();

// The settings file's text after writing the settings store out.
QString settingsFileText();

} // namespace mgtest

#endif // MANAGETESTSUPPORT_H
