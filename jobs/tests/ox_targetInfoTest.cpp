// Target entries: templates and job-file blocks, reference files, the
// spectral test, the UI XML and the embedded chart picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "JobsTestSupport.h"
#include "ox_Application.h"
#include "ox_targetInfo.h"

using jobstest::parseRoot;
using jobstest::passesXmllint;
using jobstest::readFile;
using jobstest::TestHome;
using jobstest::writeFile;

namespace {

const char kArgyllColorChecker[] = "/usr/share/color/argyll/ref/ColorChecker.cie";

class TargetInfo : public ::testing::Test {
protected:
    TestHome home;
    QString reference; // the ColorChecker reference in the templates folder

    void SetUp() override
    {
        ASSERT_EQ(ox_Application::templatesDirPath(), home.templates);
        ASSERT_TRUE(QFile::exists(QLatin1String(kArgyllColorChecker)))
            << kArgyllColorChecker << " is missing (Debian package argyll-ref)";
        reference = home.templates + QStringLiteral("/References/ColorChecker.cie");
        ASSERT_TRUE(QFile::copy(QLatin1String(kArgyllColorChecker), reference));
    }

    // A picture of w x h pixels at Targets/<name> in the templates folder.
    QString makePicture(const QString& name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(120, 80, 40));
        const QString rel = QStringLiteral("Targets/") + name;
        EXPECT_TRUE(image.save(home.templates + QLatin1Char('/') + rel, "PNG"));
        return rel;
    }

    // Reads an entry from a "targetdescription" text.
    static void readXml(ox_targetInfo& t, const QString& xml)
    {
        QDomDocument doc;
        t.readFromXML(parseRoot(xml, doc));
    }
};

TEST_F(TargetInfo, TemplateWithArgyllReference)
{
    const QString picture = makePicture(QStringLiteral("ColorChecker.png"), 1000, 500);
    const QString templ = home.templates + QStringLiteral("/Targets/ColorChecker.xml");
    ASSERT_TRUE(writeFile(templ, QByteArray("<TargetTemplate><TargetInfo>"
                                            "<TargetFullResFilePath>Targets/ColorChecker.png</TargetFullResFilePath>"
                                            "<TargetVendor>X-Rite</TargetVendor><ReferenceInfo>"
                                            "<ReferencePath>References</ReferencePath>"
                                            "<ReferenceName>ColorChecker.cie</ReferenceName></ReferenceInfo>"
                                            "</TargetInfo><targetdefinition>rows 4 columns 6</targetdefinition>"
                                            "<name>ColorChecker</name><patches>24</patches><rows>4</rows>"
                                            "<columns>6</columns><field_order>TLR</field_order>"
                                            "<istransmissive>true</istransmissive><isnegative>True</isnegative>"
                                            "</TargetTemplate>")));
    ox_targetInfo t;
    t.pages = 5;
    t.readFromXML(templ);
    EXPECT_EQ(t.name, QStringLiteral("ColorChecker"));
    EXPECT_EQ(t.definitionName, QStringLiteral("ColorChecker"));
    EXPECT_EQ(t.targetVendor, QStringLiteral("X-Rite"));
    EXPECT_EQ(t.referenceFilePath, reference);
    EXPECT_EQ(t.patches, 24);
    EXPECT_EQ(t.rows, 4);
    EXPECT_EQ(t.columns, 6);
    EXPECT_EQ(t.pages, 1); // no pages element
    EXPECT_EQ(t.fieldOrder, QStringLiteral("TLR"));
    EXPECT_TRUE(t.istransmissive);
    EXPECT_FALSE(t.isnegative); // only "true"
    EXPECT_EQ(t.targetImageFilePath(false), picture);
    EXPECT_EQ(t.targetImageFilePath(true), home.templates + QLatin1Char('/') + picture);
    EXPECT_EQ(t.readRefData().toUtf8(), readFile(reference));

    // ColorChecker.cie has NUMBER_OF_FIELDS 4: colorimetric, not spectral.
    bool failed = true;
    EXPECT_FALSE(t.referenceIsSpectral(failed));
    EXPECT_FALSE(failed);

    // The job-file block: valid XML, the reference text and a 400 x 200 picture.
    const QString block = t.makeExportXMLString(true);
    EXPECT_TRUE(passesXmllint(block));
    QDomDocument doc;
    const QDomElement root = parseRoot(block, doc);
    EXPECT_EQ(root.tagName(), QStringLiteral("targetdescription"));
    EXPECT_TRUE(root.firstChildElement(QStringLiteral("TargetInfo"))
                    .firstChildElement(QStringLiteral("ReferenceInfo"))
                    .firstChildElement(QStringLiteral("ReferenceData"))
                    .text()
                    .contains(QStringLiteral("NUMBER_OF_FIELDS 4")));
    const QByteArray png =
        QByteArray::fromBase64(root.firstChildElement(QStringLiteral("targetimage")).text().trimmed().toLatin1());
    QImage embedded;
    ASSERT_TRUE(embedded.loadFromData(png, "PNG"));
    EXPECT_EQ(embedded.size(), QSize(400, 200));
    EXPECT_TRUE(block.contains(QStringLiteral("\t\t\t\t<istransmissive>true</istransmissive>\n")));
    EXPECT_FALSE(block.contains(QStringLiteral("isnegative")));

    // Read back from the block: the same entry.
    ox_targetInfo back;
    back.readFromXML(root);
    EXPECT_EQ(back.name, t.name);
    EXPECT_EQ(back.referenceFilePath, t.referenceFilePath);
    EXPECT_TRUE(back.istransmissive);
    EXPECT_FALSE(back.targetImageData.isEmpty());
    bool backFailed = true;
    EXPECT_FALSE(back.referenceIsSpectral(backFailed));
    EXPECT_FALSE(backFailed);
}

