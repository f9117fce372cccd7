/*
 * Checks that a job list is built from a folder of XML files, and how it looks up, sorts and moves
 * its jobs. The tests write small job files into a folder, let ox_JobListIF::create read them,
 * then compare display names, identifiers and the names of refused files. The sort and move tests
 * start from listOf, which gives the jobs chosen display names in a known order. The sort results
 * are also read from the debug messages, so those message texts are part of what is tested.
 */
#include <memory>

#include <QDir>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "ox_Job.h"
#include "ox_JobList.h"

namespace {

// The display name inside the file is always "x", so a test that sees another name knows it did
// not come from this element. The id goes in unescaped and must hold no XML markup characters.
QByteArray jobFile(const QString& id)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n"
                          "\t<Job_HumanReadable>x</Job_HumanReadable>\n\t<Job_ID>%1</Job_ID>\n"
                          "\t<Targets>\n\t</Targets>\n</Job>\n")
        .arg(id)
        .toUtf8();
}

QStringList displayNames(const ox_JobListIF& list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.getJob(i)->humanReadableJobName();
    return names;
}

// A list of jobs with these display names (files named after them, in name order).
std::unique_ptr<ox_JobListIF> listOf(const QString& folderName, const QStringList& names)
{
    // The index in front of each file name makes name order equal list order, and keeps two jobs
    // of one name in separate files. With more than ten names, a plain text sort would put "10"
    // before "2" and break the pairing below.
    const QString folder = jobtest::freshFolder(folderName);
    for (int i = 0; i < names.size(); ++i)
        jobtest::writeFile(QStringLiteral("%1/%2 %3.xml").arg(folder).arg(i).arg(names[i]),
                           jobFile(QStringLiteral("id%1").arg(i)));
    std::unique_ptr<ox_JobListIF> list(ox_JobListIF::create(folder, QString(), QString()));
    // Display names without the order prefix.
    for (int i = 0; i < list->count(); ++i)
        list->getJob(i)->setHumandReadableJobName(names[i]);
    return list;
}

// Job files handed over from elsewhere: each hostile one is left out, named
// and kept byte for byte, and the good one is read.
TEST(JobList, HostileJobFilesAreLeftOutAndKept)
{
    const QString folder = jobtest::freshFolder(QStringLiteral("hostilejobs"));
    // 50000 nested elements, all properly closed, so depth is the only unusual thing about this
    // file.
    const QByteArray deep = "<?xml version=\"1.0\"?>\n<Job><Job_ID>deep</Job_ID><JobInfo>" +
                            QByteArray("<x>").repeated(50000) + QByteArray("</x>").repeated(50000) +
                            "</JobInfo></Job>\n";
    // The entity b expands to just eight times "ha", 16 characters, so the refusal expected here
    // cannot depend on a huge expansion.
    const QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Job [<!ENTITY a \"ha\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
                              "<Job><Job_ID>laughs</Job_ID><Job_HumanReadable>&b;</Job_HumanReadable></Job>\n";
    const struct {
        const char* file;
        QByteArray bytes;
    } files[] = {
        { "Deep.xml", deep },
        { "Laughs.xml", laughs },
        { "Good.xml", jobFile(QStringLiteral("good")) },
    };
    for (const auto& f : files)
        ASSERT_TRUE(jobtest::writeFile(folder + QLatin1Char('/') + QLatin1String(f.file), f.bytes));

    std::unique_ptr<ox_JobListIF> list(ox_JobListIF::create(folder, QString(), QString()));
    EXPECT_EQ(list->jobIDs(), (QStringList{ "good" }));
    EXPECT_EQ(list->unreadableFiles(), (QStringList{ "Deep.xml", "Laughs.xml" }));
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        EXPECT_EQ(jobtest::readFile(folder + QLatin1Char('/') + QLatin1String(f.file)), f.bytes);
    }
}

TEST(JobList, EveryXmlFileOfTheFolderInNameOrder)
{
    const QString folder = jobtest::freshFolder(QStringLiteral("jobsfolder"));
    jobtest::writeFile(folder + QStringLiteral("/b.xml"), jobFile(QStringLiteral("idb")));
    jobtest::writeFile(folder + QStringLiteral("/A.xml"), jobFile(QStringLiteral("idA")));
    // A.xml and a.xml must be two files, so this needs a file system that tells upper and lower
    // case apart; otherwise the count of three below cannot be reached.
    jobtest::writeFile(folder + QStringLiteral("/a.xml"), jobFile(QStringLiteral("ida")));
    jobtest::writeFile(folder + QStringLiteral("/Broken.xml"), "<Job><Job_ID>cut</Job_ID><Job_Human");
    jobtest::writeFile(folder + QStringLiteral("/Plain.XML"), "just some text");
    // A valid job under another extension: it must show up neither as a job nor as unreadable.
    jobtest::writeFile(folder + QStringLiteral("/notes.txt"), jobFile(QStringLiteral("notes")));
    // A folder whose name ends in .xml must be passed over as well, without being named as
    // unreadable.
    QDir().mkpath(folder + QStringLiteral("/x.xml"));

    std::unique_ptr<ox_JobListIF> list(ox_JobListIF::create(folder, QString(), QString()));
    // Files that do not read as a job are left out and named.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->size(), 3);
    EXPECT_EQ(displayNames(*list), (QStringList{ "A", "a", "b" }));
    EXPECT_EQ(list->jobIDs(), (QStringList{ "idA", "ida", "idb" }));
    EXPECT_EQ(list->unreadableFiles(), (QStringList{ "Broken.xml", "Plain.XML" }));
    EXPECT_TRUE(list->getJob(0)->m_enabled);

    // Lookups by identifier, never by display name.
    EXPECT_EQ(list->getJob(QStringLiteral("ida")), list->getJob(1));
    EXPECT_EQ(list->getJob(QStringLiteral("a")), nullptr);
    EXPECT_EQ(list->humanReadableJobName(QStringLiteral("idb")), QStringLiteral("b"));
    // Qt treats a null and an empty QString as equal, so this accepts either for an unknown
    // identifier.
    EXPECT_EQ(list->humanReadableJobName(QStringLiteral("none")), QString());
    EXPECT_EQ(list->targetMetaData(QStringLiteral("none")).rows, 0);
    EXPECT_TRUE(list->targetImage(QStringLiteral("none")).isNull());
    // Indexes just outside both ends, -1 and the count 3, give null.
    EXPECT_EQ(list->getJob(-1), nullptr);
    EXPECT_EQ(list->getJob(3), nullptr);
    const ox_JobListIF& constList = *list;
    EXPECT_EQ(constList.getJob(QStringLiteral("idA")), list->getJob(0));

    // The new job goes to the end, at index 3, with an empty identifier and "icc" as its
    // extension.
    list->addJob();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->getJob(3)->jobID(), QString());
    EXPECT_EQ(list->getJob(3)->profileExtension(), QStringLiteral("icc"));
}

