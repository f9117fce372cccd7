/*
 * Runs the platform's file gate and XML check against good and hostile input and compares the
 * result codes. The fixture gives each test a fresh temporary folder, in which the test builds
 * files, pipes, links and devices under the names it then passes in. The file tests cover the kind
 * and size of an entry, a pipe swapped in during the read, and the setting aside of unreadable
 * files. The XML test feeds byte arrays straight to checkXml and ends with one file read through
 * readXmlFile. Work that could hang goes through exitCodeWithin with a limit in seconds.
 */
#include "PlatformReadFile.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "BoundedProbe.h"
#include "PlatformFiles.h"

namespace {

// count elements nested in one another, "<a><a>...</a></a>".
QByteArray nested(int count)
{
    // Takes 7 bytes a level, so 50000 levels make 350,000 bytes.
    return QByteArray("<a>").repeated(count) + QByteArray("</a>").repeated(count);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too; the QFile closes as it leaves scope, so the bytes are
    // on disk before a test reads them.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// QTemporaryDir removes the folder and what a test left in it, including pipes and links, when the
// fixture is destroyed.
class platform_ReadFile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.isValid()); }
    QString path(const char* name) const { return mDir.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir mDir;
};

// Every kind of entry a folder handed over may hold, read with a 4 KB bound.
TEST_F(platform_ReadFile, OnlyRegularFilesWithinTheirBoundAreRead)
{
    const qint64 bound = 4096;
    ASSERT_TRUE(writeFile(path("good.xml"), "<Job/>"));
    // Exactly 4096 bytes must still be read and 4097 refused, which pins the bound as inclusive.
    ASSERT_TRUE(writeFile(path("exact.xml"), QByteArray(int(bound), 'x')));
    ASSERT_TRUE(writeFile(path("over.xml"), QByteArray(int(bound) + 1, 'x')));
    // Opening a pipe for reading normally blocks until a writer comes, so a reader without the
    // check would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("x.dng")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("x.dng"), path("fifo-link.xml")));
    ASSERT_TRUE(QFile::link(path("good.xml"), path("good-link.xml")));
    // A symbolic link may be made to a target that does not exist; reading through it must give
    // the same result as a missing file.
    ASSERT_TRUE(QFile::link(path("gone.xml"), path("dangling.xml")));
    // The device never reaches an end and its reported size is 0, so a check of the size alone
    // would let it through.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.rst")));
    ASSERT_TRUE(QDir().mkdir(path("folder.xml")));
    // A sparse file of 600 MB takes no room on disk.
    {
        QFile sparse(path("sparse.rst"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(600) << 20));
    }

    struct Case {
        const char* name;
        int result;
        // Size the output must have afterwards: 6 for "<Job/>", 0 for a refused entry.
        int bytes;
    };
    const Case cases[] = {
        {"good.xml", platform::ReadFileOk, 6},
        {"exact.xml", platform::ReadFileOk, int(bound)},
        {"over.xml", platform::ReadFileTooLarge, 0},
        {"sparse.rst", platform::ReadFileTooLarge, 0},
        {"x.dng", platform::ReadFileNotRegular, 0},
        {"fifo-link.xml", platform::ReadFileNotRegular, 0},
        {"zero.rst", platform::ReadFileNotRegular, 0},
        {"folder.xml", platform::ReadFileNotRegular, 0},
        {"good-link.xml", platform::ReadFileOk, 6},
        {"dangling.xml", platform::ReadFileMissing, 0},
        {"missing.xml", platform::ReadFileMissing, 0},
    };
    // All entry points must agree on each entry, so a caller can switch between them without a
    // change in what is accepted. Links are judged by their target: good-link.xml is read,
    // fifo-link.xml is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::checkRegularFile(path(c.name), bound), c.result);
        // Old content of three bytes matches none of the expected sizes 0, 6 and 4096, so a
        // refusal that left the buffer alone would show.
        QByteArray bytes("old");
        EXPECT_EQ(platform::readRegularFile(path(c.name), bound, &bytes), c.result);
        EXPECT_EQ(bytes.size(), c.bytes);
        // The same gate for readers that stream: a QFile, a stdio stream, plain bytes.
        QFile file;
        EXPECT_EQ(platform::openRegularFile(path(c.name), bound, &file), c.result);
        // Reading the full size also shows that the file is handed over positioned at its start.
        EXPECT_EQ(file.isOpen() ? file.readAll().size() : 0, c.bytes);
        const QByteArray name = QFile::encodeName(path(c.name));
        int result = -1;
        FILE* stream = platform::openRegularFileStream(name.constData(), uint64_t(bound), &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stream != nullptr, c.result == platform::ReadFileOk);
        // An accepted stream belongs to the caller, who has to close it.
        if (stream)
            std::fclose(stream);
        std::vector<uint8_t> plain(3, 'x');
        EXPECT_EQ(platform::readRegularFileBytes(name.constData(), uint64_t(bound), &plain), c.result);
        EXPECT_EQ(int(plain.size()), c.bytes);
    }
}

