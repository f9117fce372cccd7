#include "PatchGrid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "BoundedProbe.h"

namespace {

// QPixmap needs a GUI application; the tests run on the offscreen platform.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "shots_grid_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            app_.reset(new QGuiApplication(argc, argv));
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A grid placed off the rules in stage two, so that a load shows every point and flag.
PatchGrid sampleGrid()
{
    PatchGrid g;
    g.setImageSize(QSize(900, 600));
    g.setTargetSize(4, 6);
    g.setCorners({11, 12}, {880, 14}, {13, 590}, {870, 580});
    g.setStateTwo();
    g.setPos(3, QPoint(812, 407));
    g.setSelected(3);
    g.setPos(8, QPoint(-4, 450));
    return g;
}

void expectSamePoints(const PatchGrid& a, const PatchGrid& b)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a.pos(i), b.pos(i)) << "point " << i;
        EXPECT_EQ(a.selected(i), b.selected(i)) << "point " << i;
    }
    EXPECT_EQ(a.stateTwo(), b.stateTwo());
}

// A refused file leaves the grid's points where they were and none selected.
void expectUntouched(const PatchGrid& g, const PatchGrid& before)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(g.pos(i), before.pos(i));
    EXPECT_TRUE(g.noneSelected());
}

struct GridFile : ::testing::Test {
    QTemporaryDir dir;
    QString path;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("IMG_0001.rst"));
    }
};

} // namespace

TEST_F(GridFile, MinimalFileHasTenLinesAndLoadsAnywhere)
{
    PatchGrid g;
    g.setCorners({1, 2}, {30, 2}, {1, 40}, {30, 40});
    g.setPos(3, QPoint(812, 407));
    g.setSelected(3);
    ASSERT_TRUE(g.saveToFile(path, QString(), -1, false));
    const QByteArray text = readAll(path);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 11); // ten lines, each ended by a line feed
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines.at(0), QByteArray("POSITION\t0\t1\t2\t1"));
    EXPECT_EQ(lines.at(3), QByteArray("POSITION\t3\t812\t407\t1"));
    EXPECT_EQ(lines.at(9), QByteArray("SELECTIONSTATUS\tSTAGEONE"));
    EXPECT_FALSE(text.contains('\r'));

    PatchGrid loaded;
    loaded.setStateTwo();
    EXPECT_TRUE(loaded.loadFromFile(path, QString(), -1, nullptr));
    expectSamePoints(loaded, g);
}

TEST_F(GridFile, FullRecordMatchesOnlyItsShotSizeAndAngle)
{
    const PatchGrid saved = sampleGrid();
    const QString name = QStringLiteral("IMG 0001\tcopy ä.CR2"); // blanks, a tab, non-ASCII
    ASSERT_TRUE(saved.saveToFile(path, name, 90, false));
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("FILENAME\tIMG 0001\tcopy \xc3\xa4.CR2\nIMAGESIZE\t900\t600\nROTATIONANGLE\t90\n"));
    EXPECT_TRUE(text.contains("POSITION\t8\t-4\t450\t0\n"));
    EXPECT_TRUE(text.endsWith("SELECTIONSTATUS\tSTAGETWO\n"));

    const QPixmap right(900, 600);
    const QPixmap wrong(900, 601);
    struct Case {
        const char* name;
        QString fileName;
        int angle;
        const QPixmap* pixmap;
        bool loads;
    };
    const Case cases[] = {
        {"all match", name, 90, &right, true},
        {"nothing compared", QString(), -1, nullptr, true},
        {"name only", name, -1, nullptr, true},
        {"other shot", QStringLiteral("IMG 0001"), 90, &right, false},
        {"other size", name, 90, &wrong, false},
        {"other angle", name, 180, &right, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchGrid g;
        const PatchGrid before = g;
        EXPECT_EQ(g.loadFromFile(path, c.fileName, c.angle, c.pixmap), c.loads);
        if (c.loads) {
            expectSamePoints(g, saved);
        } else {
            expectUntouched(g, before);
            // Reading stopped at the first line that did not match.
            EXPECT_TRUE(g.stateOne());
        }
        // The size, rows and columns are not in the file.
        EXPECT_EQ(g.width(), -1);
        EXPECT_EQ(g.rows(), 0u);
    }
}

