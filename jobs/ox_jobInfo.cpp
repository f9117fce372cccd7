/*
 * Turns a job's information texts into XML for the page and for job files, and takes edits and
 * file contents back. One table of member pointers drives all four methods, so a row added there
 * is shown, exported, edited and read without further code. Page edits find their text by
 * user-interface name, file reading by element name.
 */
#include "ox_jobInfo.h"

#include <QDomElement>

#include "ox_XmlText.h"

namespace {

// The texts in page order: member, file element, user-interface name; the
// page index counts down from 8.
struct InfoField {
    QString ox_jobInfo::*member;
    // Used for writing and for reading alike; a changed name no longer finds the text in files
    // already saved.
    const char* fileName;
    const char* uiName;
};

const InfoField kFields[] = {
    {&ox_jobInfo::creator, "InfoCreator", "CREATOR"},
    {&ox_jobInfo::jobTitle, "InfoJobTitle", "CREATOR'S JOB TITLE"},
    {&ox_jobInfo::company, "InfoCompany", "COMPANY"},
    {&ox_jobInfo::address, "InfoAddress", "ADDRESS"},
    {&ox_jobInfo::postalCode, "InfoPostalCode", "POSTAL CODE"},
    {&ox_jobInfo::city, "InfoCity", "CITY"},
    {&ox_jobInfo::mailAddress, "InfoEmail", "MAIL ADDRESS"},
    {&ox_jobInfo::website, "InfoWebsite", "WEBSITE"},
    {&ox_jobInfo::copyright, "InfoCopyright", "COPYRIGHT"},
};
const int kFieldCount = int(sizeof kFields / sizeof kFields[0]);

} // namespace

QString ox_jobInfo::makeUIXMLString() const
{
    QString xml = QStringLiteral("<info>\n");
    for (int i = 0; i < kFieldCount; ++i) {
        const InfoField& f = kFields[i];
        // With nine rows, i = 0 gives index 8 and i = 8 gives 0. The uiName goes in unescaped, so
        // it must hold no markup characters.
        xml += QLatin1String("<item><index>") + QString::number(kFieldCount - 1 - i) + QLatin1String("</index><name>") +
               QLatin1String(f.uiName) + QLatin1String("</name><value>") + ox_escapeXml(this->*f.member) +
               QLatin1String("</value></item>\n");
    }
    xml += QLatin1String("</info>\n");
    return xml;
}

QString ox_jobInfo::makeExportXMLString() const
{
    QString xml = QStringLiteral("\t<JobInfo>\n");
    for (const InfoField& f : kFields) {
        const QString tag = QLatin1String(f.fileName);
        xml += QLatin1String("\t\t<") + tag + QLatin1Char('>') + ox_escapeXml(this->*f.member) + QLatin1String("</") +
               tag + QLatin1String(">\n");
    }
    xml += QLatin1String("\t</JobInfo>\n");
    return xml;
}

void ox_jobInfo::valueChanged(const QString& name, const QString& value)
{
    for (const InfoField& f : kFields) {
        if (name == QLatin1String(f.uiName)) {
            this->*f.member = value;
            return;
        }
    }
}

void ox_jobInfo::readFromXML(QDomElement element)
{
    for (const InfoField& f : kFields) {
        const QString text = checkAndReadTagToText(element, QLatin1String(f.fileName));
        // An empty text never overwrites, so reading into a filled object cannot clear a member.
        if (!text.isEmpty())
            this->*f.member = text;
    }
}
