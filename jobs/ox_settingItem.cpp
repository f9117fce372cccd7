/*
 * Renders one expert option as XML, for the page and for the job file. The page shows the
 * effective value, once per output kind the option's group stands for; the file gets the stored
 * value, so a temporary choice is not saved. The group and kind texts double as element names.
 */
#include "ox_settingItem.h"

#include <utility>

#include "ox_XmlText.h"

namespace {

const char kItemCamera[] = "itemCamera";
const char kItemC1[] = "itemC1";
const char kItemIcc[] = "itemIcc";
const char kItemAll[] = "itemAll";
const char kItemC1Icc[] = "itemC1Icc";

const char* boolText(bool b) { return b ? "true" : "false"; }

} // namespace

ox_settingItem::ox_settingItem(const QString& value, bool locked, bool lockFixed, QString xmlName, QString uiName,
                               QString group, int rank)
    : value(value),
      locked(locked),
      lockFixed(lockFixed),
      xmlName(std::move(xmlName)),
      uiName(std::move(uiName)),
      group(std::move(group)),
      rank(rank)
{
}

// An empty temporary means none is set, so a temporary choice cannot blank out a stored value.
QString ox_settingItem::effectiveValue() const { return temporary.isEmpty() ? value : temporary; }

QString ox_settingItem::makeKindPart(const QString& kind, bool hideLocked, bool hideCamera, bool hideC1,
                                     bool hideIcc) const
{
    // A hide flag acts only on its own kind, while hideLocked drops a locked option for every
    // kind.
    if ((hideCamera && kind == QLatin1String(kItemCamera)) || (hideC1 && kind == QLatin1String(kItemC1)) ||
        (hideIcc && kind == QLatin1String(kItemIcc)) || (hideLocked && locked))
        return QString();
    return QLatin1Char('<') + kind + QLatin1String("><name>") + ox_escapeXml(uiName) + QLatin1String("</name><value>") +
           ox_escapeXml(effectiveValue()) + QLatin1String("</value><locked>") + QLatin1String(boolText(locked)) +
           QLatin1String("</locked><lockFixed>") + QLatin1String(boolText(lockFixed)) + QLatin1String("</lockFixed></") +
           kind + QLatin1Char('>');
}

QString ox_settingItem::makeUIPart(bool hideLocked, bool hideCamera, bool hideC1, bool hideIcc) const
{
    // With hideCamera alone set, an unlocked "itemAll" option yields itemC1 and then itemIcc.
    if (group == QLatin1String(kItemAll))
        return makeKindPart(QLatin1String(kItemCamera), hideLocked, hideCamera, hideC1, hideIcc) +
               makeKindPart(QLatin1String(kItemC1), hideLocked, hideCamera, hideC1, hideIcc) +
               makeKindPart(QLatin1String(kItemIcc), hideLocked, hideCamera, hideC1, hideIcc);
    if (group == QLatin1String(kItemC1Icc))
        return makeKindPart(QLatin1String(kItemC1), hideLocked, hideCamera, hideC1, hideIcc) +
               makeKindPart(QLatin1String(kItemIcc), hideLocked, hideCamera, hideC1, hideIcc);
    // A group for a single kind is itself the element name, so it goes through unchanged.
    return makeKindPart(group, hideLocked, hideCamera, hideC1, hideIcc);
}

QString ox_settingItem::makeExportPart() const
{
    // The locked attribute is written only when set; lockFixed and temporary do not reach the
    // file.
    return QLatin1String("\t\t<") + xmlName + (locked ? QLatin1String(" locked='true'") : QLatin1String("")) +
           QLatin1Char('>') + ox_escapeXml(value) + QLatin1String("</") + xmlName + QLatin1String(">\n");
}

// Strictly less, as a sort predicate must be: two items of equal rank are not below each other.
bool compareRanks(const ox_settingItem* a, const ox_settingItem* b) { return a->rank < b->rank; }
