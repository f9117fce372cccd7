#ifndef OX_XMLFORMAT_H
#define OX_XMLFORMAT_H

#include <QSettings>

class QIODevice;

// The "xml" settings file format of the jobs, with the colour library's
// reader and writer; registered at program start.
bool readXmlFile(QIODevice& device, QSettings::SettingsMap& map);
bool writeXmlFile(QIODevice& device, const QSettings::SettingsMap& map);

extern const QSettings::Format gXmlFormat;
const QSettings::Format* getXMLFormatPtr();

#endif // OX_XMLFORMAT_H
