/*
 * Keeps the expert options as heap-allocated items keyed by XML name, built from one table of
 * defaults. Edits arrive by UI name, settings files by XML name, and both change the same items.
 * The text getters read an item's effective value, and the Val functions translate that text
 * through decoding tables whose last row catches unknown text. Lock queries and the two XML
 * writers walk the same items. The object owns its items, so copying clones them, and resetting or
 * assigning deletes the old ones.
 */
#include "ox_jobExpertSettings.h"

#include <algorithm>

#include <QDomElement>
#include <QVector>

#include "ox_XmlText.h"

namespace {

const char kGroupAll[] = "itemAll";
const char kGroupCamera[] = "itemCamera";
const char kGroupC1[] = "itemC1";
const char kGroupIcc[] = "itemIcc";
const char kGroupC1Icc[] = "itemC1Icc";

const char kProfileOptimization[] = "ExpertProfileOptimization";
const char kIlluminantICC[] = "ExpertIlluminantICC";
const char kObserver[] = "ExpertObserver";
const char kLockedAttribute[] = "locked";

// One row of the default table.
struct DefaultItem {
    // Key in items, tag name in settings files and the name isChoice() tests.
    const char* xmlName;
    // The name by which valueChanged() and lockChanged() find the item.
    const char* uiName;
    const char* group;
    // Sort position for the UI. Ranks may repeat: the camera illuminant and the white point both
    // have 4, in different groups.
    int rank;
    const char* value; // UTF-8
    bool locked;
    // When true, the lock state given here stays: lockChanged() and readFromXML() leave it alone.
    bool lockFixed;
};

// The literals with the Greek delta are split before "E" because a hex escape takes every hex
// digit that follows, and E is one. A new option also needs a branch in isChoice(), or any text
// passes as valid there.
const DefaultItem kDefaultItems[] = {
    {"ExpertProfileTypeCamera", "profileTypeCamera", kGroupCamera, 0, "Art Repro / Archival", true, true},
    {"ExpertProfileTypeICC", "profileTypeICC", kGroupIcc, 0, "Art Repro / Archival", false, false},
    {"ExpertProfileOptimization", "profileOptimization", kGroupAll, 1, "\xCE\x94" "E 2000", false, false},
    {"ExpertIlluminantICC", "ICCIlluminant", kGroupAll, 2, "CIE_D50", false, false},
    {"ExpertObserver", "observer", kGroupAll, 3, "2-Degree", false, false},
    {"ExpertIlluminantCamera", "cameraIlluminant", kGroupCamera, 4, "As Shot", true, true},
    {"ExpertExposureOffset", "exposureOffset", kGroupCamera, 5, "None", false, false},
    {"ExpertWhitePoint", "whitePoint", kGroupIcc, 4, "None", true, true},
};

// Decoding tables: option text (UTF-8) to value; the last row is the
// fallback for any other text.
template <typename T> struct DecodeRow {
    const char* text;
    T value;
};

const DecodeRow<int> kProfileTypeCamera[] = {{"Art Repro / Archival", 0}, {"Repro+", 4}, {"Photography", 1}, {nullptr, 0}};
const DecodeRow<int> kProfileTypeICC[] = {
    {"Art Repro / Archival", 0}, {"Photography", 1}, {"Scanner", 3}, {"Grayscale", 10}, {nullptr, 0}};
const DecodeRow<int> kProfileOptimization_[] = {{"\xCE\x94" "E 76", 0},
                                                {"\xCE\x94" "E 94", 1},
                                                {"\xCE\x94" "E 2000", 2},
                                                {"\xCE\x94" "E 2000L", 3},
                                                {nullptr, 2}};
const DecodeRow<int> kIlluminantCamera[] = {{"As Shot", 0}, {"D65 + Std. Illuminant A", 1}, {nullptr, 0}};
// "D50" and "CIE_D50" give the same illuminant. Any other text, including the name of a custom
// illuminant and empty text, decodes to IllumCustom.
const DecodeRow<csContext::Illuminant> kIlluminantICCRows[] = {
    {"D50", csContext::IllumD50},     {"CIE_A", csContext::IllumA},     {"CIE_B", csContext::IllumB},
    {"CIE_C", csContext::IllumC},     {"CIE_D50", csContext::IllumD50}, {"CIE_D55", csContext::IllumD55},
    {"CIE_D65", csContext::IllumD65}, {"CIE_D75", csContext::IllumD75}, {"CIE_E", csContext::IllumE},
    {"CIE_F1", csContext::IllumF1},   {"CIE_F2", csContext::IllumF2},   {"CIE_F3", csContext::IllumF3},
    {"CIE_F4", csContext::IllumF4},   {"CIE_F5", csContext::IllumF5},   {"CIE_F6", csContext::IllumF6},
    {"CIE_F7", csContext::IllumF7},   {"CIE_F8", csContext::IllumF8},   {"CIE_F9", csContext::IllumF9},
    {"CIE_F10", csContext::IllumF10}, {"CIE_F11", csContext::IllumF11}, {"CIE_F12", csContext::IllumF12},
    {nullptr, csContext::IllumCustom}};
// The match is on text, not on the number: "0.50" is not listed and decodes to 0.0.
const DecodeRow<double> kExposureOffset[] = {{"None", 0.0}, {"0.5", 0.5}, {"1", 1.0}, {"1.5", 1.5}, {"2", 2.0},
                                             {nullptr, 0.0}};
const DecodeRow<bool> kConnectionSpace[] = {{"XYZ", true}, {"Lab", false}, {nullptr, true}};
const DecodeRow<int> kGrayWeight[] = {{"Auto", 0}, {"More", 1}, {"Much More", 2}, {nullptr, 0}};
const DecodeRow<int> kObserverRows[] = {{"2-Degree", 0}, {"10-Degree", 1}, {nullptr, 0}};

// Exact, case-sensitive lookup: with kProfileTypeCamera "Repro+" gives 4, while "repro+" reaches
// the last row and gives 0. Each table must therefore end with its fallback row, since that row's
// text is not compared.
template <typename T, size_t N> T decode(const QString& text, const DecodeRow<T> (&rows)[N])
{
    for (size_t i = 0; i + 1 < N; ++i)
        if (text == QString::fromUtf8(rows[i].text))
            return rows[i].value;
    return rows[N - 1].value;
}

const char kAutoExposure[] = "Auto Exposure";
const char* const kWhitePoints[] = {"None", kAutoExposure};

// Whether text is one of the table's texts (its fallback row is none).
template <typename T, size_t N> bool listed(const QString& text, const DecodeRow<T> (&rows)[N])
{
    // Stopping before the last row matters here: its null text becomes a null QString, which
    // equals an empty one, so empty text would count as listed.
    for (size_t i = 0; i + 1 < N; ++i)
        if (text == QString::fromUtf8(rows[i].text))
            return true;
    return false;
}

// Whether value is one of the choices of the option stored under xmlName.
bool isChoice(const QString& xmlName, const QString& value, const QStringList& customIlluminants)
{
    if (xmlName == QLatin1String("ExpertProfileTypeCamera"))
        return listed(value, kProfileTypeCamera);
    if (xmlName == QLatin1String("ExpertProfileTypeICC"))
        return listed(value, kProfileTypeICC);
    if (xmlName == QLatin1String(kProfileOptimization))
        return listed(value, kProfileOptimization_);
    // Custom illuminants have no table row, so their names are accepted from the caller's list.
    if (xmlName == QLatin1String(kIlluminantICC))
        return listed(value, kIlluminantICCRows) || customIlluminants.contains(value);
    if (xmlName == QLatin1String(kObserver))
        return listed(value, kObserverRows);
    if (xmlName == QLatin1String("ExpertIlluminantCamera"))
        return listed(value, kIlluminantCamera);
    if (xmlName == QLatin1String("ExpertExposureOffset"))
        return listed(value, kExposureOffset);
    if (xmlName == QLatin1String("ExpertWhitePoint")) {
        for (const char* choice : kWhitePoints)
            if (value == QLatin1String(choice))
                return true;
        return false;
    }
    // An option without a list of choices accepts any value.
    return true;
}
// The profile type of Capture One profiles; 6, 8 and 9 would be film standard.
const int kProfileTypeC1 = 7;

} // namespace