TEST(JobList, MissingFolderGivesAnEmptyList)
{
    std::unique_ptr<ox_JobListIF> list(
        ox_JobListIF::create(jobtest::root() + QStringLiteral("/no such folder"), QString(), QString()));
    EXPECT_EQ(list->count(), 0);
    std::unique_ptr<ox_JobListIF> unnamed(ox_JobListIF::create(QString(), QString(), QString()));
    EXPECT_EQ(unnamed->count(), 0);
}

// Each name in the order takes at most one job that is still unplaced. Names that find none are
// reported, and leftover jobs follow at the end in their old order. In the first case Beta and
// Alpha are placed, Delta is reported as not found and Gamma is appended.
TEST(JobList, SortByNames)
{
    struct Case
    {
        const char* name;
        QStringList jobs;
        QStringList order;
        QStringList expected;
        QStringList notFound;
        QStringList notSorted;
    } cases[] = {
        { "named and unnamed", { "Alpha", "Beta", "Gamma" }, { "Beta", "Delta", "Alpha" },
          { "Beta", "Alpha", "Gamma" }, { "Delta" }, { "Gamma" } },
        { "two jobs of one name", { "Alpha", "Alpha" }, { "Alpha", "Beta" }, { "Alpha", "Alpha" }, { "Beta" },
          { "Alpha" } },
        { "no names", { "Alpha", "Beta" }, {}, { "Alpha", "Beta" }, {}, { "Alpha", "Beta" } },
        { "a name given twice places one job once", { "Alpha", "Beta" }, { "Beta", "Beta", "Alpha" },
          { "Beta", "Alpha" }, { "Beta" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ox_JobListIF> list = listOf(QStringLiteral("sort"), c.jobs);
        // Two jobs of one name look the same in displayNames, so the pointer is kept to tell which
        // one ends up in front.
        const ox_Job* first = list->getJob(0);
        // Drops messages logged while the list was built, so the loop below sees those of the
        // sort.
        jobtest::takeDebugMessages();
        list->sortJobList(c.order);
        EXPECT_EQ(displayNames(*list), c.expected);
        QStringList notFound, notSorted;
        for (const QString& m : jobtest::takeDebugMessages()) {
            // Takes the text between the first pair of double quotes, so a message ending in
            // "Delta" with its quotes yields the bare name.
            const QString quoted = m.section(QLatin1Char('"'), 1, 1);
            if (m.startsWith(QStringLiteral("sortJobList: did not find job named:")))
                notFound << quoted;
            else if (m.startsWith(QStringLiteral("sortJobList: job not sorted, added at the end of the list:")))
                notSorted << quoted;
        }
        EXPECT_EQ(notFound, c.notFound);
        EXPECT_EQ(notSorted, c.notSorted);
        // Of two jobs of one name the first stays first.
        if (c.jobs.size() == 2 && c.jobs[0] == c.jobs[1]) {
            EXPECT_EQ(list->getJob(0), first);
        }
    }
}

// The target is the job's index after the move, and the jobs between shift by one: 0 to 2 gives
// Beta, Gamma, Alpha, where a swap would give Gamma, Beta, Alpha. Moving a job onto itself
// succeeds; an index of -1 or 3 is refused and leaves the order alone.
TEST(JobList, MoveOneJob)
{
    struct Case
    {
        int from, to;
        bool moved;
        QStringList expected;
    } cases[] = {
        { 0, 2, true, { "Beta", "Gamma", "Alpha" } },
        { 2, 0, true, { "Gamma", "Alpha", "Beta" } },
        { 1, 1, true, { "Alpha", "Beta", "Gamma" } },
        { 0, 3, false, { "Alpha", "Beta", "Gamma" } },
        { -1, 0, false, { "Alpha", "Beta", "Gamma" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        // A new list for each case, so one move does not change the starting order of the next.
        std::unique_ptr<ox_JobListIF> list = listOf(QStringLiteral("move"), { "Alpha", "Beta", "Gamma" });
        EXPECT_EQ(list->moveJobInList(c.from, c.to), c.moved);
        EXPECT_EQ(displayNames(*list), c.expected);
    }
}

} // namespace
