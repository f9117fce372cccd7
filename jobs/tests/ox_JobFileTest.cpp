// The test's own image format is a static plug-in of this program.
#define QT_STATICPLUGIN

#include <algorithm>

#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSize>
#include <QString>
#include <QtPlugin>

#include <gtest/gtest.h>

#include "BoundedProbe.h"
#include "HungMount.h"
#include "JobTestSupport.h"
#include "PeakMemory.h"
#include "PictureBomb.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

// A picture format whose header tells no size (as some plug-in formats): the
// handler reads "NOSIZE" pictures of 10 x 10 pixels and cannot say their size.
class NoSizeHandler : public QImageIOHandler
{
public:
    // peek() leaves the bytes in the device, so the check can be repeated and read() still finds
    // the whole picture. A null device counts as not readable.
    static bool canRead(QIODevice* device) { return device && device->peek(6) == "NOSIZE"; }
    // The handler does not override supportsOption(), so QImageReader gets no size from it before
    // the picture is decoded.
    bool canRead() const override
    {
        if (!canRead(device()))
            return false;
        // Allowed in a const method because QImageIOHandler has a const overload of setFormat()
        // for this use.
        setFormat("nosize");
        return true;
    }
    bool read(QImage* image) override
    {
        // Uses up the device, so a further canRead() on it finds no "NOSIZE" and the reader does
        // not see a second picture.
        device()->readAll();
        *image = QImage(10, 10, QImage::Format_RGB32);
        image->fill(Qt::gray);
        return true;
    }
};

// Offers NoSizeHandler to QImageReader like any installed format, so the picture code under test
// meets it without special calls.
class NoSizePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid)

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        // Qt asks either with a format name or with an empty one and a device to probe. Both must
        // be answered, because stored picture bytes come without a file name that could suggest a
        // format.
        return format == "nosize" || (format.isEmpty() && NoSizeHandler::canRead(device)) ? CanRead
                                                                                           : Capabilities();
    }
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        // The caller takes ownership of the handler; the device stays with whoever opened it.
        QImageIOHandler* handler = new NoSizeHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// Has to stand outside the unnamed namespace: it refers to a global function that the moc file
// included at the end defines, and it registers the plug-in before main() runs.
Q_IMPORT_PLUGIN(NoSizePlugin)

namespace {

// Also the expected start of written files, so the tests compare it byte for byte, line end
// included.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A target description as job files hold it (definition between a line end and three tabs).
QString targetBlock(const QString& name, const QString& extra = QString(), bool withPicture = false)
{
    // The caller passes name and extra already escaped for XML, as they are inserted unchanged.
    // The extra elements come before TargetInfo.
    QString block = QStringLiteral("\t\t<targetdescription>\n") + extra;
    block += QStringLiteral("\t\t\t<TargetInfo>\n");
    // With a picture the path names the file that the fixture saves in the templates folder;
    // "none.png" is a file no test creates.
    block += QStringLiteral("\t\t\t\t<TargetFullResFilePath>%1</TargetFullResFilePath>\n")
                 .arg(withPicture ? QStringLiteral("Targets/cc &amp; co.png") : QStringLiteral("Targets/none.png"));
    block += QStringLiteral("\t\t\t\t<TargetVendor>X &amp; Y</TargetVendor>\n\t\t\t\t<ReferenceInfo>\n");
    block += QStringLiteral("\t\t\t\t\t<ReferenceName>ColorChecker.cie</ReferenceName>\n");
    block += QStringLiteral("\t\t\t\t\t<ReferencePath>References</ReferencePath>\n");
    block += QStringLiteral("\t\t\t\t</ReferenceInfo>\n\t\t\t</TargetInfo>\n");
    block += QStringLiteral("\t\t\t<targetdefinition>\n") + jobtest::colorCheckerDefinition()
             + QStringLiteral("\t\t\t</targetdefinition>\n");
    // A null name leaves the element out altogether, which is how the tests get a target without a
    // name. An empty but non-null name would still write the element.
    if (!name.isNull())
        block += QStringLiteral("\t\t\t\t<name>%1</name>\n").arg(name);
    // The counts agree with the definition above: 4 rows of 6 columns on one page make 24 patches.
    block += QStringLiteral("\t\t\t\t<patches>24</patches>\n\t\t\t\t<pages>1</pages>\n\t\t\t\t<rows>4</rows>\n"
                            "\t\t\t\t<columns>6</columns>\n\t\t\t\t<field_order></field_order>\n");
    block += QStringLiteral("\t\t</targetdescription>\n");
    return block;
}

// Job_HumanReadable is the fixed text "Any", so a job that shows another name must have taken it
// from the file name. A null id still writes an empty Job_ID element. The id, body and targets
// must already be valid XML.
QString jobText(const QString& id, const QString& body, const QString& targets)
{
    return QLatin1String(kDeclaration) + QStringLiteral("<Job>\n\t<Job_HumanReadable>Any</Job_HumanReadable>\n")
           + QStringLiteral("\t<Job_ID>%1</Job_ID>\n").arg(id) + body + QStringLiteral("\t<Targets>\n") + targets
           + QStringLiteral("\t</Targets>\n</Job>\n");
}

// Looks for a part of a message, so text around the expected words does not matter.
bool hasMessage(const QStringList& messages, const QString& part)
{
    for (const QString& m : messages) {
        if (m.contains(part))
            return true;
    }
    return false;
}

class JobFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = jobtest::freshFolder(QStringLiteral("jobfile"));
        jobtest::colorCheckerReferencePath();
        // Wider than the stored copy is kept: the round trip expects this 1000 x 600 picture to
        // come back at 400 x 240.
        QImage picture(1000, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picturePath = ox_Application::templatesDirPath() + QStringLiteral("/Targets/cc & co.png");
        jobtest::writeFile(picturePath, QByteArray());
        ASSERT_TRUE(picture.save(picturePath, "PNG"));
        // Takes out what the set-up itself logged, so that a test looking for a message does not
        // find an older one.
        jobtest::takeDebugMessages();
    }
    // The picture lies in the templates folder that other tests use too, not in this test's own
    // folder, so it is removed by hand.
    void TearDown() override { QFile::remove(picturePath); }