ox_jobExpertSettings::ox_jobExpertSettings() { resetDefaults(); }

ox_jobExpertSettings::ox_jobExpertSettings(const ox_jobExpertSettings& other) : ox_jobExpertSettingsIF()
{
    // The items are cloned rather than shared, because each object deletes its own in the
    // destructor.
    customInfo = other.customInfo;
    copyItemsFrom(other);
}

ox_jobExpertSettings& ox_jobExpertSettings::operator=(const ox_jobExpertSettings& other)
{
    // Without this test, self-assignment would delete the items before they are copied.
    if (this != &other) {
        customInfo = other.customInfo;
        freeItems();
        copyItemsFrom(other);
    }
    return *this;
}

ox_jobExpertSettings::~ox_jobExpertSettings() { freeItems(); }

void ox_jobExpertSettings::freeItems()
{
    qDeleteAll(items);
    // qDeleteAll() deletes the objects but leaves the pointers in the container, so they must be
    // dropped here before anything reads or refills it.
    items.clear();
}

// Expects items to be empty: inserting under an existing key would replace the pointer without
// deleting the old item.
void ox_jobExpertSettings::copyItemsFrom(const ox_jobExpertSettings& other)
{
    for (auto it = other.items.cbegin(); it != other.items.cend(); ++it)
        items.insert(it.key(), new ox_settingItem(*it.value()));
}

