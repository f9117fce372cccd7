// Job information: the page's XML, edits by name and the JobInfo element.
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>

#include "JobsTestSupport.h"
#include "ox_jobInfo.h"

using jobstest::parseRoot;
using jobstest::passesXmllint;

namespace {

const char* const kUiNames[] = {"CREATOR", "CREATOR'S JOB TITLE", "COMPANY", "ADDRESS", "POSTAL CODE",
                                "CITY", "MAIL ADDRESS", "WEBSITE", "COPYRIGHT"};

void readXml(ox_jobInfo& info, const QString& xml)
{
    QDomDocument doc;
    info.readFromXML(parseRoot(xml, doc));
}

TEST(JobInfo, NewJobListsNineEmptyItems)
{
    const ox_jobInfo info;
    QString expected = QStringLiteral("<info>\n");
    for (int i = 0; i < 9; ++i)
        expected += QStringLiteral("<item><index>%1</index><name>%2</name><value></value></item>\n")
                        .arg(8 - i)
                        .arg(QLatin1String(kUiNames[i]));
    expected += QStringLiteral("</info>\n");
    EXPECT_EQ(info.makeUIXMLString(), expected);
    EXPECT_TRUE(passesXmllint(info.makeUIXMLString()));
}

TEST(JobInfo, ValueChangedByExactName)
{
    ox_jobInfo info;
    info.valueChanged(QStringLiteral("CITY"), QStringLiteral("Basel"));
    EXPECT_EQ(info.city, QStringLiteral("Basel"));
    info.valueChanged(QStringLiteral("City"), QStringLiteral("Bern"));
    info.valueChanged(QStringLiteral("InfoCity"), QStringLiteral("Bern"));
    EXPECT_EQ(info.city, QStringLiteral("Basel"));
    info.valueChanged(QStringLiteral("CREATOR'S JOB TITLE"), QStringLiteral("Photographer"));
    EXPECT_EQ(info.jobTitle, QStringLiteral("Photographer"));
}

TEST(JobInfo, ReadingKeepsWhatTheFileLacks)
{
    ox_jobInfo info;
    info.creator = QStringLiteral("Ann");
    info.copyright = QStringLiteral("(c) Ann");
    readXml(info, QStringLiteral("<JobInfo><InfoCompany>Studio</InfoCompany><InfoCopyright></InfoCopyright>"
                                 "<InfoCity>A</InfoCity><x><InfoCity>B</InfoCity></x></JobInfo>"));
    EXPECT_EQ(info.company, QStringLiteral("Studio"));
    EXPECT_EQ(info.creator, QStringLiteral("Ann"));
    EXPECT_EQ(info.copyright, QStringLiteral("(c) Ann"));
    EXPECT_TRUE(info.city.isEmpty()); // repeated element
}

TEST(JobInfo, TypedTextsSurviveExportAndPage)
{
    ox_jobInfo a;
    const QString typed[9] = {QStringLiteral("Ann & Bob"),    QStringLiteral("<Lead>"),       QStringLiteral("A&B > C"),
                              QStringLiteral("Main St. 1\n2nd floor"), QStringLiteral("8000"), QStringLiteral("Zürich"),
                              QStringLiteral("a@b.ch"),       QStringLiteral("https://b.ch/?a=1&b=2"),
                              QString::fromUtf8("\xC2\xA9 A & B")};
    for (int i = 0; i < 9; ++i)
        a.valueChanged(QLatin1String(kUiNames[i]), typed[i]);

    const QString exported = a.makeExportXMLString();
    EXPECT_TRUE(exported.startsWith(QStringLiteral("\t<JobInfo>\n\t\t<InfoCreator>Ann &amp; Bob</InfoCreator>\n")));
    EXPECT_TRUE(passesXmllint(exported));
    ox_jobInfo b;
    readXml(b, exported);
    EXPECT_EQ(b.makeUIXMLString(), a.makeUIXMLString());
    EXPECT_EQ(b.company, QStringLiteral("A&B > C"));

    const QString page = a.makeUIXMLString();
    EXPECT_TRUE(passesXmllint(page));
    QDomDocument doc;
    const QDomElement root = parseRoot(page, doc);
    int i = 0;
    for (QDomElement item = root.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")), ++i) {
        ASSERT_LT(i, 9);
        EXPECT_EQ(item.firstChildElement(QStringLiteral("name")).text(), QLatin1String(kUiNames[i]));
        EXPECT_EQ(item.firstChildElement(QStringLiteral("value")).text(), typed[i]);
    }
    EXPECT_EQ(i, 9);
}

} // namespace