TEST_F(TargetInfo, SpectralTestOnReferenceTexts)
{
    struct Case {
        const char* name;
        const char* text;
        bool spectral, failed;
    };
    const Case cases[] = {
        {"4 fields", "CGATS.17\nNUMBER_OF_FIELDS 4\n", false, false},
        {"36 fields", "CGATS.17\nNUMBER_OF_FIELDS 36\n", true, false},
        {"19 fields", "NUMBER_OF_FIELDS 19", false, false},
        {"20 fields", "NUMBER_OF_FIELDS\t20\r\n", true, false},
        {"lower case keyword", "number_of_fields 36\r", true, false},
        {"blanks before the keyword", "  NUMBER_OF_FIELDS 36\n", false, true},
        {"no count", "NUMBER_OF_FIELDS\n", false, true},
        {"count no number", "NUMBER_OF_FIELDS many\n", false, true},
        {"first line counts", "\r\n\r\nNUMBER_OF_FIELDS 40\nNUMBER_OF_FIELDS 4\n", true, false},
        {"no keyword", "CGATS.17\nBEGIN_DATA\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ox_targetInfo t;
        t.referenceData = QString::fromUtf8(c.text);
        bool failed = !c.failed;
        EXPECT_EQ(t.referenceIsSpectral(failed), c.spectral);
        EXPECT_EQ(failed, c.failed);
    }
    ox_targetInfo none;
    bool failed = false;
    EXPECT_FALSE(none.referenceIsSpectral(failed));
    EXPECT_TRUE(failed);
}

// A reference folder outside the templates folder stays linked, but its file
// is read (and embedded into job files) only when it is chart reference data.
TEST_F(TargetInfo, ReferenceOutsideTemplatesIsReadOnlyAsChartData)
{
    const QString outside = home.root + QStringLiteral("/outside.d");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QByteArray secret = "NUMBER_OF_FIELDS 40\nsecret words\n";
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/secret.txt"), secret));
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/id_ed25519"),
                          "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU=\n"
                          "-----END OPENSSH PRIVATE KEY-----\n"));
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/no colours.cie"),
                          "CGATS.17\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID SECRET\nEND_DATA_FORMAT\n"
                          "NUMBER_OF_SETS 1\nBEGIN_DATA\n1 words\nEND_DATA\n"));
    ASSERT_TRUE(QFile::copy(reference, outside + QStringLiteral("/My CC.cie")));
    ASSERT_EQ(::symlink((outside + QStringLiteral("/secret.txt")).toLocal8Bit().constData(),
                        (home.templates + QStringLiteral("/References/link.cie")).toLocal8Bit().constData()),
              0);
    const QString climbing = QStringLiteral("../../../../outside.d");
    ASSERT_TRUE(QFileInfo(home.templates + QLatin1Char('/') + climbing).isDir());
    // A folder beside the templates whose name starts like theirs.
    const QString sibling = home.templates + QStringLiteral("2/References");
    ASSERT_TRUE(QDir().mkpath(sibling));
    ASSERT_TRUE(writeFile(sibling + QStringLiteral("/secret.txt"), "NUMBER_OF_FIELDS 40\n"));
    struct Case {
        const char* name;
        QString path, file;
        QString expected;
        bool read;
    };
    const std::vector<Case> cases = {
        {"relative folder", QStringLiteral("References"), QStringLiteral("ColorChecker.cie"), reference, true},
        {"absolute folder inside", home.templates + QStringLiteral("/References"), QStringLiteral("ColorChecker.cie"),
         reference, true},
        {"missing file in a good folder", QStringLiteral("References"), QStringLiteral("new.cie"),
         home.templates + QStringLiteral("/References/new.cie"), false},
        {"chart reference outside", outside, QStringLiteral("My CC.cie"), outside + QStringLiteral("/My CC.cie"), true},
        {"text outside", outside, QStringLiteral("secret.txt"), outside + QStringLiteral("/secret.txt"), false},
        {"private key outside", outside, QStringLiteral("id_ed25519"), outside + QStringLiteral("/id_ed25519"), false},
        {"data without colours outside", outside, QStringLiteral("no colours.cie"),
         outside + QStringLiteral("/no colours.cie"), false},
        {"folder beside the templates", sibling, QStringLiteral("secret.txt"), sibling + QStringLiteral("/secret.txt"),
         false},
        {"climbing into the folder beside", QStringLiteral("../Templates2/References"), QStringLiteral("secret.txt"),
         home.templates + QStringLiteral("/../Templates2/References/secret.txt"), false},
        {"climbing out", climbing, QStringLiteral("secret.txt"),
         home.templates + QLatin1Char('/') + climbing + QStringLiteral("/secret.txt"), false},
        {"name with a path", QStringLiteral("References"), QStringLiteral("../../../../outside.d/secret.txt"),
         QString(), false},
        {"link to a file outside", QStringLiteral("References"), QStringLiteral("link.cie"),
         home.templates + QStringLiteral("/References/link.cie"), false},
        {"folder exists nowhere", QStringLiteral("Nowhere"), QStringLiteral("x.cie"), QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ox_targetInfo t;
        readXml(t, QStringLiteral("<targetdescription><ReferencePath>%1</ReferencePath>"
                                  "<ReferenceName>%2</ReferenceName></targetdescription>")
                       .arg(c.path.toHtmlEscaped(), c.file.toHtmlEscaped()));
        EXPECT_EQ(t.referenceFilePath, c.expected);
        EXPECT_EQ(t.readRefData().isEmpty(), !c.read);
        EXPECT_EQ(t.hasUsableReference(), c.read);
        const QString block = t.makeExportXMLString(true);
        EXPECT_EQ(block.contains(QStringLiteral("<ReferenceData>")), c.read);
        EXPECT_TRUE(block.contains(QStringLiteral("<ReferencePath>") + c.path.toHtmlEscaped() +
                                   QStringLiteral("</ReferencePath>")));
    }

    // A link to a file that is no reference keeps the link and the reference
    // data the job file holds.
    ox_targetInfo t;
    readXml(t, QStringLiteral("<targetdescription><ReferencePath>%1</ReferencePath>"
                              "<ReferenceName>secret.txt</ReferenceName>"
                              "<ReferenceData>\nCGATS.17 kept\n\t\t\t\t\t</ReferenceData></targetdescription>")
                   .arg(outside));
    EXPECT_EQ(t.referenceData, QStringLiteral("CGATS.17 kept"));
    const QString block = t.makeExportXMLString(true);
    EXPECT_TRUE(block.contains(QStringLiteral("<ReferenceData>\nCGATS.17 kept\n")));
    EXPECT_FALSE(block.contains(QStringLiteral("secret words")));
    EXPECT_TRUE(block.contains(QStringLiteral("<ReferenceName>secret.txt</ReferenceName>")));
}