    // The name matters beyond the path: readFromXML() derives the job's display name from it.
    QString write(const QString& name, const QString& text)
    {
        const QString path = folder + QLatin1Char('/') + name;
        jobtest::writeFile(path, text.toUtf8());
        return path;
    }

    QString folder;
    QString picturePath;
};

// Names and texts with "&" and "<" survive; a written file reads and writes the same bytes.
TEST_F(JobFile, ReadWriteRoundTrip)
{
    // These elements follow Job_ID in the source, with Job_InitiallyDisabled after it. The writer
    // has its own order, which the check of the written start relies on.
    const QString body = QStringLiteral(
        "\t<Job_InitiallyDisabled>true</Job_InitiallyDisabled>\n"
        "\t<Job_ExpertSetName>Set &amp; &lt;x&gt;</Job_ExpertSetName>\n"
        "\t<Job_IsC1InsteadOfDCP>true</Job_IsC1InsteadOfDCP>\n"
        "\t<JobInfo>\n\t\t<InfoCreator>A &amp; B &lt;c&gt;</InfoCreator>\n\t</JobInfo>\n");
    // The first target has multiplicity 2 and a picture, the second has neither, so clones and
    // embedded pictures can be counted separately in the written text.
    const QString targets =
        targetBlock(QStringLiteral("Chart &amp; &lt;A&gt;"),
                    QStringLiteral("\t\t\t<targetMultiplicity>2</targetMultiplicity>\n"), true)
        + targetBlock(QStringLiteral("Grey"));
    const QString source = write(QStringLiteral("R&D <Studio>.xml"), jobText(QStringLiteral("id &amp; &lt;1&gt;"), body, targets));

    ox_Job first{ QString(), QString() };
    first.readFromXML(source);
    EXPECT_EQ(first.jobID(), QStringLiteral("id & <1>"));
    // The element in the file says "Any"; the name comes from "R&D <Studio>.xml" without its
    // extension.
    EXPECT_EQ(first.humanReadableJobName(), QStringLiteral("R&D <Studio>"));
    EXPECT_EQ(first.expertSetName(), QStringLiteral("Set & <x>"));
    EXPECT_TRUE(first.isC1InsteadOfDCP());
    EXPECT_TRUE(first.initiallyDisabled());
    EXPECT_EQ(first.m_jobInfo.creator, QStringLiteral("A & B <c>"));
    // The target of multiplicity 2 stands twice (its copy is a clone), then Grey.
    ASSERT_EQ(first.m_targets.size(), 3);
    EXPECT_EQ(first.m_targets.at(0)->name, QStringLiteral("Chart & <A>"));
    // Clones stand directly behind their original, which moves Grey from index 1 in the file to
    // index 2 in the list.
    EXPECT_TRUE(first.m_targets.at(1)->isClone);
    EXPECT_EQ(first.m_targets.at(2)->name, QStringLiteral("Grey"));
    EXPECT_EQ(first.m_targets.at(0)->targetVendor, QStringLiteral("X & Y"));

    const QString written = first.makeExportXMLString();
    // Saved under the same file name in another folder. With a different name the second job would
    // have another display name, and its text could not equal the first one's.
    const QString writtenPath = folder + QStringLiteral("/written/R&D <Studio>.xml");
    QDir().mkpath(folder + QStringLiteral("/written"));
    ASSERT_TRUE(first.saveToFile(writtenPath));
    EXPECT_EQ(jobtest::readFile(writtenPath), written.toUtf8());
    // Nothing is left beside the file, and a folder that cannot be written keeps nothing.
    EXPECT_EQ(QDir(folder + QStringLiteral("/written")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // saveToFile() does not create the folder; it reports the failure through its result.
    EXPECT_FALSE(first.saveToFile(folder + QStringLiteral("/no folder/x.xml")));
    QString lint;
    EXPECT_TRUE(jobtest::xmllintAccepts(writtenPath, &lint)) << qPrintable(lint);
    // Job_InitiallyDisabled now precedes Job_ID although the source had it behind, the display
    // name has replaced "Any", and ExpertSettings is written although the source had none.
    EXPECT_TRUE(written.startsWith(QLatin1String(kDeclaration) + QStringLiteral(
                                       "<Job>\n"
                                       "\t<Job_HumanReadable>R&amp;D &lt;Studio&gt;</Job_HumanReadable>\n"
                                       "\t<Job_InitiallyDisabled>true</Job_InitiallyDisabled>\n"
                                       "\t<Job_ID>id &amp; &lt;1&gt;</Job_ID>\n"
                                       "\t<Job_ExpertSetName>Set &amp; &lt;x&gt;</Job_ExpertSetName>\n"
                                       "\t<Job_IsC1InsteadOfDCP>true</Job_IsC1InsteadOfDCP>\n"
                                       "\t<ExpertSettings>\n")))
        << qPrintable(written.left(600));
    EXPECT_TRUE(written.endsWith(QStringLiteral("\t</Targets>\n</Job>\n")));
    // Clones are not written; the multiplicity is.
    EXPECT_EQ(written.count(QStringLiteral("<targetdescription>")), 2);
    EXPECT_EQ(written.count(QStringLiteral("<targetMultiplicity>2</targetMultiplicity>")), 1);
    // Three entries are in the list, but the clone is not written and Grey has no picture file,
    // which leaves one embedded picture.
    EXPECT_EQ(written.count(QStringLiteral("<targetimage>")), 1);
    EXPECT_TRUE(written.contains(QStringLiteral("\t\t\t<targetdefinition>\n") + jobtest::colorCheckerDefinition()
                                 + QStringLiteral("\t\t\t</targetdefinition>\n")));

    // Reading the written file and writing it again must change nothing. A difference here means
    // that a value is lost or altered on one of the two ways.
    ox_Job second{ QString(), QString() };
    second.readFromXML(writtenPath);
    EXPECT_EQ(second.makeExportXMLString().toUtf8(), written.toUtf8());
    EXPECT_EQ(second.jobDataXml(false), written);

    // The stored picture stands in for a template picture that is gone: 1000 x 600 was kept at 400 x 240.
    QFile::remove(picturePath);
    // Both sides shrink by the same factor: 1000 to 400 is 0.4, and 600 times 0.4 is 240.
    const QPixmap stored = second.targetImage(0);
    EXPECT_EQ(stored.size(), QSize(400, 240));
    // Index 2 is Grey, which had no picture to store. A null pixmap or one of another size passes;
    // the first chart's picture under the wrong index does not.
    EXPECT_TRUE(second.targetImage(2).isNull() || second.targetImage(2).size() != QSize(400, 240));
}

// Each case writes one file, reads it into a new job and checks how far reading got. The id, the
// C1 flag and the target count are filled at different stages, so together they show where it
// stopped.
TEST_F(JobFile, ReadingEdgeCases)
{
    const QString grey = targetBlock(QStringLiteral("Grey"));
    struct Case
    {
        const char* name;
        const char* fileName;
        QString text;
        const char* id;
        const char* display;
        // With two ExpertSettings the id and the flag are kept but no target is read; with an
        // empty id the flag stays false as well, although the file says true.
        int targets;
        bool c1;
        // Null where no particular message is expected; the messages are then not looked at.
        const char* message;
    } cases[] = {
        { "display name from the file name, up to its last dot", "Studio.2.xml",
          jobText(QStringLiteral("s2"), QString(), grey), "s2", "Studio.2", 1, false, nullptr },
        { "True is not true", "Upper.xml",
          jobText(QStringLiteral("u"), QStringLiteral("\t<Job_IsC1InsteadOfDCP>True</Job_IsC1InsteadOfDCP>\n"), grey),
          "u", "Upper", 1, false, nullptr },
        { "lower-case root", "lower.xml",
          QStringLiteral("<job><Job_ID>x</Job_ID><Job_HumanReadable>h</Job_HumanReadable></job>"), "", "lower", 0,
          false, "first Node is not \"Job\", exiting" },
        { "not XML", "Broken.xml", QStringLiteral("this is not XML"), "", "Broken", 0, false,
          "first Node is not \"Job\", exiting" },
        { "no targets", "Empty.xml", jobText(QStringLiteral("e"), QString(), QString()), "e", "Empty", 0, false,
          "something is wrong with the targetdescription tag" },
        { "target without name dropped", "NoName.xml",
          jobText(QStringLiteral("n"), QString(), targetBlock(QString()) + grey), "n", "NoName", 1, false, nullptr },
        { "same name twice: the later one", "Twice.xml",
          jobText(QStringLiteral("t"), QString(), grey + targetBlock(QStringLiteral("Grey"))), "t", "Twice", 1,
          false, nullptr },
        { "two ExpertSettings", "TwoSets.xml",
          jobText(QStringLiteral("d"),
                  QStringLiteral("\t<Job_IsC1InsteadOfDCP>true</Job_IsC1InsteadOfDCP>\n"
                                 "\t<ExpertSettings></ExpertSettings>\n\t<ExpertSettings></ExpertSettings>\n"),
                  grey),
          "d", "TwoSets", 0, true, "found multiple ExpertSettings tags" },
        { "two JobInfo", "TwoInfos.xml",
          jobText(QStringLiteral("i"), QStringLiteral("\t<JobInfo></JobInfo>\n\t<JobInfo></JobInfo>\n"), grey), "i",
          "TwoInfos", 0, false, "found multiple JobInfo tags" },
        { "no identifier", "NoId.xml",
          jobText(QString(), QStringLiteral("\t<Job_IsC1InsteadOfDCP>true</Job_IsC1InsteadOfDCP>\n"), grey), "",
          "NoId", 0, false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QLatin1String(c.fileName), c.text);
        // Empties the collected messages first, so that a message found below belongs to this case
        // and not to the one before.
        jobtest::takeDebugMessages();
        ox_Job job{ QString(), QString() };
        job.readFromXML(path);
        EXPECT_EQ(job.jobID(), QLatin1String(c.id));
        // Holds for the malformed files too: "Broken.xml" gives "Broken", because the name does
        // not depend on the content.
        EXPECT_EQ(job.humanReadableJobName(), QLatin1String(c.display));
        EXPECT_EQ(job.m_targets.size(), c.targets);
        EXPECT_EQ(job.isC1InsteadOfDCP(), c.c1);
        if (c.message) {
            EXPECT_TRUE(hasMessage(jobtest::takeDebugMessages(), QLatin1String(c.message)));
        }
    }

    // A file that cannot be opened changes nothing; the job has no name at all.
    ox_Job missing{ QString(), QString() };
    // Differs from a malformed file, which can be opened and therefore still gives the job a
    // display name.
    missing.readFromXML(folder + QStringLiteral("/missing.xml"));
    EXPECT_EQ(missing.humanReadableJobName(), QString());
    EXPECT_EQ(missing.jobDataXml(false), QString());
}

TEST_F(JobFile, JobWithoutTargetsWritesAnEmptyList)
{
    const QString path = write(QStringLiteral("Empty.xml"), jobText(QStringLiteral("e"), QString(), QString()));
    ox_Job job{ QString(), QString() };
    job.readFromXML(path);
    const QString written = job.makeExportXMLString();
    // The Targets element is written with its opening and closing tags on separate lines even when
    // the list is empty.
    EXPECT_TRUE(written.endsWith(QStringLiteral("\t<Targets>\n\t</Targets>\n</Job>\n")));
    const QString writtenPath = write(QStringLiteral("written/Empty.xml"), written);
    QString lint;
    EXPECT_TRUE(jobtest::xmllintAccepts(writtenPath, &lint)) << qPrintable(lint);
}

TEST_F(JobFile, UserInterfaceXml)
{
    ox_Job empty{ QString(), QString() };
    // A job that has read nothing gives a bare element with no children, and it starts out
    // enabled.
    EXPECT_EQ(empty.makeUIXMLString(), QStringLiteral("<job enabled='true'>\n</job>\n"));
    empty.m_enabled = false;
    // Switching the job off drops the attribute instead of writing "false", so a reader has to
    // treat its absence as disabled.
    EXPECT_EQ(empty.makeUIXMLString(), QStringLiteral("<job>\n</job>\n"));

    const QString path = write(QStringLiteral("A & <B>.xml"),
                               jobText(QStringLiteral("ab"), QString(), targetBlock(QStringLiteral("C &amp; D"))));
    ox_Job job{ QString(), QString() };
    job.readFromXML(path);
    const QString xml = job.makeUIXMLString();
    const QString xmlPath = write(QStringLiteral("ui.xml"), xml);
    QString lint;
    EXPECT_TRUE(jobtest::xmllintAccepts(xmlPath, &lint)) << qPrintable(lint);
    QDomDocument document;
    // Parsing undoes the escaping. Comparing the plain text "A & <B>" below therefore checks that
    // the name was escaped once, neither left raw nor escaped twice.
    ASSERT_TRUE(document.setContent(xml));
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.attribute(QStringLiteral("enabled")), QStringLiteral("true"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("jobName")).text(), QStringLiteral("A & <B>"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("targetsCount")).text(), QStringLiteral("1"));
    // The file names no expert set and no illuminant, so "Unnamed" here and "D50" below are the
    // values a job has without them.
    EXPECT_EQ(root.firstChildElement(QStringLiteral("calculationSet")).text(), QStringLiteral("Unnamed"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("currentTargetIndex")).text(), QStringLiteral("0"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("targetIlluminant")).text(), QStringLiteral("D50"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("isC1InsteadOfDCP")).text(), QStringLiteral("false"));
    // Only the presence of these blocks is checked, not what they contain.
    for (const char* part : { "targets", "expertSettings", "info" })
        EXPECT_FALSE(root.firstChildElement(QLatin1String(part)).isNull()) << part;
}

TEST_F(JobFile, JobDataWithoutPictures)
{
    const QString path = write(QStringLiteral("Pictured.xml"),
                               jobText(QStringLiteral("p"), QString(), targetBlock(QStringLiteral("Grey"))));
    ox_Job job{ QString(), QString() };
    // Before a file has been read there is no job data, and the result is empty rather than a
    // skeleton document.
    EXPECT_EQ(job.jobDataXml(true), QString());
    job.readFromXML(path);
    const QString withPicture = job.makeExportXMLString();
    // The target points at "none.png" and the file stores no picture, so the export has none to
    // embed. This is the starting point for the comparison below.
    ASSERT_TRUE(withPicture.contains(QStringLiteral("<targetimage>")) == false);

    // Give the target its picture and save: the data for a profile run drops only that line.
    job.m_targets.at(0)->fullResFilePath = QStringLiteral("Targets/cc & co.png");
    // The export now embeds the picture that the changed path names, without the job being read
    // again.
    const QString saved = job.makeExportXMLString();
    // Replaces the file the job was read from, so that file and job agree before jobDataXml() is
    // asked.
    write(QStringLiteral("Pictured.xml"), saved);
    QStringList lines = saved.split(QLatin1Char('\n'));
    // Holds the number of lines before the erase; the difference taken below is the number of
    // lines dropped.
    const int removed = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) { return l.contains(QStringLiteral("<targetimage>")); }),
                lines.end());
    // Exactly one line must go: the whole picture, tags and Base64 text, stands on a single line,
    // so dropping it leaves the rest of the XML intact.
    ASSERT_EQ(removed - lines.size(), 1);
    EXPECT_EQ(job.jobDataXml(true), lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(job.jobDataXml(true).endsWith(QStringLiteral("</Job>\n")));
    EXPECT_EQ(job.jobDataXml(false), saved);
}

