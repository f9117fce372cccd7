/*
 * Keeps a job's list of charts, in which a base entry is followed by clones standing for its
 * further charts. Clones are derived data: they are rebuilt from the multiplicity and the
 * dual-illuminant flag, and left out of the export. Since a rebuild deletes them, their shots are
 * first saved by name and ordinal and then handed to the new entries. The list holds raw pointers
 * and deletes what it drops, so pointers handed out earlier do not outlive a removal or rebuild.
 */
#include "ox_jobTargets.h"

#include <QHash>
#include <QPair>
#include <QStringList>

#include "ox_targetInfo.h"

namespace {

// An engine run takes at most this many charts; a larger multiplicity read
// from a file is clamped so that it cannot flood the list.
const int kMaxTargetMultiplicity = 64;

// How many charts a base entry stands for.
int chartsOf(const ox_targetInfo& base)
{
    // Zero or a negative multiplicity counts as one chart; 3 stays 3 and 100 becomes 64.
    return base.targetMultiplicity > 0 ? qMin(base.targetMultiplicity, kMaxTargetMultiplicity) : 1;
}

} // namespace

ox_jobTargets::~ox_jobTargets() { freeTargets(); }

ox_targetInfo* ox_jobTargets::at(int index) const
{
    return index >= 0 && index < targets.size() ? targets.at(index) : nullptr;
}

void ox_jobTargets::setTargetInfo(ox_targetInfo* info)
{
    // Without the contains test, the removal by name below would delete info itself before it is
    // appended.
    if (!info || targets.contains(info))
        return;
    removeTargetInfo(info->name);
    targets.append(info);
}

ox_targetInfo* ox_jobTargets::getTargetInfo(const QString& name) const
{
    for (ox_targetInfo* t : targets)
        if (t->name == name)
            return t;
    return nullptr;
}

QVector<ox_targetInfo*> ox_jobTargets::getTargetInfos(const QString& name) const
{
    QVector<ox_targetInfo*> found;
    for (ox_targetInfo* t : targets)
        if (t->name == name)
            found.append(t);
    return found;
}

int ox_jobTargets::chartCount() const
{
    int count = 0;
    for (const ox_targetInfo* t : targets)
        if (!t->isClone)
            count += chartsOf(*t);
    return count;
}

void ox_jobTargets::removeTargetInfo(const QString& name)
{
    // Runs backwards so that a removal shifts only entries already visited.
    for (int i = targets.size() - 1; i >= 0; --i) {
        if (targets.at(i)->name == name) {
            delete targets.at(i);
            targets.remove(i);
        }
    }
}

void ox_jobTargets::removeTargetInfo(int index)
{
    if (index < 0 || index >= targets.size())
        return;
    delete targets.at(index);
    targets.remove(index);
}

void ox_jobTargets::cloneTargets(bool dualIlluminant)
{
    // Must come before uncloneTargets, which deletes the clones together with their shots.
    const ShotLists savedShots = shotLists();
    uncloneTargets();

    QVector<ox_targetInfo*> rebuilt;
    for (ox_targetInfo* base : qAsConst(targets)) {
        int n = chartsOf(*base);
        // Multiplicity 3 with dualIlluminant gives n = 6: the base and five clones.
        if (dualIlluminant)
            n *= 2;
        rebuilt.append(base);
        for (int k = 1; k < n; ++k) {
            ox_targetInfo* clone = new ox_targetInfo;
            clone->copyFrom(*base);
            // Set after copyFrom, which leaves the clone's own isClone, shots and selected
            // untouched; the clone therefore starts without shots.
            clone->isClone = true;
            rebuilt.append(clone);
        }
    }
    // No entry is lost here: the old clones are already deleted and the base pointers are carried
    // over in rebuilt.
    targets = rebuilt;
    restoreShotLists(savedShots);
}

ox_jobTargets::ShotLists ox_jobTargets::shotLists() const
{
    ShotLists lists;
    QHash<QString, int> ordinal;
    // The ordinal counts up per name: a base "A" with two clones yields the keys (A, 0), (A, 1)
    // and (A, 2).
    for (const ox_targetInfo* t : qAsConst(targets))
        lists.insert(qMakePair(t->name, ordinal[t->name]++), t->shots);
    return lists;
}

void ox_jobTargets::restoreShotLists(const ShotLists& lists)
{
    QHash<QString, int> ordinal;
    for (ox_targetInfo* t : qAsConst(targets)) {
        // Counts as shotLists does, so the keys match. If the list shrank from four entries of a
        // name to two, the shots of ordinals 2 and 3 find no entry and are dropped.
        const auto saved = lists.constFind(qMakePair(t->name, ordinal[t->name]++));
        if (saved != lists.cend())
            t->shots = saved.value();
    }
}

void ox_jobTargets::uncloneTargets()
{
    for (int i = targets.size() - 1; i >= 0; --i) {
        if (targets.at(i)->isClone) {
            delete targets.at(i);
            targets.remove(i);
        }
    }
}

void ox_jobTargets::checkClones(bool dualIlluminant)
{
    bool multiple = false;
    for (const ox_targetInfo* t : qAsConst(targets))
        multiple = multiple || t->targetMultiplicity > 1;
    // Without clones to build, the old ones go along with their shots; the base entry keeps its
    // own.
    if (multiple || dualIlluminant)
        cloneTargets(dualIlluminant);
    else
        uncloneTargets();
}

void ox_jobTargets::freeTargets()
{
    qDeleteAll(targets);
    targets.clear();
}

QString ox_jobTargets::makeUIXMLString(int current) const
{
    QString xml = QStringLiteral("<targets>\n");
    // The index counts clones too, so it can be passed to at() as it is.
    for (int i = 0; i < targets.size(); ++i)
        xml += targets.at(i)->makeUIXMLString(true, i == current, i, false);
    xml += QLatin1String("</targets>\n");
    return xml;
}

QString ox_jobTargets::makeExportXMLString(bool full) const
{
    QString xml = QStringLiteral("\t<Targets>\n");
    for (const ox_targetInfo* t : targets)
        if (!t->isClone)
            xml += t->makeExportXMLString(full);
    xml += QLatin1String("\t</Targets>\n");
    return xml;
}