// Written for a shot, the file is taken for that very shot only: its full
// path and the version of its file (place on the disk, size, modification and
// change times to the nanosecond); a file without them all is not.
TEST_F(GridFile, RecordOfAShotMatchesOnlyThatShot)
{
    const PatchGrid saved = sampleGrid();
    const QString name = QStringLiteral("chart.dng");
    PatchGridShot shot;
    shot.path = QStringLiteral("/photos/D65 light/chart\tä\n.dng"); // a blank, a tab, a line feed
    shot.stamp.device = 2049;
    shot.stamp.inode = 5242893;
    shot.stamp.bytes = 24000123;
    shot.stamp.modifiedNs = 1765432100123456789;
    shot.stamp.changedNs = 1765432100223456789;
    ASSERT_TRUE(saved.saveToFile(path, name, 0, false, &shot));
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith("FILENAME\tchart.dng\nSHOTPATH\t")) << text.constData();
    EXPECT_EQ(text.count('\n'), 18); // the shot's five lines and the usual thirteen

    const QString plainPath = dir.filePath(QStringLiteral("plain.rst"));
    ASSERT_TRUE(saved.saveToFile(plainPath, name, 0, false));
    // The previous version recorded the path, the size and the modification time in ms.
    const QString previousPath = dir.filePath(QStringLiteral("previous.rst"));
    QByteArray previous = readAll(plainPath);
    previous.insert(previous.indexOf('\n') + 1, "SHOTPATH\t/photos/D65%20light/chart%09%C3%A4%0A.dng\n"
                                                 "SHOTBYTES\t24000123\nSHOTMODIFIED\t1765432100123\n");
    ASSERT_TRUE(writeAll(previousPath, previous));

    const QPixmap right(900, 600);
    PatchGridShot otherPath = shot;
    otherPath.path = QStringLiteral("/photos/StdA light/chart\tä\n.dng");
    PatchGridShot otherSize = shot;
    ++otherSize.stamp.bytes;
    PatchGridShot otherTime = shot;
    otherTime.stamp.modifiedNs += 1; // the same to the millisecond
    PatchGridShot timeKept = shot;
    timeKept.stamp.changedNs += 1000000000;
    PatchGridShot movedOver = shot;
    ++movedOver.stamp.inode;
    PatchGridShot otherDisk = shot;
    ++otherDisk.stamp.device;
    struct Case {
        const char* name;
        const QString* file;
        const PatchGridShot* shot;
        bool loads;
    };
    const Case cases[] = {
        {"the same shot", &path, &shot, true},
        {"shot not compared", &path, nullptr, true},
        {"same name in another folder", &path, &otherPath, false},
        {"other size", &path, &otherSize, false},
        {"written anew within the millisecond", &path, &otherTime, false},
        {"copied over with its time kept", &path, &timeKept, false},
        {"moved over with its time kept", &path, &movedOver, false},
        {"on another disk", &path, &otherDisk, false},
        {"file without the shot", &plainPath, &shot, false},
        {"file of the previous version", &previousPath, &shot, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchGrid g;
        const PatchGrid before = g;
        EXPECT_EQ(g.loadFromFile(*c.file, name, 0, &right, c.shot), c.loads);
        if (c.loads) {
            expectSamePoints(g, saved);
        } else {
            expectUntouched(g, before);
        }
    }
}

TEST_F(GridFile, AppendedRecordsLastOneWins)
{
    PatchGrid first = sampleGrid();
    ASSERT_TRUE(first.saveToFile(path, QStringLiteral("a.NEF"), 0, true));
    PatchGrid second = sampleGrid();
    second.setPos(0, QPoint(100, 101));
    second.setStateOne();
    ASSERT_TRUE(second.saveToFile(path, QStringLiteral("a.NEF"), 0, true));
    EXPECT_EQ(readAll(path).count("FILENAME"), 2);

    PatchGrid g;
    EXPECT_TRUE(g.loadFromFile(path, QStringLiteral("a.NEF"), 0, nullptr));
    expectSamePoints(g, second);

    // Without the flag the file is replaced.
    ASSERT_TRUE(first.saveToFile(path, QStringLiteral("a.NEF"), 0, false));
    EXPECT_EQ(readAll(path).count("FILENAME"), 1);
}

TEST_F(GridFile, HandWrittenFiles)
{
    const QByteArray positions = "POSITION\t0\t5\t6\t1\n"
                                 "POSITION\t4\t50\t60\t0\n";
    struct Case {
        const char* name;
        QByteArray text;
        QString fileName;
        bool withPixmap;
        bool loads;
        bool applied;    // point 0 moved to (5, 6)
        bool stageTwo;
    };
    const Case cases[] = {
        {"other name first", "FILENAME\tb.CR2\nIMAGESIZE\t90\t60\n" + positions + "FILENAME\ta.CR2\n" + positions,
         QStringLiteral("a.CR2"), true, false, false, false},
        {"no name line", positions + "SELECTIONSTATUS\tSTAGETWO\n", QStringLiteral("a.CR2"), false, false, false,
         true},
        {"size 0 stops", "IMAGESIZE\t0\t60\n" + positions, QString(), true, false, false, false},
        {"size not a number stops", "IMAGESIZE\tabc\t60\n" + positions, QString(), true, false, false, false},
        {"size ignored without pixmap", "IMAGESIZE\t0\t60\n" + positions, QString(), false, true, true, false},
        {"two separators give an empty field", "IMAGESIZE\t\t90\t60\n" + positions, QString(), true, false, false,
         false},
        {"index 9 and four fields skipped",
         "POSITION\t9\t1\t1\t1\nPOSITION\t2\t7\t7\n" + positions + "SELECTIONSTATUS\tSTAGEONE\n", QString(), false,
         true, true, false},
        {"blank-separated fields", "POSITION 0 5 6 1\n", QString(), false, true, true, false},
        {"unknown keys and short lines", "COMMENT\tx\nPOSITION\n\n" + positions, QString(), false, true, true, false},
        {"stage text must be exact", positions + "SELECTIONSTATUS\tSTAGETWO \n", QString(), false, true, true, false},
    };
    const QPixmap pixmap(90, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeAll(path, c.text));
        PatchGrid g;
        g.setPos(2, QPoint(-1, -1));
        EXPECT_EQ(g.loadFromFile(path, c.fileName, -1, c.withPixmap ? &pixmap : nullptr), c.loads);
        EXPECT_EQ(g.pos(0) == QPoint(5, 6), c.applied);
        EXPECT_EQ(g.selected(0), c.applied);
        EXPECT_EQ(g.pos(2), QPoint(-1, -1)); // never named by a valid line
        EXPECT_EQ(g.stateTwo(), c.stageTwo);
    }
}