// Also discards temporaries and lock changes, and makes earlier pointers to items invalid.
// customInfo is left as it is.
void ox_jobExpertSettings::resetDefaults()
{
    freeItems();
    for (const DefaultItem& d : kDefaultItems) {
        const QString xmlName = QLatin1String(d.xmlName);
        items.insert(xmlName, new ox_settingItem(QString::fromUtf8(d.value), d.locked, d.lockFixed, xmlName,
                                                 QLatin1String(d.uiName), QLatin1String(d.group), d.rank));
    }
}

QString ox_jobExpertSettings::getItemValue(const QString& xmlName) const
{
    // An unknown name gives empty text instead of an error, which the decoders then turn into
    // their fallback value.
    const ox_settingItem* item = items.value(xmlName, nullptr);
    return item ? item->effectiveValue() : QString();
}

QString ox_jobExpertSettings::profileTypeCamera() const { return getItemValue(QStringLiteral("ExpertProfileTypeCamera")); }
QString ox_jobExpertSettings::profileTypeC1() const { return getItemValue(QStringLiteral("ExpertProfileTypeC1")); }
QString ox_jobExpertSettings::profileTypeICC() const { return getItemValue(QStringLiteral("ExpertProfileTypeICC")); }
QString ox_jobExpertSettings::profileOptimization() const { return getItemValue(QLatin1String(kProfileOptimization)); }
QString ox_jobExpertSettings::qualityControl() const { return getItemValue(QStringLiteral("ExpertQualityControl")); }
QString ox_jobExpertSettings::shading() const { return getItemValue(QStringLiteral("ExpertShading")); }
QString ox_jobExpertSettings::batchMode() const { return getItemValue(QStringLiteral("ExpertBatchMode")); }
QString ox_jobExpertSettings::illuminantCamera() const { return getItemValue(QStringLiteral("ExpertIlluminantCamera")); }
QString ox_jobExpertSettings::illuminantICC() const { return getItemValue(QLatin1String(kIlluminantICC)); }
QString ox_jobExpertSettings::exposureOffset() const { return getItemValue(QStringLiteral("ExpertExposureOffset")); }
QString ox_jobExpertSettings::whitePoint() const { return getItemValue(QStringLiteral("ExpertWhitePoint")); }
// The default table has no row for this option, so with the default items the text is empty and
// connectionSpaceXYZ() returns true. In the same way grayWeight() is empty and grayWeightVal()
// gives 0.
QString ox_jobExpertSettings::connectionSpace() const { return getItemValue(QStringLiteral("ExpertConnectionSpace")); }
QString ox_jobExpertSettings::grayWeight() const { return getItemValue(QStringLiteral("ExpertGrayWeight")); }
QString ox_jobExpertSettings::observer() const { return getItemValue(QLatin1String(kObserver)); }
bool ox_jobExpertSettings::useCustomInfo() const { return customInfo; }

int ox_jobExpertSettings::profileTypeCameraVal() const { return decode(profileTypeCamera(), kProfileTypeCamera); }
// Does not look at the text of profileTypeC1(). With the constant 7, profileTypeC1IsPhoto() is
// true and profileTypeC1IsFilmStd() is false.
int ox_jobExpertSettings::profileTypeC1Val() const { return kProfileTypeC1; }