// Of real chart data outside the templates, the header lines the reference
// format does not define (and comments) stay out of the entry and the job file.
TEST_F(TargetInfo, OutsideReferenceIsTakenWithOnlyWhatTheChartNeeds)
{
    const QString outside = home.root + QStringLiteral("/handed over");
    ASSERT_TRUE(QDir().mkpath(outside));
    QByteArray text = readFile(reference);
    ASSERT_TRUE(text.startsWith("IT8.7/2\n"));
    text.insert(8, "# password hunter2\nSECRET_TOKEN \"sk-live-1234\"\nKEYWORD \"API_KEY\"\nAPI_KEY \"abcd\"\n");
    const QString path = outside + QStringLiteral("/Studio CC.cie");
    ASSERT_TRUE(writeFile(path, text));
    ox_targetInfo t;
    t.changeReferenceFile(path);
    const QString block = t.makeExportXMLString(true);
    for (const char* kept : { "IT8.7/2\n", "ORIGINATOR \"Graeme Gill", "NUMBER_OF_SETS 24", "SAMPLE_ID LAB_L LAB_A LAB_B",
                              "A01 37.99   13.56   14.06", "D06" }) {
        SCOPED_TRACE(kept);
        EXPECT_TRUE(t.referenceData.contains(QLatin1String(kept)));
        EXPECT_TRUE(block.contains(QLatin1String(kept)));
    }
    for (const char* left : { "hunter2", "SECRET_TOKEN", "sk-live-1234", "API_KEY", "abcd" }) {
        SCOPED_TRACE(left);
        EXPECT_FALSE(t.referenceData.contains(QLatin1String(left)));
        EXPECT_FALSE(block.contains(QLatin1String(left)));
    }
    // Inside the templates the reference is the program's own: taken whole.
    const QString own = home.templates + QStringLiteral("/References/Own CC.cie");
    ASSERT_TRUE(writeFile(own, text));
    t.changeReferenceFile(own);
    EXPECT_TRUE(t.referenceData.contains(QStringLiteral("SECRET_TOKEN")));
}