// A job whose chart picture lies on a folder whose server stopped answering
// is saved within a bound with the picture it holds; the next save (and the
// modified check, which writes the job too) does not wait for that read again.
TEST_F(JobFile, JobIsSavedWithItsStoredPictureWhileThePictureFileHangs)
{
    // Mounted below the templates folder, because the target's picture path is relative to it.
    testsupport::HungMount mount(
        QFile::encodeName(ox_Application::templatesDirPath() + QStringLiteral("/Targets/hung")).toStdString(),
        "chart.png", 4096, 120);
    if (!mount.ok())
        GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
    QImage small(30, 20, QImage::Format_RGB32);
    small.fill(Qt::darkRed);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
    // The same Base64 text goes into the job file and is expected back after each save, so a
    // picture that was re-encoded or dropped would show.
    const QString stored = QString::fromLatin1(png.toBase64());
    // Made with the picture path so that the replacement below finds it. The searched text must
    // match targetBlock() exactly, including the escaped "&amp;".
    QString block = targetBlock(QStringLiteral("Far"), QString(), true);
    block.replace(QStringLiteral("Targets/cc &amp; co.png"), QStringLiteral("Targets/hung/chart.png"));
    // Puts the stored picture just before the closing tag. The tabs behind the Base64 text become
    // part of the element's text, which is why the comparison below trims it.
    block.replace(QStringLiteral("\t\t</targetdescription>"),
                  QStringLiteral("\t\t\t<targetimage>") + stored + QStringLiteral("\t\t\t</targetimage>\n\t\t</targetdescription>"));
    ox_Job job{ QString(), QString() };
    job.readFromXML(write(QStringLiteral("Far.xml"), jobText(QStringLiteral("far"), QString(), block)));
    ASSERT_EQ(job.m_targets.size(), 1);

    const QString saved = folder + QStringLiteral("/saved.xml");
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(job.saveToFile(saved));
        // The first save may wait for the hanging read, up to 30 seconds. The second must finish
        // in half of kEmbedWaitMs, which it could not do if it waited that time again.
        EXPECT_LT(timer.elapsed(), save == 0 ? 30000 : ox_targetInfo::kEmbedWaitMs / 2);
        ox_Job back{ QString(), QString() };
        back.readFromXML(saved);
        ASSERT_EQ(back.m_targets.size(), 1);
        EXPECT_EQ(back.m_targets.at(0)->targetImageData.trimmed(), stored);
        // One closing tag means that the stored picture was written once, not once from the job
        // and once more for the file.
        EXPECT_EQ(jobtest::readFile(saved).count("</targetimage>"), 1);
    }
}