bool ox_jobExpertSettings::profileTypeC1IsPhoto() const
{
    const int v = profileTypeC1Val();
    return v == 7 || v == 8;
}

bool ox_jobExpertSettings::profileTypeC1IsFilmStd() const
{
    const int v = profileTypeC1Val();
    return v == 6 || v == 8 || v == 9;
}

int ox_jobExpertSettings::profileTypeICCVal() const { return decode(profileTypeICC(), kProfileTypeICC); }
int ox_jobExpertSettings::profileOptimizationVal() const { return decode(profileOptimization(), kProfileOptimization_); }
int ox_jobExpertSettings::illuminantCameraVal() const { return decode(illuminantCamera(), kIlluminantCamera); }
csContext::Illuminant ox_jobExpertSettings::illuminantICCVal() const
{
    return decode(illuminantICC(), kIlluminantICCRows);
}
double ox_jobExpertSettings::exposureOffsetVal() const { return decode(exposureOffset(), kExposureOffset); }
bool ox_jobExpertSettings::connectionSpaceXYZ() const { return decode(connectionSpace(), kConnectionSpace); }
int ox_jobExpertSettings::grayWeightVal() const { return decode(grayWeight(), kGrayWeight); }
int ox_jobExpertSettings::observerVal() const { return decode(observer(), kObserverRows); }
bool ox_jobExpertSettings::autoExposureIsOn() const { return whitePoint() == QLatin1String(kAutoExposure); }

// Locks are not checked here, and the value is not compared with the choices. A temporary value
// goes into its own field, so the stored value survives until clearTemporaries(). An unknown name
// changes nothing.
void ox_jobExpertSettings::valueChanged(const QString& name, const QString& value, bool temporary)
{
    for (ox_settingItem* item : qAsConst(items)) {
        if (item->uiName == name) {
            (temporary ? item->temporary : item->value) = value;
            return;
        }
    }
}

void ox_jobExpertSettings::lockChanged(const QString& name, bool locked)
{
    for (ox_settingItem* item : qAsConst(items)) {
        if (item->uiName == name) {
            // For example, "whitePoint" starts locked with a fixed lock, so a request to unlock it
            // has no effect.
            if (!item->lockFixed)
                item->locked = locked;
            return;
        }
    }
}

void ox_jobExpertSettings::clearTemporaries()
{
    for (ox_settingItem* item : qAsConst(items))
        item->temporary.clear();
}

// A group without items counts as locked. The default table has none in itemC1 or itemC1Icc, so
// with it c1AllLocked() depends on itemAll alone.
bool ox_jobExpertSettings::groupAllLocked(const QString& group) const
{
    for (const ox_settingItem* item : items)
        if (item->group == group && !item->locked)
            return false;
    return true;
}

bool ox_jobExpertSettings::allAllLocked() const { return groupAllLocked(QLatin1String(kGroupAll)); }
bool ox_jobExpertSettings::cameraAllLocked() const { return groupAllLocked(QLatin1String(kGroupCamera)) && allAllLocked(); }
bool ox_jobExpertSettings::c1iccAllLocked() const { return groupAllLocked(QLatin1String(kGroupC1Icc)) && allAllLocked(); }
// Each profile kind is locked only together with the groups it shares: for ICC these are itemIcc,
// itemC1Icc and itemAll.
bool ox_jobExpertSettings::iccAllLocked() const { return groupAllLocked(QLatin1String(kGroupIcc)) && c1iccAllLocked(); }
bool ox_jobExpertSettings::c1AllLocked() const { return groupAllLocked(QLatin1String(kGroupC1)) && c1iccAllLocked(); }

