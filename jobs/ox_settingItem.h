#ifndef OX_SETTINGITEM_H
#define OX_SETTINGITEM_H

#include <QString>

// One expert option: its stored value, a temporary value chosen while
// profiling, its lock and where it appears.
class ox_settingItem
{
public:
    ox_settingItem(const QString& value, bool locked, bool lockFixed, QString xmlName, QString uiName,
                   QString group, int rank);

    // temporary when set, else value.
    QString effectiveValue() const;

    // The option's elements of the user-interface XML: one per output kind
    // it is shown for ("itemAll" yields itemCamera, itemC1, itemIcc;
    // "itemC1Icc" yields itemC1, itemIcc); empty for a hidden kind, and for a
    // locked option when hideLocked.
    QString makeUIPart(bool hideLocked, bool hideCamera, bool hideC1, bool hideIcc) const;
    // The option's line of the ExpertSettings element, with the stored value.
    QString makeExportPart() const;

    QString value;
    QString temporary;
    bool locked;
    bool lockFixed;
    QString xmlName;
    QString uiName;
    QString group;
    int rank;

private:
    QString makeKindPart(const QString& kind, bool hideLocked, bool hideCamera, bool hideC1, bool hideIcc) const;
};

// Whether a's rank is below b's.
bool compareRanks(const ox_settingItem* a, const ox_settingItem* b);

#endif // OX_SETTINGITEM_H
