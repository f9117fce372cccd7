// The PDF report: symbols and their values, the document's rows and classes,
// and the printed PDF checked with poppler's pdfinfo, pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include "PlatformPaths.h"
#include "QueuedFileEvents.h"
#include "ReportTestSupport.h"
#include "TestTools.h"
#include "ox_Report.h"
#include "ox_ShownNumber.h"

namespace {

QTemporaryDir& tempRoot()
{
    // Created on first use and removed with its contents when the program ends.
    static QTemporaryDir dir;
    return dir;
}

// The user and work folders in a temporary root, then the application object.
class ReportEnvironment : public ::testing::Environment
{
public:
    // Runs once before the first test. The variables are set before the application object exists,
    // so that code asking for user folders finds the temporary ones and the real ones stay
    // untouched.
    void SetUp() override
    {
        const QByteArray base = QFile::encodeName(tempRoot().path());
        setenv("HOME", base.constData(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
        setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
        setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/run").constData(), 1);
        QDir().mkpath(tempRoot().path() + QStringLiteral("/run"));
        // The runtime folder must be accessible to its owner alone (mode 0700); Qt complains about
        // other permissions.
        QFile::setPermissions(tempRoot().path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Static because QApplication keeps references to argc and argv for its whole life, which
        // goes on after this function returns.
        static int argc = 1;
        static char name[] = "view_report_tests";
        static char* argv[] = { name, nullptr };
        app_.reset(new QApplication(argc, argv));
        QCoreApplication::setApplicationName(QStringLiteral("OstrelRAW"));
        // As the program sets the chosen language, whatever the desktop's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The application is destroyed here, before the static objects of the program go.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ReportEnvironment);

QString tool(const QString& program, const QStringList& arguments)
{
    QByteArray output;
    // EXPECT, since the fatal ASSERT macros need a function returning void. After a failure the
    // output so far is returned, and the caller's own checks on it fail too.
    EXPECT_TRUE(toolAvailable(program)) << qPrintable(program)
                                        << " is missing (Debian package poppler-utils; ./test.sh installs it)";
    EXPECT_TRUE(runTool(program, arguments, &output)) << output.constData();
    return QString::fromUtf8(output);
}

QString fresh(const QString& name)
{
    const QString path = tempRoot().path() + QLatin1Char('/') + name;
    // Cleared first because a name can be used again in the same run, as the loop over long
    // reports does; an old PDF must not pass for a new one.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QStringList workFiles()
{
    // Hidden files are listed too, so that a leftover starting with a dot is noticed.
    return QDir(platform::privateProcessFolderPath()).entryList(QDir::Files | QDir::Hidden);
}

ExifInfo exif(ExifInfo::Rational time, ExifInfo::Rational number, int iso, ExifInfo::Rational focal)
{
    ExifInfo e;
    e.exposureTime = time;
    e.fNumber = number;
    e.isoSpeed = iso;
    e.focalLength = focal;
    return e;
}

TEST(Report, ReplacementOfSymbols)
{
    ox_Report report;
    ox_ReportRecord r;
    r.cameraName = QStringLiteral("Cam");
    r.profileName = QStringLiteral("P");
    report.setRecord(r);
    struct Case
    {
        const char* name;
        const char* text;
        const char* expected;
    };
    // A name runs up to the first character that cannot belong to one, and that character is
    // copied as it stands. This is why in "$CAMERANAME$PROFILENAME" the second $ opens no new
    // symbol and the rest stays plain text.
    const Case cases[] = {
        { "plain text", "no symbols here", "no symbols here" },
        { "a blank after $ keeps the $", "cost $ 5", "cost $ 5" },
        { "a $ at the end stays", "end $", "end $" },
        { "unknown name disappears", "[$NOT_A_SYMBOL]", "[]" },
        { "name ends the text", "camera $CAMERANAME", "camera Cam" },
        { "back to back: second name is plain text", "$CAMERANAME$PROFILENAME", "Cam$PROFILENAME" },
        { "ending character copied", "<b>$CAMERANAME</b>", "<b>Cam</b>" },
        { "label of the symbol table", "$CAMERA_HEADER_LABEL", "Camera Model:" },
        { "column outside the rows", "$COLUMN", "even" },
        { "difference type 2000", "&Delta;E*$CDT", "&Delta;E*00" },
        { "row symbol without a row", "[$PATCH_INDEX]", "[]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 0 with no patch stands for text outside the rows: COLUMN then counts as even, and
        // row symbols become empty.
        EXPECT_EQ(report.replaceVariableFields(QString::fromUtf8(c.text), 0, nullptr), QString::fromUtf8(c.expected));
    }
    EXPECT_TRUE(report.isSymbolChar(QLatin1Char('_')));
    EXPECT_TRUE(report.isSymbolChar(QLatin1Char('9')));
    EXPECT_FALSE(report.isSymbolChar(QLatin1Char('-')));
    // U+00E9 is a letter in Unicode but not in a symbol name, which takes ASCII characters; a name
    // followed by an accented letter ends there.
    EXPECT_FALSE(report.isSymbolChar(QChar(0xe9)));
}

TEST(Report, ValuesOfTheRecordAndItsRows)
{
    ox_ReportRecord r;
    // Characters with a meaning in HTML, to prove that values from outside are escaped before they
    // enter the document.
    r.cameraName = QStringLiteral("<b>&\"Cam\"");
    r.profileName = QStringLiteral("a<script>");
    r.shotFileNames << QStringLiteral("one.dng") << QStringLiteral("t&wo.dng");
    // Picked for the number formats: 1/125 stays a fraction, 2/1 becomes 2, 1/10000 is written as
    // 0.0001, and 56/10 as 5.6. An empty rational or an ISO of 0 means the value is missing and
    // shows as a question mark.
    r.exifData << exif(ExifInfo::Rational(1, 125), ExifInfo::Rational(56, 10), 100, ExifInfo::Rational(50, 1))
               << exif(ExifInfo::Rational(2, 1), ExifInfo::Rational(8, 1), 0, ExifInfo::Rational(245, 10))
               << exif(ExifInfo::Rational(1, 10000), ExifInfo::Rational(), 3200, ExifInfo::Rational())
               << exif(ExifInfo::Rational(), ExifInfo::Rational(), 0, ExifInfo::Rational());
    // APEX values stand in for missing ones: Tv 7 is 1/128 s, Av 6 is f/8.
    ExifInfo apex;
    // The exposure time is 2^-Tv, here 2^-7 = 1/128, and the f-number is 2^(Av / 2), here 2^3 = 8.
    apex.shutterSpeedValue = ExifInfo::Rational(7, 1);
    apex.apertureValue = ExifInfo::Rational(6, 1);
    r.exifData << apex;
    r.all.mean = 1.234;
    r.all.maximum = 4.5;
    r.all.stdDev = 0.9;
    // The counts matter: a group with a count of 0 shows a dash instead of its figures.
    r.all.count = 24;
    r.lightControl.mean = 0.71;
    r.lightControl.maximum = 1.82;
    // Half a unit in the second decimal, expected to round up to 0.01.
    r.lightControl.stdDev = 0.005;
    r.lightControl.count = 4;
    r.black.mean = 3.33;
    r.black.maximum = 5.55;
    r.black.stdDev = 0.44;
    r.black.count = 2;
    r.metamorfoze = true;
    ox_ReportPatch p;
    p.index = 3;
    p.name = QStringLiteral("A&3");
    // Display colours run from 0 to 1 and become 0 to 255: 1.0 gives 255, and 0.5 gives 127.5,
    // rounded to 128. The 1.5 below is held at 255.
    p.referenceDisplayColor[0] = 1.0;
    p.referenceDisplayColor[1] = 0.5;
    p.referenceDisplayColor[2] = 1.5; // outside the display range
    // Device colours are shown in percent, so 0.12345 reads 12.35. The symbol PATCH_DEVICECOLOR_2
    // counts from 1 and means index 1.
    p.deviceColor[1] = 0.12345;
    p.measuredLab[2] = -3.456;
    p.toleranceColor = QColor(10, 20, 30);
    p.deltaH = 2.0;
    // Marks the row as failed, but just while the record is in Metamorfoze mode, as the checks
    // after the table show.
    p.passed = false;

    ox_Report report;
    report.setRecord(r);
    struct Case
    {
        const char* symbol;
        const char* expected;
    };
    const Case cases[] = {
        { "CAMERANAME", "&lt;b&gt;&amp;&quot;Cam&quot;" },
        { "PROFILENAME", "a&lt;script&gt;" },
        { "TARGETFILENAME", "one.dng, t&amp;wo.dng" },
        { "EXPOSURETIME", "1/125, 2, 0.0001, ?, 1/128" },
        { "FSTOPS", "5.6, 8, ?, ?, 8" },
        { "ISOSPEED", "100, ?, 3200, ?, ?" },
        { "FOCALLENGTH", "50 mm, 24.5 mm, ?, ?, ?" },
        { "AVERAGE_DELTAE_ALL", "1.23" },
        { "PEAK_DELTAE_ALL", "4.50" },
        { "STDDEV_DELTAE_ALL", "0.90" },
        // Uniformity is the light-control patches, reflection the black ones.
        { "AVERAGE_DELTAE_WHITE", "0.71" },
        { "PEAK_DELTAE_WHITE", "1.82" },
        { "STDDEV_DELTAE_WHITE", "0.01" },
        { "AVERAGE_DELTAE_BLACK", "3.33" },
        { "PEAK_DELTAE_BLACK", "5.55" },
        { "STDDEV_DELTAE_BLACK", "0.44" },
        { "DEVICECOLORNAME_1", "R %" },
        { "REF_MEASCOLORNAME_3", "b*" },
        { "COLUMN", "oddfailed" },
        { "PATCH_INDEX", "3" },
        { "PATCH_COLORNAME", "A&amp;3" },
        { "PATCH_REFERENCE_DEVICECOLOR", "rgb(255,128,255)" },
        { "PATCH_MEASURED_DEVICECOLOR", "rgb(0,0,0)" },
        { "PATCH_DEVICECOLOR_2", "12.35" },
        { "PATCH_MEASURED_LAB_B", "-3.46" },
        { "PATCH_DELTA_H", "2.00" },
        { "PATCH_TOLERANCEBAR_COLOR_FULL", "<span style=\"background: rgb(10,20,30); color: rgb(10,20,30);\">" },
        { "PATCH_NOTHING", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        // The name is passed without its $. Row 3 is odd, which together with the failed patch
        // gives "oddfailed".
        EXPECT_EQ(report.lookupSymbol(QLatin1String(c.symbol), 3, &p), QString::fromUtf8(c.expected));
    }
    // Even rows, passed rows and records outside Metamorfoze mode are not marked failed.
    EXPECT_EQ(report.lookupSymbol(QStringLiteral("COLUMN"), 2, &p), QStringLiteral("evenfailed"));
    p.passed = true;
    EXPECT_EQ(report.lookupSymbol(QStringLiteral("COLUMN"), 3, &p), QStringLiteral("odd"));
    p.passed = false;
    // The patch goes along with every lookup, so changing it is enough; a changed record has to be
    // handed over again with setRecord.
    r.metamorfoze = false;
    report.setRecord(r);
    EXPECT_EQ(report.lookupSymbol(QStringLiteral("COLUMN"), 3, &p), QStringLiteral("odd"));

    // The colour-difference subscript by type; an unknown type gives "E?".
    const char* const subscripts[] = { "ab", "94", "00", "00", "E?" };
    for (int type = 0; type < 5; ++type) {
        r.deltaEType = type;
        report.setRecord(r);
        EXPECT_EQ(report.lookupSymbol(QStringLiteral("CDT"), 0, nullptr), QLatin1String(subscripts[type])) << type;
    }
}

// The numbers a user reads: in the notation of the chosen language, no minus
// before a zero, and no figure for a group of patches the chart does not have.
TEST(Report, NumbersAsTheUserReadsThem)
{
    ox_ReportRecord r;
    r.exifData << exif(ExifInfo::Rational(1, 125), ExifInfo::Rational(56, 10), 100, ExifInfo::Rational(245, 10));
    r.all.mean = 1.234;
    // Rounds to zero at two decimals, where plain formatting would print "-0.00".
    r.all.maximum = -0.004;
    // Set for this group alone. The light-control and black groups keep their default count, and
    // the last three cases expect a dash for them.
    r.all.count = 24;
    ox_ReportPatch p;
    p.deltaA = -0.001;
    p.deltaB = -0.25;
    // A negative zero as such: it equals 0.0 in a comparison but carries a sign that formatting
    // would print.
    p.measuredLab[0] = -0.0;
    struct Case
    {
        const char* symbol;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        { "FSTOPS", "5.6", "5,6" },
        { "FOCALLENGTH", "24.5 mm", "24,5 mm" },
        { "EXPOSURETIME", "1/125", "1/125" },
        { "AVERAGE_DELTAE_ALL", "1.23", "1,23" },
        { "PEAK_DELTAE_ALL", "0.00", "0,00" },
        { "PATCH_DELTA_A", "0.00", "0,00" },
        { "PATCH_MEASURED_LAB_L", "0.00", "0,00" },
        { "PATCH_DELTA_B", "-0.25", "-0,25" },
        // A ColorChecker 24 has neither light-control nor black-trap patches.
        { "AVERAGE_DELTAE_WHITE", "\u2013", "\u2013" },
        { "PEAK_DELTAE_WHITE", "\u2013", "\u2013" },
        { "STDDEV_DELTAE_BLACK", "\u2013", "\u2013" },
    };
    // Puts the locale back when the test ends, also when it ends early, so that later tests do not
    // get German numbers. The empty braces fill the member with a default QLocale, which is the
    // locale in force now.
    const struct Restore {
        QLocale before;
        ~Restore() { QLocale::setDefault(before); }
    } restore{};
    for (const bool german : { false, true }) {
        // Set before the report is built, so that everything it formats sees this language.
        QLocale::setDefault(QLocale(german ? QLocale::German : QLocale::English));
        ox_Report report;
        report.setRecord(r);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.symbol) + (german ? " de" : " en"));
            EXPECT_EQ(report.lookupSymbol(QLatin1String(c.symbol), 1, &p),
                      QString::fromUtf8(german ? c.german : c.english));
        }
    }
}

TEST(Report, DocumentRowsClassesAndVerdict)
{
    ox_Report report;
    ox_ReportRecord empty;
    report.setRecord(empty);
    QString html = report.document();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<div id=\"values-header-print\"></div>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<div id=\"values-print\">")));
    // Nothing measured: no value, where a 0.00 would read as perfect.
    EXPECT_EQ(html.count(QStringLiteral("<b>\u2013</b>")), 9);
    EXPECT_FALSE(html.contains(QStringLiteral("0.00")));
    EXPECT_EQ(html.count(QStringLiteral("class=\"underlined\"")), 20);
    EXPECT_FALSE(html.contains(QStringLiteral("class=\"colodd\"")));
    EXPECT_FALSE(html.contains(QStringLiteral("Metamorfoze")));
    // A $ left in the page would be a symbol that was not replaced.
    EXPECT_FALSE(html.contains(QLatin1Char('$')));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</div><!-- content -->\n</body>\n</html>\n")));

    // Rows 1 and 2 light and dark; row 3 fails in Metamorfoze mode.
    ox_ReportRecord r = reporttest::record(4, QStringLiteral("Cam"));
    report.setRecord(r);
    html = report.document();
    // Captures the class of the first cell in a row; the cell's class carries the stripe and the
    // failure mark.
    const QRegularExpression rowStart(QStringLiteral("<tr><td class=\"(col[a-z]+)\""));
    QStringList classes;
    auto it = rowStart.globalMatch(html);
    while (it.hasNext())
        classes << it.next().captured(1);
    EXPECT_EQ(classes, QStringList({ QStringLiteral("colodd"), QStringLiteral("coleven"),
                                     QStringLiteral("coloddfailed"), QStringLiteral("coleven") }));
    // Both counts come from a single row, since row 1 is the one odd row that passes and row 3 the
    // one that fails: 18 cells each besides the first, which has its own col class.
    EXPECT_EQ(html.count(QStringLiteral("<td class=\"odd\">")), 18);
    EXPECT_EQ(html.count(QStringLiteral("<td class=\"oddfailed\">")), 18);
    EXPECT_TRUE(html.contains(QStringLiteral("<h3 align=\"left\">Metamorfoze failed</h3>")));
    // The verdict line follows the record's own flag and is not worked out from the rows, which
    // are unchanged here and still hold the failed one.
    r.passed = true;
    report.setRecord(r);
    EXPECT_TRUE(report.document().contains(QStringLiteral("<h3 align=\"left\">Metamorfoze passed</h3>")));
}

// The printed report: one A4 page, the camera and one row per patch as text,
// a camera name with markup characters shown as written, the swatches drawn.
TEST(Report, PrintsOneA4PageWithEveryPatch)
{
    const QString folder = fresh(QStringLiteral("pdf"));
    const QString path = folder + QStringLiteral("/Studio report.pdf");
    // A file beside the report that a work file named after it would have replaced.
    const QString neighbour = folder + QStringLiteral("/Studio report.html");
    ASSERT_TRUE(writeFileBytes(QFile::encodeName(neighbour).toStdString(), { 'm', 'i', 'n', 'e' }));
    // Compared with the folder after saving, so files that were there before do not count as
    // leftovers.
    const QStringList before = workFiles();

    ox_Report report;
    report.setRecord(reporttest::record(24, QStringLiteral("Zeta <b>&</b> 5")));
    QString error;
    // Fatal, because everything below reads the written file.
    ASSERT_TRUE(report.save(path, &error)) << qPrintable(error);

    const QString info = tool(QStringLiteral("pdfinfo"), { path });
    // The line end is part of the pattern, so that a count such as 12 does not match as 1.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Korvelmark OstrelRAW\\n"))))
        << qPrintable(info);
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Title:\\s+Korvelmark Ostrel Profile Report - Studio Daylight\\n"))))
        << qPrintable(info);

    // The layout option keeps the cells of a table row on one text line, which the patterns below
    // need; the last argument sends the text to standard output.
    const QString text = tool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    EXPECT_TRUE(text.contains(QStringLiteral("Camera Model:"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Zeta <b>&</b> 5"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("1/125"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Metamorfoze failed"))) << qPrintable(text);
    for (int i = 1; i <= 24; ++i) {
        SCOPED_TRACE(i);
        // One line per patch: its number, name and delta E.
        const QRegularExpression line(QStringLiteral("\\n\\s*%1\\s+Q%2\\s[^\\n]*\\s%3\\s")
                                          .arg(i)
                                          .arg(i, 2, 10, QLatin1Char('0'))
                                          .arg(QRegularExpression::escape(ox_shownNumber(i / 10.0, 2))));
        EXPECT_TRUE(text.contains(line)) << qPrintable(text);
        // Exactly one hit, so no row is printed twice.
        EXPECT_EQ(text.count(QStringLiteral("Q%1").arg(i, 2, 10, QLatin1Char('0'))), 1);
    }

    // The page drawn: the red tolerance bars of the failing rows and a reference swatch.
    const QString prefix = folder + QStringLiteral("/page");
    // At 72 dpi one pixel is one point, so an A4 page comes out at 595 x 842. With -singlefile the
    // picture is named after the prefix without a page number.
    tool(QStringLiteral("pdftoppm"), { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                       QStringLiteral("-singlefile"), path, prefix });
    QImage page(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 595, 1);
    EXPECT_NEAR(page.height(), 842, 1);
    int red = 0;
    int swatch = 0;
    const QColor reference = QColor::fromHsvF(1.0 / 6.0, 0.8, 0.9);
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 240 && c.green() < 16 && c.blue() < 16)
                ++red;
            // Compared within 2 levels, to allow for rounding between the page colours and the
            // drawn pixels.
            if (std::abs(c.red() - reference.red()) < 3 && std::abs(c.green() - reference.green()) < 3 &&
                std::abs(c.blue() - reference.blue()) < 3)
                ++swatch;
        }
    }
    // Lower bounds on the drawn area, not exact sizes: they fail when the backgrounds are missing
    // and leave room for layout changes.
    EXPECT_GT(red, 8 * 10);
    EXPECT_GT(swatch, 4 * 10);