TEST_F(GridFile, FilesThatCannotBeUsed)
{
    PatchGrid g = sampleGrid();
    const PatchGrid before = g;
    // Missing file.
    EXPECT_FALSE(g.loadFromFile(dir.filePath(QStringLiteral("missing.rst")), QString(), -1, nullptr));
    expectSamePoints(g, before);
    // A folder that does not exist, and a folder in the file's place.
    EXPECT_FALSE(g.saveToFile(dir.filePath(QStringLiteral("no/such/folder.rst")), QString(), -1, false));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.rst")));
    EXPECT_FALSE(g.saveToFile(dir.filePath(QStringLiteral("taken.rst")), QString(), -1, true));
    EXPECT_FALSE(g.saveToFile(dir.filePath(QStringLiteral("taken.rst")), QString(), -1, false));
    EXPECT_FALSE(g.loadFromFile(dir.filePath(QStringLiteral("taken.rst")), QString(), -1, nullptr));
    // No temporary file left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A grid file is never cut nor written through a link: on a full disk (files
// may not grow past 100 bytes) the save fails, appended or replaced, and the
// old file stays; a grid file planted as a link (to a user's file, dangling,
// to a pipe) is refused and the link's target is untouched.
TEST_F(GridFile, SaveNeverCutsTheFileNorWritesThroughALink)
{
    const PatchGrid g = sampleGrid();
    ASSERT_TRUE(g.saveToFile(path, QStringLiteral("old.CR2"), 0, false));
    const QByteArray old = readAll(path);
    for (const bool append : { false, true }) {
        SCOPED_TRACE(append);
        EXPECT_EQ(testsupport::runWithFileSizeLimit(
                      100, [&] { return g.saveToFile(path, QStringLiteral("new.CR2"), 90, append) ? 1 : 0; }),
                  0);
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("IMG_0001.rst") });
    }

    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString user = outside.filePath(QStringLiteral("user.txt"));
    ASSERT_TRUE(writeAll(user, "the user's own"));
    const QString pipe = outside.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString target;
    };
    const Case cases[] = {
        { "a user's file", user },
        { "dangling", outside.filePath(QStringLiteral("made.txt")) },
        { "a pipe", pipe },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = dir.filePath(QStringLiteral("%1.rst").arg(QLatin1String(c.name)));
        ASSERT_TRUE(QFile::link(c.target, link));
        EXPECT_FALSE(g.saveToFile(link, QStringLiteral("a.NEF"), 0, false));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(readAll(user), QByteArray("the user's own"));
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("made.txt"))));
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A FIFO, a link to a device or a huge sparse file in the grid file's place is
// never read: loading and appending fail at once, and the grid stays.
TEST_F(GridFile, OnlyRegularGridFilesOfAGridsSizeAreRead)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.rst"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.rst"))));
    // A whole grid record first, then a hole up to 600 MB.
    const QString sparse = dir.filePath(QStringLiteral("sparse.rst"));
    ASSERT_TRUE(sampleGrid().saveToFile(sparse, QString(), -1, false));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(qint64(600) << 20));
    }

    for (const char* name : {"fifo.rst", "zero.rst", "sparse.rst"}) {
        SCOPED_TRACE(name);
        const QString target = dir.filePath(QLatin1String(name));
        // Exit code 0: neither the load nor the append took the file and the grid stayed.
        const int code = testsupport::exitCodeWithin(
            [&] {
                PatchGrid g;
                g.setCorners({1, 2}, {30, 2}, {1, 40}, {30, 40});
                const PatchGrid before = g;
                const bool loaded = g.loadFromFile(target, QString(), -1, nullptr);
                const bool appended = g.saveToFile(target, QString(), -1, true);
                const bool kept = g.pos(0) == before.pos(0) && g.pos(8) == before.pos(8);
                return (loaded ? 1 : 0) | (appended ? 2 : 0) | (kept ? 0 : 4);
            },
            20);
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(QFileInfo(sparse).size(), qint64(600) << 20);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("zero.rst"))).isSymLink());
}