TEST_F(TargetInfo, ChartPictureMustBeARegularFileInTemplates)
{
    makePicture(QStringLiteral("a.png"), 10, 10);
    const QString outside = home.root + QStringLiteral("/outside.png");
    QImage(10, 10, QImage::Format_RGB32).save(outside, "PNG");
    ASSERT_TRUE(QDir().mkpath(home.templates + QStringLiteral("2")));
    ASSERT_TRUE(QImage(10, 10, QImage::Format_RGB32).save(home.templates + QStringLiteral("2/b.png"), "PNG"));
    struct Case {
        const char* name;
        QString rel;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"picture", QStringLiteral("Targets/a.png"), true},
        {"picture in a folder beside named like the templates", QStringLiteral("../Templates2/b.png"), false},
        {"folder", QStringLiteral("Targets"), false},
        {"empty", QString(), false},
        {"missing", QStringLiteral("Targets/none.png"), false},
        {"climbing out", QStringLiteral("../../../../outside.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ox_targetInfo t;
        t.fullResFilePath = c.rel;
        EXPECT_EQ(t.targetImageFilePath(true).isEmpty(), !c.accepted);
        EXPECT_EQ(t.makeExportXMLString(true).contains(QStringLiteral("<targetimage>")), c.accepted);
    }
}

TEST_F(TargetInfo, EmbeddedPictureSizes)
{
    struct Case {
        int w, h, ew, eh;
    };
    const Case cases[] = {{1000, 500, 400, 200}, {300, 600, 200, 400}, {500, 500, 400, 400}, {400, 300, 400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        ox_targetInfo t;
        t.fullResFilePath = makePicture(QStringLiteral("p%1x%2.png").arg(c.w).arg(c.h), c.w, c.h);
        QDomDocument doc;
        const QDomElement root = parseRoot(t.makeExportXMLString(true), doc);
        const QString text = root.firstChildElement(QStringLiteral("targetimage")).text();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\t\t\t")));
        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG"));
        EXPECT_EQ(image.size(), QSize(c.ew, c.eh));
    }
}

TEST_F(TargetInfo, EscapedTextsSurviveTheJobFile)
{
    ASSERT_TRUE(QDir().mkpath(home.templates + QStringLiteral("/Color & <Light>")));
    ox_targetInfo a;
    a.name = QStringLiteral("Chart & <Co>");
    a.fullResFilePath = QStringLiteral("Color & <Light>/p.png");
    a.targetVendor = QStringLiteral("A&B <Vendor>");
    a.referencePath = QStringLiteral("Color & <Light>");
    a.referenceName = QStringLiteral("ref & <1>.cie");
    a.referenceFilePath = home.templates + QStringLiteral("/Color & <Light>/ref & <1>.cie");
    a.definitionName = a.name;
    a.targetDefinition = QStringLiteral("\nA & B < C > D\n");
    a.fieldOrder = QStringLiteral("T&R");
    a.patches = 24;
    a.pages = 2;
    a.rows = 4;
    a.columns = 6;
    a.targetMultiplicity = 3;
    ASSERT_TRUE(writeFile(home.templates + QStringLiteral("/Color & <Light>/ref & <1>.cie"),
                          "Color & Light <spectral>\nNUMBER_OF_FIELDS 36\n"));

    const QString block = a.makeExportXMLString(true);
    EXPECT_TRUE(passesXmllint(block));
    EXPECT_TRUE(block.contains(QStringLiteral("\t\t\t<targetMultiplicity>3</targetMultiplicity>\n")));
    EXPECT_TRUE(block.contains(QStringLiteral("Color and Light &lt;spectral&gt;")));

    ox_targetInfo b;
    readXml(b, block);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.fullResFilePath, a.fullResFilePath);
    EXPECT_EQ(b.targetVendor, a.targetVendor);
    EXPECT_EQ(b.referencePath, a.referencePath);
    EXPECT_EQ(b.referenceName, a.referenceName);
    EXPECT_EQ(b.referenceFilePath, home.templates + QStringLiteral("/Color & <Light>/ref & <1>.cie"));
    EXPECT_EQ(b.definitionName, a.definitionName);
    EXPECT_EQ(b.targetDefinition, a.targetDefinition);
    EXPECT_EQ(b.fieldOrder, a.fieldOrder);
    EXPECT_EQ(b.patches, 24);
    EXPECT_EQ(b.pages, 2);
    EXPECT_EQ(b.targetMultiplicity, 3);
    EXPECT_TRUE(b.referenceData.contains(QStringLiteral("Color and Light <spectral>")));
    bool failed = true;
    EXPECT_TRUE(b.referenceIsSpectral(failed));

    EXPECT_EQ(b.referenceData, QStringLiteral("Color and Light <spectral>\nNUMBER_OF_FIELDS 36\n"));
    // Written and read again, the block stays the same.
    EXPECT_EQ(b.makeExportXMLString(true), block);

    // Multiplicity 1 has no line. Without the reference file, the text read
    // from the job is written again, not dropped.
    b.targetMultiplicity = 1;
    ASSERT_TRUE(QFile::remove(b.referenceFilePath));
    const QString again = b.makeExportXMLString(true);
    EXPECT_FALSE(again.contains(QStringLiteral("targetMultiplicity")));
    EXPECT_TRUE(again.contains(QStringLiteral("<ReferenceData>\nColor and Light &lt;spectral&gt;\nNUMBER_OF_FIELDS 36"
                                              "\n\n\t\t\t\t\t</ReferenceData>")));
    EXPECT_TRUE(passesXmllint(again));
    EXPECT_FALSE(b.makeExportXMLString(false).contains(QStringLiteral("ReferenceData")));
}

TEST_F(TargetInfo, ReadingAnElementChangesOnlyWhatItHolds)
{
    ox_targetInfo t;
    t.patches = 24;
    t.pages = 3;
    t.targetMultiplicity = 2;
    t.fieldOrder = QStringLiteral("TRR");
    readXml(t, QStringLiteral("<targetdescription><name>IT8</name><rows>x</rows>"
                              "<isnegative>true</isnegative></targetdescription>"));
    EXPECT_EQ(t.patches, 24);
    EXPECT_EQ(t.pages, 1);
    EXPECT_EQ(t.rows, 0);
    EXPECT_EQ(t.targetMultiplicity, 2);
    EXPECT_EQ(t.fieldOrder, QStringLiteral("TRR"));
    EXPECT_TRUE(t.isnegative);
    EXPECT_EQ(t.name, QStringLiteral("IT8"));
    t.name = QStringLiteral("Renamed");
    EXPECT_EQ(t.definitionName, QStringLiteral("IT8"));

    // A file that cannot be opened leaves the entry as it was; one that does
    // not parse sets pages to 1 only.
    t.pages = 4;
    t.readFromXML(home.root + QStringLiteral("/missing.xml"));
    EXPECT_EQ(t.pages, 4);
    ASSERT_TRUE(writeFile(home.root + QStringLiteral("/broken.xml"), "<a><b></a>"));
    t.readFromXML(home.root + QStringLiteral("/broken.xml"));
    EXPECT_EQ(t.pages, 1);
    EXPECT_EQ(t.name, QStringLiteral("Renamed"));
}

TEST_F(TargetInfo, ChangeReferenceFile)
{
    ox_targetInfo t;
    t.changeReferenceFile(QStringLiteral("file://") + reference);
    EXPECT_EQ(t.referenceFilePath, reference);
    EXPECT_EQ(t.referencePath, QStringLiteral("References"));
    EXPECT_EQ(t.referenceName, QStringLiteral("ColorChecker.cie"));
    EXPECT_EQ(t.referenceData.toUtf8(), readFile(reference));
    EXPECT_EQ(t.getReferenceFileUrl(false), QStringLiteral("file:///") + reference);
    EXPECT_EQ(t.getReferenceFileUrl(true), QStringLiteral("file:///") + home.templates + QStringLiteral("/References"));

    // A plain prefix test: a sibling folder that starts like the templates
    // folder becomes a relative path that climbs out.
    const QString sibling = home.templates + QStringLiteral("2/References");
    ASSERT_TRUE(QDir().mkpath(sibling));
    ASSERT_TRUE(writeFile(sibling + QStringLiteral("/x.txt"), "NUMBER_OF_FIELDS 4\n"));
    t.changeReferenceFile(sibling + QStringLiteral("/x.txt"));
    EXPECT_EQ(t.referencePath, QStringLiteral("../Templates2/References"));
    EXPECT_EQ(t.referenceName, QStringLiteral("x.txt"));

    // Not readable: no data.
    t.changeReferenceFile(home.root + QStringLiteral("/none.cie"));
    EXPECT_TRUE(t.referenceData.isEmpty());
    EXPECT_EQ(t.referencePath, home.root);

    // No file name changes nothing (not the folder either).
    t.changeReferenceFile(QStringLiteral("file://") + reference);
    for (const char* empty : {"", "file://"}) {
        SCOPED_TRACE(empty);
        t.changeReferenceFile(QLatin1String(empty));
        EXPECT_EQ(t.referenceFilePath, reference);
        EXPECT_EQ(t.referencePath, QStringLiteral("References"));
        EXPECT_EQ(t.referenceName, QStringLiteral("ColorChecker.cie"));
        EXPECT_EQ(t.referenceData.toUtf8(), readFile(reference));
    }
    ox_targetInfo empty;
    EXPECT_EQ(empty.getReferenceFileUrl(true), QStringLiteral("file:///"));
}

TEST_F(TargetInfo, OversizedOrSpecialReferenceFilesAreNotRead)
{
    const QString big = home.templates + QStringLiteral("/References/big.cie");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(ox_targetInfo::kMaxReferenceFileSize + 1));
    f.close();
    ox_targetInfo t;
    t.changeReferenceFile(big);
    EXPECT_TRUE(t.referenceData.isEmpty());
    t.changeReferenceFile(home.templates + QStringLiteral("/References"));
    EXPECT_TRUE(t.readRefData().isEmpty());

    const QString zero = home.templates + QStringLiteral("/References/zero.cie");
    ASSERT_TRUE(writeFile(zero, QByteArray("NUMBER_OF_FIELDS 4\n\0tail", 24)));
    t.changeReferenceFile(zero);
    EXPECT_EQ(t.referenceData, QStringLiteral("NUMBER_OF_FIELDS 4\n"));
}