// Chart pictures from the templates folder and those stored in a job are
// decoded only within the pixel limit: a small PNG of 8000 x 8000 pixels
// (64 megapixels) is not decoded, a 1000 x 600 one is.
TEST_F(JobFile, ChartPicturesAreDecodedWithinThePixelLimit)
{
    const QByteArray bomb = testsupport::pictureBomb(8000, 8000);
    // Confirms that the picture is small as a file, so a refusal cannot be put down to the number
    // of bytes.
    ASSERT_LT(bomb.size(), 200 * 1024);
    const QString bombPath = ox_Application::templatesDirPath() + QStringLiteral("/Targets/bomb.png");
    ASSERT_TRUE(jobtest::writeFile(bombPath, bomb));
    // The fixture's 1000 x 600 picture, used here as stored bytes to show that the stored way
    // works within the limit.
    const QByteArray small = jobtest::readFile(picturePath);
    struct Case {
        const char* name;
        const char* file;
        QByteArray stored;
        QSize expected;  // invalid: no picture of that size
    };
    // The last row starts with "NOSIZE", so NoSizeHandler could decode it to a harmless 10 x 10.
    // It is still expected to be refused, because its size cannot be known before decoding.
    const Case cases[] = {
        { "picture file", "Targets/cc & co.png", QByteArray(), QSize(1000, 600) },
        { "stored picture, file missing", "Targets/none.png", small, QSize(1000, 600) },
        { "picture file over the limit", "Targets/bomb.png", QByteArray(), QSize() },
        { "stored picture over the limit", "Targets/none.png", bomb, QSize() },
        // 2.5 gigapixels: past the int range when width and height are multiplied as ints.
        { "stored picture of 50000 x 50000", "Targets/none.png",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50000\" height=\"50000\"><rect width=\"9\" "
          "height=\"9\"/></svg>",
          QSize() },
        { "stored picture whose header tells no size", "Targets/none.png", "NOSIZE picture", QSize() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ox_Job job{ QString(), QString() };
        job.readFromXML(write(QStringLiteral("Bomb.xml"),
                              jobText(QStringLiteral("b"), QString(), targetBlock(QStringLiteral("Grey")))));
        ASSERT_EQ(job.m_targets.size(), 1);
        // The path and the stored text are set on the target after reading, so each case runs
        // through targetImage() with exactly this pair.
        job.m_targets.at(0)->fullResFilePath = QLatin1String(c.file);
        job.m_targets.at(0)->targetImageData = QString::fromLatin1(c.stored.toBase64());
        const QPixmap pixmap = job.targetImage(0);
        // A refused picture may be replaced by some other pixmap, so just its pixel count is
        // bounded there. The product is formed in 64 bits, since two int sides could overflow.
        if (c.expected.isValid())
            EXPECT_EQ(pixmap.size(), c.expected);
        else
            EXPECT_LE(qint64(pixmap.width()) * pixmap.height(), qint64(ox_targetInfo::kMaxPicturePixels));
        if (!c.stored.isEmpty()) {
            // Gives the raw bytes straight to the decoder, where no substitute picture can hide
            // the outcome: the result is null exactly in the cases without an expected size.
            EXPECT_EQ(ox_targetInfo::decodePicture(c.stored).isNull(), !c.expected.isValid());
        }
    }
    QFile::remove(bombPath);
}

// Chart pictures are PNG, JPEG or BMP: an icon whose entry is a PNG larger
// than its directory says, an SVG with a large embedded PNG, and an SVG that
// shows another file (a picture or a FIFO) are refused, from a template
// folder and stored in a job alike, quickly and without being decoded.
TEST_F(JobFile, ChartPicturesAreOnlyPlainPicturesDecodedWithinTheirOwnSize)
{
    const QString templates = ox_Application::templatesDirPath();
    const QString fifo = templates + QStringLiteral("/Targets/pipe.png");
    // A FIFO left by an earlier run that was cut short would make mkfifo() fail, as it does not
    // replace an existing file.
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString shown = templates + QStringLiteral("/Targets/shown.png");
    QImage shownPicture(300, 200, QImage::Format_RGB32);
    shownPicture.fill(Qt::darkGreen);
    ASSERT_TRUE(shownPicture.save(shown, "PNG"));
    // Four bytes for each of 10000 x 10000 pixels make the 400 MB. The file itself stays under 4
    // MB, so its length does not give it away.
    const QByteArray large = testsupport::rgbPictureBomb(10000, 10000);  // 100 megapixels, 400 MB decoded
    ASSERT_LT(large.size(), 4 * 1024 * 1024);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "icon whose entry is a PNG of 100 megapixels", testsupport::iconHolding(large) },
        { "SVG with an embedded PNG of 100 megapixels", testsupport::svgShowingPng(large) },
        { "SVG showing a picture file", testsupport::svgShowing(QFile::encodeName(shown)) },
        { "SVG showing a FIFO", testsupport::svgShowing(QFile::encodeName(fifo)) },
    };
    // In kB, so 128 MB. Decoding the large picture takes about 390,000 kB, roughly three times as
    // much, which leaves room for ordinary allocations.
    const long kDecodedKb = 128 * 1024;  // far below the large picture decoded
    // One name with the ending ".png" serves every case, whatever the bytes are, so the file name
    // does not tell that the content is an icon or an SVG.
    const QString path = templates + QStringLiteral("/Targets/hostile.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(jobtest::writeFile(path, c.bytes));
        // A reader of the FIFO would wait for ever: each probe runs in a child.
        const int refused = testsupport::exitCodeWithin(
            [&]() {
                // Created before the first read, so that the growth covers both calls below.
                testsupport::PeakGrowth growth;
                // The bytes are tried from the file and then directly. The second call is skipped
                // when the first already gave a picture, as the result is then settled.
                const bool none = ox_targetInfo::readPictureFile(path).isNull() &&
                                  ox_targetInfo::decodePicture(c.bytes).isNull();
                // Checked before the result: a picture that was decoded and then thrown away would
                // also return null, but it leaves its trace in the peak. Where the peak cannot be
                // measured, the null check alone decides.
                if (growth.available() && growth.kb() >= kDecodedKb)
                    return 2;
                return none ? 0 : 1;
            },
            120);
        EXPECT_EQ(refused, 0) << "1: decoded, 2: decoded in memory, -1: still waiting";
    }
    // Within the limit, the plain formats are decoded.
    for (const char* format : { "PNG", "JPEG", "BMP" }) {
        SCOPED_TRACE(format);
        // Saved in turn under the same ".png" name, so the JPEG and the BMP must be recognised by
        // their content. Comparing sizes is enough, as JPEG does not keep exact pixels.
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(path, format));
        EXPECT_EQ(ox_targetInfo::readPictureFile(path).size(), QSize(300, 200));
    }
    QFile::remove(path);
    QFile::remove(fifo);
    QFile::remove(shown);
}