// The name is checked before it is opened: a pipe that takes the file's
// place between the two (swapped in and out all the while) is refused on the
// open file, and the open never waits for a writer.
TEST_F(platform_ReadFile, PipeSwappedInAfterTheCheckNeverHoldsTheReader)
{
    ASSERT_TRUE(writeFile(path("shot.dng"), "raw bytes"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    const QByteArray shot = QFile::encodeName(path("shot.dng"));
    const QByteArray pipe = QFile::encodeName(path("pipe"));
    // 0: every read ended, some with the file's bytes and some refused.
    const int code = testsupport::exitCodeWithin(
        [&] {
            std::atomic<bool> stop{ false };
            std::thread swapper([&] {
                // RENAME_EXCHANGE swaps the two names in one step, so shot.dng exists at each
                // moment and a result of "missing" would be an error.
                while (!stop)
                    ::renameat2(AT_FDCWD, shot.constData(), AT_FDCWD, pipe.constData(), RENAME_EXCHANGE);
            });
            int read = 0;
            int refused = 0;
            int other = 0;
            // Two reads a round give 40,000 results, enough for both the file and the pipe to be
            // met.
            for (int i = 0; i < 20000; ++i) {
                std::vector<uint8_t> bytes;
                const int plain = platform::readRegularFileBytes(shot.constData(), 64, &bytes);
                QFile file;
                const int qt = platform::openRegularFile(path("shot.dng"), 64, &file);
                for (const int r : { plain, qt }) {
                    if (r == platform::ReadFileOk)
                        ++read;
                    else if (r == platform::ReadFileNotRegular)
                        ++refused;
                    else
                        ++other;
                }
            }
            // The swapper loops until it sees this flag, so it must be set before the join or the
            // join never returns.
            stop = true;
            swapper.join();
            // Both counters must be above zero, or the swap never met a read and the test proved
            // nothing. A reader stuck on the pipe does not get here and runs into the 120 s limit.
            return read > 0 && refused > 0 && other == 0 ? 0 : 1;
        },
        120);
    EXPECT_EQ(code, 0);
}

TEST_F(platform_ReadFile, XmlIsCheckedBeforeAnyDomIsBuilt)
{
    using platform::ReadFileBadXml;
    using platform::ReadFileMalformed;
    using platform::ReadFileOk;
    struct Case {
        const char* name;
        QByteArray xml;
        int result;
    };
    // The deep document that is cut short gives ReadFileBadXml, not ReadFileMalformed: the depth
    // is refused before the missing end is reached. The entities expand to just 80 characters (10,
    // then 40, used twice), so they are refused for being declared, not for their size.
    const Case cases[] = {
        {"a job", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job><Job_ID>1</Job_ID></Job>\n", ReadFileOk},
        {"nested to the bound", nested(platform::kMaxXmlDepth), ReadFileOk},
        {"one level deeper", nested(platform::kMaxXmlDepth + 1), ReadFileBadXml},
        {"50 000 deep", nested(50000), ReadFileBadXml},
        {"50 000 deep and cut short", QByteArray("<a>").repeated(50000), ReadFileBadXml},
        {"an internal entity",
         "<?xml version=\"1.0\"?><!DOCTYPE Job [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<Job>&b;&b;</Job>",
         ReadFileBadXml},
        {"a DTD alone", "<!DOCTYPE Job><Job/>", ReadFileBadXml},
        {"cut short", "<Job><TargetInfo><name>ColorChecker</name>", ReadFileMalformed},
        {"no root", "", ReadFileMalformed},
        {"two roots", "<Job/><Job/>", ReadFileMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::checkXml(c.xml), c.result);
        EXPECT_EQ(platform::isSafeXml(c.xml), c.result == ReadFileOk);
    }

    // Bounds of a kind of file: nodes a DOM would hold, attributes of a tag,
    // characters of one text; white space between elements is no node, and
    // markup inside comments and CDATA is no tag.
    platform::XmlBounds small;
    small.maxAttributes = 2;
    small.maxNodes = 6;
    small.maxTextLength = 8;
    // Counting for the bound of six: "six nodes" is a, b, its text, c, x and y. "attributes are
    // nodes" has three elements and four attributes, so seven. The text in two parts is 1234, &
    // and 6789, nine characters once the entity is decoded.
    const Case bounded[] = {
        {"six nodes", "<a><b>12345678</b><c x='1' y='2'/></a>", ReadFileOk},
        {"seven elements", "<a><b/><b/><b/><b/><b/><b/></a>", ReadFileBadXml},
        {"attributes are nodes", "<a><b x='1' y='2'/><c x='1' y='2'/></a>", ReadFileBadXml},
        {"white space is no node", "<a>\n\t<b/>\n\t<b/>\n\t<b/>\n\t<b/>\n\t<b/>\n</a>", ReadFileOk},
        {"three attributes", "<a x='1' y='2' z='3'/>", ReadFileBadXml},
        {"= and > inside values", "<a x='=>=' y=\"=\"/>", ReadFileOk},
        {"a text of nine", "<a>123456789</a>", ReadFileBadXml},
        {"a text of nine in two parts", "<a>1234&amp;6789</a>", ReadFileBadXml},
        {"an attribute value of nine", "<a x='123456789'/>", ReadFileBadXml},
        {"a comment of nine", "<a><!--123456789--></a>", ReadFileBadXml},
        {"comments are nodes", "<a><!--1--><!--2--><!--3--><!--4--><!--5--><!--6--></a>", ReadFileBadXml},
    };
    for (const Case& c : bounded) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::checkXml(c.xml, small), c.result);
    }
    platform::XmlBounds twoAttributes;
    twoAttributes.maxAttributes = 2;
    // A processing instruction is no tag either: its three pairs do not count against the bound of
    // two.
    EXPECT_EQ(platform::checkXml("<a><!--<b x='1' y='2' z='3'>--><![CDATA[<b x=1 y=2 z=3>]]><?p x=1 y=2 z=3?></a>",
                                 twoAttributes),
              ReadFileOk);
    // A hundred thousand attributes in one tag are refused before the reader
    // compares them pair by pair (minutes), well within 20 s.
    QByteArray many = "<Job ";
    // The names a0 to a99999 all differ, so the tag cannot be refused for a repeated attribute.
    for (int i = 0; i < 100000; ++i)
        many += "a" + QByteArray::number(i) + "='1' ";
    many += "/>";
    EXPECT_EQ(testsupport::exitCodeWithin([&many] { return platform::checkXml(many); }, 20), ReadFileBadXml);

    ASSERT_TRUE(writeFile(path("deep.xml"), nested(50000)));
    QByteArray bytes;
    // The 350,000 bytes are below the bound of 1,048,576, so the depth is what refuses the file,
    // and the buffer must end up empty.
    EXPECT_EQ(platform::readXmlFile(path("deep.xml"), 1 << 20, &bytes), platform::ReadFileBadXml);
    EXPECT_TRUE(bytes.isEmpty());
}

// A settings file that cannot be read without waiting or a flood of bytes is
// renamed aside; the link itself is moved, its target stays.
TEST_F(platform_ReadFile, UnreadableFilesAreSetAside)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.conf")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.conf")));
    ASSERT_TRUE(writeFile(path("good.conf"), "[General]\n"));
    ASSERT_TRUE(writeFile(path("large.conf"), QByteArray(2000, 'x')));

    QString aside;
    EXPECT_TRUE(platform::setAsideUnreadableFile(path("fifo.conf"), 1000, &aside));
    EXPECT_EQ(aside, path("fifo.conf.set-aside"));
    EXPECT_FALSE(QFileInfo::exists(path("fifo.conf")));
    EXPECT_TRUE(QFileInfo(aside).exists());

    // A second pipe under the old name must get a new suffix, so the one set aside before is not
    // overwritten.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.conf")).constData(), 0600), 0);
    EXPECT_TRUE(platform::setAsideUnreadableFile(path("fifo.conf"), 1000, &aside));
    EXPECT_EQ(aside, path("fifo.conf.set-aside2"));

    EXPECT_TRUE(platform::setAsideUnreadableFile(path("zero.conf"), 1000, &aside));
    EXPECT_TRUE(QFileInfo(aside).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/zero")));
    EXPECT_TRUE(platform::setAsideUnreadableFile(path("large.conf"), 1000));

    // False means that nothing was moved, be it because the file can be read or because there is
    // none.
    EXPECT_FALSE(platform::setAsideUnreadableFile(path("good.conf"), 1000));
    EXPECT_FALSE(platform::setAsideUnreadableFile(path("missing.conf"), 1000));
    EXPECT_TRUE(QFileInfo::exists(path("good.conf")));
}

} // namespace