// A reference file of the size limit is read; one byte more is not.
TEST_F(TargetInfo, ReferenceFileOfTheSizeLimitIsRead)
{
    const QByteArray text = readFile(reference);
    ASSERT_FALSE(text.isEmpty());
    const struct Case {
        const char* name;
        qint64 size;
        bool read;
    } cases[] = {
        { "the limit", ox_targetInfo::kMaxReferenceFileSize, true },
        { "one byte over", ox_targetInfo::kMaxReferenceFileSize + 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text, then zero bytes up to the size: read up to the first of them.
        const QString path = home.templates + QStringLiteral("/References/sized.cie");
        ASSERT_TRUE(writeFile(path, text));
        ASSERT_TRUE(QFile::resize(path, c.size));
        ox_targetInfo t;
        t.changeReferenceFile(path);
        EXPECT_EQ(t.referenceData.toUtf8(), c.read ? text : QByteArray());
    }
}

TEST_F(TargetInfo, UserInterfaceXml)
{
    ox_targetInfo t;
    t.name = QStringLiteral("IT8 & Co");
    t.definitionName = QStringLiteral("IT8.7/2");
    t.referenceName = QStringLiteral("R<1>.txt");
    t.fullResFilePath = QStringLiteral("Targets/it8.png");
    t.targetVendor = QStringLiteral("Wolf");
    t.patches = 288;
    t.rows = 12;
    t.columns = 24;
    t.addShot(QStringLiteral("/shots/a&b.nef"));
    t.addShot(QStringLiteral("/shots/c.nef"));
    // Chart pictures are shown through the image provider, never by a file address.
    const QString icon = QStringLiteral("image://chartpictures/Targets/it8.png");
    const QString expected = QStringLiteral("<target selected='true'>\n"
                                            "    <name>IT8 &amp; Co</name>\n"
                                            "    <index>3</index>\n"
                                            "    <isClone>false</isClone>\n"
                                            "    <model>IT8.7/2</model>\n"
                                            "    <profileType>ICC</profileType>\n"
                                            "    <referenceName>R&lt;1&gt;.txt</referenceName>\n"
                                            "    <referenceFolder>file:///</referenceFolder>\n"
                                            "    <qcSet>Unknown</qcSet>\n"
                                            "    <targetIcon>") +
                             icon +
                             QStringLiteral("</targetIcon>    <targetTint></targetTint>    <shotsCount>2</shotsCount>\n"
                                            "    <manufacturer>Wolf</manufacturer>\n"
                                            "    <patches>288</patches>\n"
                                            "    <rows>12</rows>\n"
                                            "    <columns>24</columns>\n"
                                            "</target>\n");
    EXPECT_EQ(t.makeUIXMLString(true, false, 3, false), expected);
    EXPECT_TRUE(passesXmllint(t.makeUIXMLString(true, true, 0, true)));
    EXPECT_TRUE(t.makeUIXMLString(true, true, 0, true).startsWith(QStringLiteral("<target current='true'>\n")));
    EXPECT_TRUE(t.makeUIXMLString(false, true, 0, true).contains(QStringLiteral("<targetTint>blue</targetTint>")));
    t.isClone = true;
    EXPECT_TRUE(t.makeUIXMLString(false, true, 0, true).contains(QStringLiteral("<targetTint>yellow</targetTint>")));
    t.selected = false;
    EXPECT_TRUE(t.makeUIXMLString(true, false, 0, false).startsWith(QStringLiteral("<target>\n    <name>")));
    const QString bare = t.makeUIXMLString(false, false, 0, false);
    EXPECT_TRUE(bare.startsWith(QStringLiteral("    <name>")));
    EXPECT_TRUE(bare.endsWith(QStringLiteral("    <columns>24</columns>\n")));

    const QString shots = QStringLiteral("<shots>\n<shot>\n<index>1</index>\n<path>/shots/a&amp;b.nef</path>\n"
                                         "<targetIcon>") +
                          icon +
                          QStringLiteral("</targetIcon></shot>\n<shot current='true'>\n<index>2</index>\n"
                                         "<path>/shots/c.nef</path>\n<targetIcon>") +
                          icon + QStringLiteral("</targetIcon></shot>\n</shots>\n");
    EXPECT_EQ(t.makeUIXMLString4Shots(1), shots);
    EXPECT_FALSE(t.makeUIXMLString4Shots(-1).contains(QStringLiteral("current")));
    EXPECT_TRUE(passesXmllint(t.makeUIXMLString4Shots(0)));
}

TEST_F(TargetInfo, CopyFromKeepsShotsAndMarks)
{
    ox_targetInfo a;
    a.name = QStringLiteral("A");
    a.referenceData = QStringLiteral("data");
    a.targetMultiplicity = 3;
    a.isnegative = true;
    a.selected = false;
    a.isClone = true;
    a.addShot(QStringLiteral("a.nef"));
    ox_targetInfo b;
    b.addShot(QStringLiteral("b.nef"));
    b.copyFrom(a);
    EXPECT_EQ(b.name, QStringLiteral("A"));
    EXPECT_EQ(b.referenceData, QStringLiteral("data"));
    EXPECT_EQ(b.targetMultiplicity, 3);
    EXPECT_TRUE(b.isnegative);
    EXPECT_EQ(b.shots, QStringList{QStringLiteral("b.nef")});
    EXPECT_TRUE(b.selected);
    EXPECT_FALSE(b.isClone);
    b.clearShots();
    EXPECT_TRUE(b.shots.isEmpty());
}

} // namespace