// Job files that would swell in the DOM far beyond what a job holds (empty
// elements, deep blocks repeated, a long text, a file past the job's size)
// are refused by the streaming check or by their size, each well within 20
// s in a child (under a second here, where reading one took up to half a
// minute), and read like a malformed job.
TEST_F(JobFile, JobBombsAreRefusedQuickly)
{
    // The id is not empty, so an empty id after reading shows that the file was refused and not
    // merely that it had none.
    const QString head = QLatin1String(kDeclaration) +
                         QStringLiteral("<Job>\n\t<Job_HumanReadable>Any</Job_HumanReadable>\n\t<Job_ID>bomb</Job_ID>\n");
    // The target behind the extra content is valid. A reader that got past the content would end
    // with one target, which the child reports as 1.
    const QString tail = QStringLiteral("\t<Targets>\n") + targetBlock(QStringLiteral("Grey")) +
                         QStringLiteral("\t</Targets>\n</Job>\n");
    // Inside Job and the surrounding element these 62 levels reach a depth of 64. Repeated 8000
    // times they make 496,000 elements from a short pattern.
    const QString deepBlock = QStringLiteral("<b>").repeated(62) + QStringLiteral("</b>").repeated(62);
    QString attributes;
    // Each attribute gets its own number, because a repeated name would make the XML malformed and
    // the file would be refused for that reason instead.
    for (int i = 0; i < 100000; ++i)
        attributes += QStringLiteral("a%1='1' ").arg(i);
    struct Case {
        const char* name;
        QString body;
    };
    const Case cases[] = {
        { "a million empty elements", QStringLiteral("<x/>").repeated(1000000) },
        { "62 levels, 8000 times", QStringLiteral("<d>") + deepBlock.repeated(8000) + QStringLiteral("</d>") },
        { "a text of 6 million characters",
          QStringLiteral("<JobInfo><InfoCreator>") + QString(6000000, QLatin1Char('t')) +
              QStringLiteral("</InfoCreator></JobInfo>") },
        { "100 000 attributes", QStringLiteral("<a ") + attributes + QStringLiteral("/>") },
        { "17 MB in comments", QStringLiteral("<!--") + QString(17 * 1024 * 1024, QLatin1Char('c')) +
                                   QStringLiteral("-->") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QStringLiteral("Bomb.xml"), head + c.body + tail);
        // 0: refused as a malformed job, 1: read with its targets, 2: read partly.
        const int code = testsupport::exitCodeWithin(
            [&path] {
                ox_Job job{ QString(), QString() };
                job.readFromXML(path);
                // A refused file leaves the same state as "Broken.xml" in the edge cases: no id
                // and no targets, but the display name from the file name. Any other mixture
                // counts as partly read.
                if (job.jobID().isEmpty() && job.m_targets.size() == 0)
                    return job.humanReadableJobName() == QStringLiteral("Bomb") ? 0 : 2;
                return job.m_targets.size() == 1 ? 1 : 2;
            },
            20);
        EXPECT_EQ(code, 0);
    }
    // The same job without its bomb is read.
    ox_Job plain{ QString(), QString() };
    // Shows that head and tail are valid by themselves, so the refusals above come from the
    // content between them.
    plain.readFromXML(write(QStringLiteral("Plain.xml"), head + tail));
    EXPECT_EQ(plain.jobID(), QStringLiteral("bomb"));
    EXPECT_EQ(plain.m_targets.size(), 1);
}

