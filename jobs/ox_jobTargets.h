#ifndef OX_JOBTARGETS_H
#define OX_JOBTARGETS_H

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class ox_targetInfo;

// The ordered target entries of a job, clones included; owns every entry.
// A base entry is directly followed by its clones, which share its name.
class ox_jobTargets
{
public:
    ox_jobTargets() = default;
    ox_jobTargets(const ox_jobTargets&) = delete;
    ox_jobTargets& operator=(const ox_jobTargets&) = delete;
    ~ox_jobTargets();

    int size() const { return targets.size(); }
    bool isEmpty() const { return targets.isEmpty(); }
    // The entry at index; null outside the list.
    ox_targetInfo* at(int index) const;
    QVector<ox_targetInfo*>::const_iterator begin() const { return targets.cbegin(); }
    QVector<ox_targetInfo*>::const_iterator end() const { return targets.cend(); }

    // Takes ownership: replaces (deletes) every entry of the same name and
    // appends info; nothing when info is already held or null.
    void setTargetInfo(ox_targetInfo* info);
    // First entry named name, or null.
    ox_targetInfo* getTargetInfo(const QString& name) const;
    // Every entry named name, in order (still owned by the list).
    QVector<ox_targetInfo*> getTargetInfos(const QString& name) const;
    void removeTargetInfo(const QString& name);
    // The charts the entries stand for: each base entry's multiplicity, the
    // copies of a second illuminant not counted.
    int chartCount() const;
    // Removes the entry at index; an index outside the list changes nothing.
    void removeTargetInfo(int index);

    // Rebuilds the clones: each base entry stands multiplicity times (at
    // least once), twice as often with dualIlluminant. Shots stay with the
    // entry of the same name and ordinal.
    void cloneTargets(bool dualIlluminant);
    void uncloneTargets();
    // cloneTargets when an entry has a multiplicity above 1 or
    // dualIlluminant, else uncloneTargets.
    void checkClones(bool dualIlluminant);
    void freeTargets();

    // The shots of every entry by (name, ordinal among the entries of that name).
    using ShotLists = QHash<QPair<QString, int>, QStringList>;
    ShotLists shotLists() const;
    // Gives each entry the shots of its (name, ordinal) key; others keep theirs.
    void restoreShotLists(const ShotLists& lists);

    // "<targets>\n", every entry wrapped (current when its index is current),
    // "</targets>\n".
    QString makeUIXMLString(int current) const;
    // "\t<Targets>\n", the block of every base entry, "\t</Targets>\n".
    QString makeExportXMLString(bool full) const;

private:
    QVector<ox_targetInfo*> targets;
};

#endif // OX_JOBTARGETS_H
