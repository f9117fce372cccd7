/*
 * Registers the "xml" QSettings format during static initialisation, its callbacks forwarding to
 * kvlr_XmlFile; code in other files' static initialisers cannot rely on gXmlFormat being set.
 */
#include "ox_XmlFormat.h"

#include "kvlr_XmlFile.h"

bool readXmlFile(QIODevice& device, QSettings::SettingsMap& map)
{
    return kvlr_XmlFile::readXmlFile(device, map);
}

bool writeXmlFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    return kvlr_XmlFile::writeXmlFile(device, map);
}

const QSettings::Format gXmlFormat =
    QSettings::registerFormat(QStringLiteral("xml"), readXmlFile, writeXmlFile, Qt::CaseSensitive);

const QSettings::Format* getXMLFormatPtr()
{
    return &gXmlFormat;
}