// The largest job a user can make still loads: a dozen charts, each with its
// definition, reference data and a stored picture that does not compress
// (400 x 400 pixels of noise with alpha, about 850 kB as Base64).
TEST_F(JobFile, LargeRealJobLoads)
{
    const int kCharts = 12;
    // Random pixels do not compress: 400 x 400 x 4 bytes are 640,000, and Base64 adds a third,
    // about 853,000 characters for each chart.
    QImage noise(400, 400, QImage::Format_ARGB32);
    // A fixed seed gives the same pictures, and so the same file size, on every run.
    QRandomGenerator random(55);
    ox_Job job{ QString(), QString() };
    // Without an id the saved file would read back as a job without targets, as the "no
    // identifier" case shows.
    job.setJobID(QStringLiteral("large"));
    job.setHumandReadableJobName(QStringLiteral("Large"));
    for (int i = 0; i < kCharts; ++i) {
        for (int y = 0; y < noise.height(); ++y) {
            // ARGB32 keeps each pixel in 32 bits, so one random number fills colour and alpha
            // together.
            quint32* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random.generate();
        }
        const QString relative = QStringLiteral("Targets/noise %1.png").arg(i);
        ASSERT_TRUE(noise.save(ox_Application::templatesDirPath() + QLatin1Char('/') + relative, "PNG"));
        // The names differ because targets of the same name in one file are read as a single
        // target, which would spoil the count below.
        ox_targetInfo* info = jobtest::colorCheckerTarget(QStringLiteral("Chart %1").arg(i));
        info->fullResFilePath = relative;
        job.m_targets.setTargetInfo(info);
    }
    const QString path = folder + QStringLiteral("/Large.xml");
    ASSERT_TRUE(job.saveToFile(path));
    const qint64 size = QFileInfo(path).size();
    // Twelve pictures of about 853,000 characters come to some 10.2 million. A smaller file would
    // mean that not all pictures were embedded, and the test would no longer be about a large job.
    EXPECT_GT(size, 10000000);

    ox_Job read{ QString(), QString() };
    read.readFromXML(path);
    EXPECT_EQ(read.jobID(), QStringLiteral("large"));
    ASSERT_EQ(read.m_targets.size(), kCharts);
    for (int i = 0; i < kCharts; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(read.m_targets.at(i)->targetImageData.isEmpty());
        EXPECT_FALSE(read.m_targets.at(i)->referenceData.isEmpty());
    }
    // Same length in bytes as the saved file, so nothing was cut from the long texts on the way
    // in.
    EXPECT_EQ(read.jobDataXml(false).toUtf8().size(), size);
    for (int i = 0; i < kCharts; ++i)
        QFile::remove(ox_Application::templatesDirPath() + QStringLiteral("/Targets/noise %1.png").arg(i));
}

