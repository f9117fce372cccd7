/*
 * Builds the input files for the job management tests and reads back what the code under test left
 * on disk. writeJob joins one XML block per target fixture, each with its own small CGATS
 * reference table, and saves the result where jobPath points; writePicture makes the images those
 * blocks may name. A test can take snapshotTree before and after an action and compare the two
 * maps. Paths come from ox_Application and the test root, so the data folder must be set up first.
 */
#include "ManageTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "ox_Application.h"
#include "ox_Settings.h"

namespace {

// SAMPLE_ID counts as a field, so both loops start at 1: with 4 fields the header is "SAMPLE_ID F1
// F2 F3" and the row "A1 1.5 2.5 3.5".
QString referenceData(int fields)
{
    QString text = QStringLiteral("CGATS.17\nNUMBER_OF_FIELDS %1\nBEGIN_DATA_FORMAT\nSAMPLE_ID").arg(fields);
    for (int i = 1; i < fields; ++i)
        text += QStringLiteral(" F%1").arg(i);
    text += QStringLiteral("\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\nA1");
    for (int i = 1; i < fields; ++i)
        text += QStringLiteral(" %1.5").arg(i);
    return text + QStringLiteral("\nEND_DATA\n");
}

QString targetBlock(const mgtest::TargetFixture& t)
{
    // The three strings go in together in one pass, so none is searched for markers meant for the
    // next. The number then fills %4, the one marker left, though it stands first in the text.
    return QStringLiteral("\t\t<targetdescription>\n"
                          "\t\t\t<targetMultiplicity>%4</targetMultiplicity>\n"
                          "\t\t\t<TargetInfo>\n"
                          "\t\t\t\t<TargetFullResFilePath>%2</TargetFullResFilePath>\n"
                          "\t\t\t\t<TargetVendor>Vendor</TargetVendor>\n"
                          "\t\t\t\t<ReferenceInfo>\n"
                          "\t\t\t\t\t<ReferenceData>%3</ReferenceData>\n"
                          "\t\t\t\t</ReferenceInfo>\n"
                          "\t\t\t</TargetInfo>\n"
                          "\t\t\t<name>%1</name>\n\t\t\t<patches>24</patches>\n\t\t\t<rows>4</rows>\n"
                          "\t\t\t<columns>6</columns>\n\t\t</targetdescription>\n")
        .arg(t.name.toHtmlEscaped(), t.picture.toHtmlEscaped(), referenceData(t.referenceFields))
        .arg(t.multiplicity);
}

} // namespace

namespace mgtest {

void writeJob(const QString& name, const QVector<TargetFixture>& targets)
{
    QString blocks;
    for (const TargetFixture& t : targets)
        blocks += targetBlock(t);
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n"
                                        "\t<Job_HumanReadable>%1</Job_HumanReadable>\n"
                                        "\t<Job_InitiallyDisabled>false</Job_InitiallyDisabled>\n"
                                        "\t<Job_ID>id-%1</Job_ID>\n\t<Targets>\n%2\t</Targets>\n</Job>\n")
                             .arg(name.toHtmlEscaped(), blocks);
    // The name is escaped in the XML but goes unescaped into the path. A failed assertion leaves
    // only this function; the calling test runs on.
    ASSERT_TRUE(ctltest::writeFile(jobPath(name), text.toUtf8()));
}

void writePicture(const QString& relativePath, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    const QString path = ox_Application::templatesDirPath() + QLatin1Char('/') + relativePath;
    // QImage::save creates no folders, so missing ones are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(image.save(path, "PNG")) << qPrintable(path);
}

QString jobPath(const QString& name) { return ox_Application::jobsDirPath() + QLatin1Char('/') + name + QStringLiteral(".xml"); }

QString setPath(const QString& name) { return ox_Application::setsDirPath() + QLatin1Char('/') + name + QStringLiteral(".xml"); }

// A file that can't be opened reads as empty, just like one without content.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Folders are entries too, so a created or removed empty folder shows up. Their value "folder"
// can't equal a digest, as SHA-1 gives 20 bytes.
QMap<QString, QByteArray> snapshotTree()
{
    QMap<QString, QByteArray> tree;
    const QDir root(ctltest::root());
    QDirIterator it(ctltest::root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        tree.insert(root.relativeFilePath(path),
                    info.isDir() ? QByteArray("folder")
                                 : QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1));
    }
    return tree;
}

QString settingsFileText()
{
    // Must come before the read, so that the file holds the values set so far.
    ox_Settings::destroyInstance();
    const QString path = QSettings().fileName();
    return QString::fromUtf8(readFile(path));
}

} // namespace mgtest
