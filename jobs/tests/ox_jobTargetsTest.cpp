// The job target list: replacing, removing, clones with their shots and the
// list's XML.
#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>

#include "JobsTestSupport.h"
#include "ox_jobTargets.h"
#include "ox_targetInfo.h"

using jobstest::parseRoot;
using jobstest::passesXmllint;
using jobstest::TestHome;

namespace {

ox_targetInfo* entry(const char* name, int multiplicity = 1)
{
    ox_targetInfo* t = new ox_targetInfo;
    t->name = QLatin1String(name);
    t->definitionName = t->name;
    t->targetMultiplicity = multiplicity;
    return t;
}

// "A A' B" : names with a prime for each clone.
QString layout(const ox_jobTargets& list)
{
    QStringList parts;
    for (const ox_targetInfo* t : list)
        parts << t->name + (t->isClone ? QStringLiteral("'") : QString());
    return parts.join(QLatin1Char(' '));
}

QStringList shotsAt(const ox_jobTargets& list, int i) { return list.at(i) ? list.at(i)->shots : QStringList(); }

TEST(JobTargets, ClonesPerMultiplicityAndIlluminant)
{
    struct Case {
        const char* name;
        int multA, multB;
        bool dual;
        const char* expected;
    };
    const Case cases[] = {
        {"multiplicity 2", 2, 1, false, "A A' B"},
        {"dual illuminant", 2, 1, true, "A A' A' A' B B'"},
        {"zero counts as one", 0, -3, true, "A A' B B'"},
        {"negative counts as one", -1, 1, false, "A B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ox_jobTargets list;
        list.setTargetInfo(entry("A", c.multA));
        list.setTargetInfo(entry("B", c.multB));
        list.cloneTargets(c.dual);
        EXPECT_EQ(layout(list), QLatin1String(c.expected));
        for (const ox_targetInfo* t : list)
            EXPECT_EQ(t->definitionName, t->name); // clones carry the description
    }
    // A multiplicity read from a file cannot flood the list.
    ox_jobTargets big;
    big.setTargetInfo(entry("A", 1000000));
    big.cloneTargets(false);
    EXPECT_EQ(big.size(), 64);
}

TEST(JobTargets, CheckClonesUnclonesWhenNothingAsksForClones)
{
    ox_jobTargets list;
    list.setTargetInfo(entry("A", 2));
    list.setTargetInfo(entry("B"));
    list.checkClones(true);
    EXPECT_EQ(layout(list), QStringLiteral("A A' A' A' B B'"));
    list.at(0)->targetMultiplicity = 1;
    list.checkClones(false);
    EXPECT_EQ(layout(list), QStringLiteral("A B"));
    list.checkClones(false);
    EXPECT_EQ(layout(list), QStringLiteral("A B"));
}

TEST(JobTargets, ShotsStayWithTheirTarget)
{
    ox_jobTargets list;
    list.setTargetInfo(entry("A", 2));
    list.setTargetInfo(entry("B"));
    list.cloneTargets(false);
    ASSERT_EQ(layout(list), QStringLiteral("A A' B"));
    list.at(0)->addShot(QStringLiteral("a1"));
    list.at(1)->addShot(QStringLiteral("a2"));
    list.at(2)->addShot(QStringLiteral("b1"));

    list.cloneTargets(false); // unchanged layout
    EXPECT_EQ(shotsAt(list, 0), QStringList{QStringLiteral("a1")});
    EXPECT_EQ(shotsAt(list, 1), QStringList{QStringLiteral("a2")});
    EXPECT_EQ(shotsAt(list, 2), QStringList{QStringLiteral("b1")});

    // A drops to one entry: B keeps its own shots, A' goes with its shots.
    list.at(0)->targetMultiplicity = 1;
    list.cloneTargets(false);
    EXPECT_EQ(layout(list), QStringLiteral("A B"));
    EXPECT_EQ(shotsAt(list, 0), QStringList{QStringLiteral("a1")});
    EXPECT_EQ(shotsAt(list, 1), QStringList{QStringLiteral("b1")});

    // Growing again: the new clones start without shots.
    list.cloneTargets(true);
    EXPECT_EQ(layout(list), QStringLiteral("A A' B B'"));
    EXPECT_EQ(shotsAt(list, 0), QStringList{QStringLiteral("a1")});
    EXPECT_TRUE(shotsAt(list, 1).isEmpty());
    EXPECT_EQ(shotsAt(list, 2), QStringList{QStringLiteral("b1")});
    EXPECT_TRUE(shotsAt(list, 3).isEmpty());

    list.uncloneTargets();
    EXPECT_EQ(layout(list), QStringLiteral("A B"));
    EXPECT_EQ(shotsAt(list, 1), QStringList{QStringLiteral("b1")});
}

TEST(JobTargets, ReplaceFindAndRemove)
{
    ox_jobTargets list;
    ox_targetInfo* a = entry("A", 2);
    list.setTargetInfo(a);
    list.setTargetInfo(entry("B"));
    list.cloneTargets(false);
    list.setTargetInfo(a); // already held
    EXPECT_EQ(layout(list), QStringLiteral("A A' B"));
    EXPECT_EQ(list.getTargetInfo(QStringLiteral("A")), a);
    EXPECT_EQ(list.getTargetInfos(QStringLiteral("A")).size(), 2);
    EXPECT_EQ(list.getTargetInfo(QStringLiteral("a")), nullptr);
    EXPECT_TRUE(list.getTargetInfos(QStringLiteral("C")).isEmpty());

    list.setTargetInfo(entry("A")); // replaces A and its clone, appended
    EXPECT_EQ(layout(list), QStringLiteral("B A"));
    list.setTargetInfo(nullptr);
    EXPECT_EQ(list.size(), 2);

    list.removeTargetInfo(5);
    list.removeTargetInfo(-1);
    EXPECT_EQ(layout(list), QStringLiteral("B A"));
    EXPECT_EQ(list.at(2), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    list.removeTargetInfo(0);
    EXPECT_EQ(layout(list), QStringLiteral("A"));
    list.removeTargetInfo(QStringLiteral("none"));
    list.removeTargetInfo(QStringLiteral("A"));
    EXPECT_TRUE(list.isEmpty());

    list.setTargetInfo(entry("C"));
    list.freeTargets();
    EXPECT_EQ(list.size(), 0);
}

TEST(JobTargets, UserInterfaceListMarksTheCurrentEntry)
{
    ox_jobTargets list;
    list.setTargetInfo(entry("A", 2));
    list.setTargetInfo(entry("B & C"));
    list.cloneTargets(false);
    for (int current : {-1, 0, 2, 7}) {
        SCOPED_TRACE(current);
        const QString xml = list.makeUIXMLString(current);
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<targets>\n<target")));
        EXPECT_TRUE(xml.endsWith(QStringLiteral("</target>\n</targets>\n")));
        EXPECT_TRUE(passesXmllint(xml));
        QDomDocument doc;
        const QDomNodeList targets = parseRoot(xml, doc).elementsByTagName(QStringLiteral("target"));
        ASSERT_EQ(targets.size(), 3);
        for (int i = 0; i < targets.size(); ++i) {
            const QDomElement t = targets.at(i).toElement();
            EXPECT_EQ(t.attribute(QStringLiteral("current")) == QLatin1String("true"), i == current);
            EXPECT_EQ(t.firstChildElement(QStringLiteral("index")).text(), QString::number(i));
            EXPECT_EQ(t.firstChildElement(QStringLiteral("targetTint")).text(), QString());
        }
        EXPECT_EQ(targets.at(2).toElement().firstChildElement(QStringLiteral("name")).text(), QStringLiteral("B & C"));
        EXPECT_EQ(targets.at(1).toElement().firstChildElement(QStringLiteral("isClone")).text(),
                  QStringLiteral("true"));
    }
    EXPECT_EQ(ox_jobTargets().makeUIXMLString(0), QStringLiteral("<targets>\n</targets>\n"));
}

TEST(JobTargets, JobFileHoldsBaseEntriesAndReadsBackToTheSameLayout)
{
    TestHome home;
    ox_jobTargets list;
    list.setTargetInfo(entry("A", 2));
    list.setTargetInfo(entry("B"));
    list.cloneTargets(false);
    list.at(1)->addShot(QStringLiteral("a2.nef"));

    const QString xml = list.makeExportXMLString(true);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("\t<Targets>\n\t\t<targetdescription>\n")));
    EXPECT_TRUE(xml.endsWith(QStringLiteral("\t\t</targetdescription>\n\t</Targets>\n")));
    EXPECT_TRUE(passesXmllint(xml));
    EXPECT_EQ(xml.count(QStringLiteral("<targetdescription>")), 2);
    EXPECT_EQ(xml.count(QStringLiteral("<targetMultiplicity>2</targetMultiplicity>")), 1);

    QDomDocument doc;
    const QDomNodeList blocks = parseRoot(xml, doc).elementsByTagName(QStringLiteral("targetdescription"));
    ox_jobTargets back;
    for (int i = 0; i < blocks.size(); ++i) {
        ox_targetInfo* t = new ox_targetInfo;
        t->readFromXML(blocks.at(i).toElement());
        back.setTargetInfo(t);
    }
    back.checkClones(false);
    EXPECT_EQ(layout(back), QStringLiteral("A A' B"));
    EXPECT_TRUE(back.at(1)->shots.isEmpty());
    EXPECT_EQ(back.makeExportXMLString(true), xml);
    EXPECT_EQ(ox_jobTargets().makeExportXMLString(true), QStringLiteral("\t<Targets>\n\t</Targets>\n"));
}

} // namespace