// A dot is refused wherever it stands, although a file "Studio.2.xml" is read and shown as
// "Studio.2". Characters that XML has to escape are allowed, and so are blanks around a name, but
// not a name of blanks alone.
TEST(JobName, FileNameRules)
{
    struct Case
    {
        const char* name;
        bool valid;
    } cases[] = {
        { "Studio", true }, { "R&D <x>", true }, { "Studio.2", false }, { ".", false }, { "..", false },
        { "", false },      { "a/b", false },    { "a\\b", false },     { "tab\there", false },
        { " ", false },     { "   ", false },    { " Studio ", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ox_Job::isValidJobName(QString::fromLatin1(c.name)), c.valid);
    }
}

// Times keep the fraction as given, without reducing it: 28/10 stays "28/10", while 10/1 loses its
// denominator and 1/20000 turns into "5e-05". Values are divided out to six significant digits, so
// 1/3 gives "0.333333".
TEST(ImageInfo, RationalTexts)
{
    struct Case
    {
        int num, den;
        const char* time;
        const char* value;
    } cases[] = {
        { 1, 125, "1/125", "0.008" }, { 10, 1, "10", "10" },  { 1, 20000, "5e-05", "5e-05" },
        { 28, 10, "28/10", "2.8" },   { 1, 3, "1/3", "0.333333" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const ExifInfo::Rational r(c.num, c.den);
        EXPECT_EQ(ox_Job::exifTimeText(r), QLatin1String(c.time));
        EXPECT_EQ(ox_Job::exifValueText(r), QLatin1String(c.value));
    }
    // A job without shots lists one empty image.
    ox_Job job{ QString(), QString() };
    // The list keeps one image element with an empty file name instead of being empty, so its
    // readers find at least one entry.
    EXPECT_EQ(job.imageInfoXml(), QLatin1String(kDeclaration)
                                      + QStringLiteral("<imageInfos>\n\t<image>\n\t\t<fileName></fileName>\n\t</image>\n"
                                                       "</imageInfos>\n"));
}

} // namespace

#include "ox_JobFileTest.moc"