    // Nothing left in the work folder; the neighbour untouched.
    EXPECT_EQ(workFiles(), before);
    QFile kept(neighbour);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("mine"));
}

// The work files of a report lie in this process's own folder, which the next
// start removes when the program was killed while printing; none in the
// shared work folder.
TEST(Report, WorkFilesLieInTheProcessFolder)
{
    const QString work = platform::privateWorkFolderPath();
    const QString own = platform::privateProcessFolderPath();
    ASSERT_FALSE(work.isEmpty());
    ASSERT_FALSE(own.isEmpty());
    // The two must differ, because inotify returns the same descriptor for a second watch on the
    // same folder, and the events could not be told apart.
    ASSERT_NE(QDir(work), QDir(own));
    // Non-blocking, so that reading an empty queue returns at once instead of hanging the test.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watched before saving: the work files are gone again when save returns, but their creation
    // stays in the queue.
    const int inWork = ::inotify_add_watch(watch, QFile::encodeName(work).constData(), IN_CREATE);
    const int inOwn = ::inotify_add_watch(watch, QFile::encodeName(own).constData(), IN_CREATE);
    ASSERT_GE(inWork, 0);
    ASSERT_GE(inOwn, 0);

    ox_Report report;
    report.setRecord(reporttest::record(24, QStringLiteral("Studio")));
    QString error;
    ASSERT_TRUE(report.save(fresh(QStringLiteral("own folder")) + QStringLiteral("/r.pdf"), &error))
        << qPrintable(error);

    // The events queued while the report was written.
    QStringList madeInWork, madeInOwn;
    // The watch descriptor in an event tells in which of the two folders the file was made.
    for (const testsupport::FileEvent& event : testsupport::queuedFileEvents(watch))
        (event.watch == inWork ? madeInWork : madeInOwn) << QFile::decodeName(event.name.c_str());
    ::close(watch);
    EXPECT_TRUE(madeInWork.filter(QStringLiteral("report-")).isEmpty()) << qPrintable(madeInWork.join(' '));
    // Exactly one HTML and one PDF work file per report, both named with the prefix report-.
    EXPECT_EQ(madeInOwn.filter(QRegularExpression(QStringLiteral("^report-.*\\.html$"))).size(), 1)
        << qPrintable(madeInOwn.join(' '));
    EXPECT_EQ(madeInOwn.filter(QRegularExpression(QStringLiteral("^report-.*\\.pdf$"))).size(), 1)
        << qPrintable(madeInOwn.join(' '));
    // Nothing of it stays.
    EXPECT_TRUE(workFiles().isEmpty());
}