// Starts from every item and excludes those that do not matter to the caller; one remaining
// unlocked item makes the result false. With only camera counted and spectral false, the default
// items give false, because the optimization and the exposure offset are unlocked. Once both are
// locked, the result is true.
bool ox_jobExpertSettings::isAllLocked(bool ignoreCamera, bool ignoreC1, bool ignoreIcc, bool spectral) const
{
    for (const ox_settingItem* item : items) {
        const QString& g = item->group;
        bool counts = true;
        // A shared group drops out only when every kind that uses it is ignored; itemAll still
        // counts if just one of the three is wanted.
        if (g == QLatin1String(kGroupAll))
            counts = !(ignoreCamera && ignoreC1 && ignoreIcc);
        else if (g == QLatin1String(kGroupC1Icc))
            counts = !(ignoreC1 && ignoreIcc);
        else if (g == QLatin1String(kGroupCamera))
            counts = !ignoreCamera;
        else if (g == QLatin1String(kGroupC1))
            counts = !ignoreC1;
        else if (g == QLatin1String(kGroupIcc))
            counts = !ignoreIcc;
        // Comes after the group test because it overrides it: without spectral data the ICC
        // illuminant and the observer do not count, whatever their group.
        if (!spectral && (item->xmlName == QLatin1String(kIlluminantICC) || item->xmlName == QLatin1String(kObserver)))
            counts = false;
        if (counts && !item->locked)
            return false;
    }
    return true;
}

QString ox_jobExpertSettings::makeUIXMLString(bool hideLocked, bool spectral, QString profileKind) const
{
    // An empty kind shows all three kinds. A text other than "DCP", "C1" or "ICC" shows none of
    // them.
    const bool any = profileKind.isEmpty();
    const bool showCamera = any || profileKind == QLatin1String("DCP");
    const bool showC1 = any || profileKind == QLatin1String("C1");
    const bool showIcc = any || profileKind == QLatin1String("ICC");

    QVector<const ox_settingItem*> sorted;
    sorted.reserve(items.size());
    for (const ox_settingItem* item : items)
        sorted.append(item);
    // Sorts a list of pointers, leaving the container alone. The sort is stable, so items that
    // compareRanks treats as equal keep the container's order.
    std::stable_sort(sorted.begin(), sorted.end(), compareRanks);

    QString xml = QStringLiteral("<expertSettings>\n");
    for (const ox_settingItem* item : qAsConst(sorted)) {
        if (!spectral && (item->xmlName == QLatin1String(kIlluminantICC) || item->xmlName == QLatin1String(kObserver)))
            continue;
        // The flags are passed inverted, as kinds to hide: for "ICC" they are true, true, false.
        xml += item->makeUIPart(hideLocked, !showCamera, !showC1, !showIcc);
    }
    xml += QLatin1String("</expertSettings>\n");
    return xml;
}

QString ox_jobExpertSettings::makeExportXMLString() const
{
    QString xml = QStringLiteral("\t<ExpertSettings>\n");
    // Unlike the UI text, the export asks every item for its part, in container order and without
    // filtering by kind, lock or spectral data.
    for (const ox_settingItem* item : items)
        xml += item->makeExportPart();
    xml += QLatin1String("\t</ExpertSettings>\n");
    return xml;
}

// Overlays the file on the current items and does not reset first, so options the file lacks keep
// their present value and lock. Values are stored even when they are not among the choices;
// unlistedItem() finds those afterwards.
void ox_jobExpertSettings::readFromXML(QDomElement element)
{
    for (ox_settingItem* item : qAsConst(items)) {
        // Set anew in each round, since the call below replaces the attribute's name with its
        // value.
        QString attribute = QLatin1String(kLockedAttribute);
        const QString text = checkAndReadTagToText(element, item->xmlName, &attribute);
        if (text.isEmpty())
            continue;
        item->value = text;
        // Only the exact text "true" locks. A tag that has text but no such attribute unlocks the
        // item, unless its lock is fixed.
        if (!item->lockFixed)
            item->locked = attribute == QLatin1String("true");
    }
    // A file whose "Δ" was turned into "?" reads as written.
    ox_settingItem* optimization = items.value(QLatin1String(kProfileOptimization), nullptr);
    if (optimization) {
        // "?E 76" becomes "ΔE 76" and decodes to 0; left as it was, it would match no row and
        // decode to the fallback 2.
        const QString effective = optimization->effectiveValue();
        if (effective.startsWith(QLatin1Char('?')))
            optimization->value = QChar(0x0394) + effective.mid(1);
    }
}

// Tests the stored value, not a temporary one, and returns the first mismatch in container order,
// or null when there is none. The item still belongs to this object, so the pointer must not be
// used after a reset, an assignment or the object's end.
const ox_settingItem* ox_jobExpertSettings::unlistedItem(const QStringList& customIlluminants) const
{
    for (const ox_settingItem* item : items)
        if (!isChoice(item->xmlName, item->value, customIlluminants))
            return item;
    return nullptr;
}