// A long chart runs over several pages: every page with patch rows repeats
// the patch table's group and column heads above them, no page shows the
// heads alone (a header that fills the first page), and every row is printed
// once, in order.
TEST(Report, EveryPageWithPatchRowsHasTheColumnHeads)
{
    const QRegularExpression patchRow(QStringLiteral("^\\s*(\\d+)\\s+Q\\d+\\s"), QRegularExpression::MultilineOption);
    const QRegularExpression groupHead(QStringLiteral("Target\\s+Camera\\s+Reference\\s+Profile\\s+Color Difference"));
    // The gaps between heads are matched loosely, since their width depends on the layout;
    // \x{0394} is the Greek capital delta.
    const QRegularExpression columnHead(QStringLiteral("ID\\s+Name\\s+R\\s*%\\s+G\\s*%\\s+B\\s*%\\s+L\\*[^\\n]*\\x{0394}H\\*"));
    struct Case
    {
        int patches;
        int shots;
        int minimumPages;
    };
    // The first two run long through their rows. The third has few rows but 2000 file names, which
    // push the table off the first page.
    const Case cases[] = { { 140, 1, 2 }, { 480, 1, 4 }, { 20, 2000, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 patches, %2 shots").arg(c.patches).arg(c.shots).toStdString());
        const QString path = fresh(QStringLiteral("long")) + QStringLiteral("/long report.pdf");
        ox_ReportRecord record = reporttest::record(c.patches, QStringLiteral("Cam"));
        // Adds shots - 1 names, so a single shot leaves the record as it was made.
        for (int s = 1; s < c.shots; ++s)
            record.shotFileNames << QStringLiteral("chart %1.dng").arg(s, 4, 10, QLatin1Char('0'));
        ox_Report report;
        report.setRecord(record);
        QString error;
        ASSERT_TRUE(report.save(path, &error)) << qPrintable(error);

        const QString text = tool(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
        QStringList pages = text.split(QLatin1Char('\f'));
        // pdftotext ends each page with a form feed, so the split leaves an empty piece after the
        // last page, which would count as a page.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        ASSERT_GE(pages.size(), c.minimumPages) << qPrintable(text);
        QList<int> rows;
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            const QString& page = pages.at(p);
            const QRegularExpressionMatch firstRow = patchRow.match(page);
            if (!firstRow.hasMatch()) {
                // A page without rows must not show the heads either, or they would stand alone
                // with their rows on the next page.
                EXPECT_FALSE(page.contains(groupHead)) << qPrintable(page);
                continue;
            }
            // The numbers are gathered across all pages, to be checked as one sequence after the
            // loop.
            for (auto it = patchRow.globalMatch(page); it.hasNext();)
                rows << it.next().captured(1).toInt();
            const QRegularExpressionMatch group = groupHead.match(page);
            const QRegularExpressionMatch columns = columnHead.match(page);
            ASSERT_TRUE(group.hasMatch()) << qPrintable(page);
            ASSERT_TRUE(columns.hasMatch()) << qPrintable(page);
            // The positions in the page text prove the order: group heads, then column heads, then
            // the first row.
            EXPECT_LT(group.capturedStart(), columns.capturedStart()) << qPrintable(page);
            EXPECT_LT(columns.capturedStart(), firstRow.capturedStart()) << qPrintable(page);
        }
        // Fatal, as the loop below indexes by patch number. Together they show that no row is
        // lost, doubled or moved at a page break.
        ASSERT_EQ(rows.size(), c.patches);
        for (int i = 0; i < c.patches; ++i)
            EXPECT_EQ(rows.at(i), i + 1);
    }
}

TEST(Report, FailureLeavesTheOldFileAndNoPartialOne)
{
    const QString folder = fresh(QStringLiteral("failing"));
    ox_Report report;
    report.setRecord(reporttest::record(3, QStringLiteral("Cam")));
    QString error;
    EXPECT_FALSE(report.save(QString(), &error));
    EXPECT_FALSE(error.isEmpty());

    // Emptied before each further attempt, so that a message left from the one before cannot pass
    // for a new one.
    error.clear();
    EXPECT_FALSE(report.save(folder + QStringLiteral("/missing/report.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Saving does not create the missing folder for the report.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing")));

    // A folder in place of the report, and a file in place of its folder: nothing changes.
    const QString old = folder + QStringLiteral("/old.pdf");
    ASSERT_TRUE(writeFileBytes(QFile::encodeName(old).toStdString(), { 'o', 'l', 'd' }));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/taken.pdf")));
    for (const QString& path : { folder + QStringLiteral("/taken.pdf"), old + QStringLiteral("/report.pdf") }) {
        SCOPED_TRACE(qPrintable(path));
        error.clear();
        EXPECT_FALSE(report.save(path, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // The full listing, hidden files included, so a partly written file under any name in this
    // folder would show.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({ QStringLiteral("old.pdf"), QStringLiteral("taken.pdf") }));
    // The folder standing in the report's place was not filled either.
    EXPECT_TRUE(QDir(folder + QStringLiteral("/taken.pdf")).isEmpty());
}

// A report on a full disk (a small tmpfs, where this user may mount one) says
// so and keeps the old report.
TEST(Report, FullDiskIsSaidAndTheOldReportKept)
{
    const QString folder = fresh(QStringLiteral("full"));
    const QByteArray mountPoint = QFile::encodeName(folder);
    // Mounting needs rights that a normal user often lacks, so a refusal skips the test. The limit
    // of 8 KiB holds the small old file but not the report.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString old = folder + QStringLiteral("/report.pdf");
    // Written after mounting, because the mount hides whatever the folder held before.
    ASSERT_TRUE(writeFileBytes(QFile::encodeName(old).toStdString(), { 'o', 'l', 'd' }));
    ox_Report report;
    report.setRecord(reporttest::record(24, QStringLiteral("Cam")));
    QString error;
    EXPECT_FALSE(report.save(old, &error));
    // The message must name the cause, not just say that saving failed.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The disk is full."))) << qPrintable(error);
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // Closed before the unmount, as an open file would keep the file system in use.
    kept.close();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({ QStringLiteral("report.pdf") }));
    // MNT_DETACH takes the mount out of the tree even if something still uses it, so that the
    // temporary root can be removed at the end.
    EXPECT_EQ(::umount2(mountPoint.constData(), MNT_DETACH), 0);
}

} // namespace
