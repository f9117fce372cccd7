#ifndef OX_JOBINFO_H
#define OX_JOBINFO_H

#include <QString>

class QDomElement;

// The nine information texts of a job: who makes its profiles.
class ox_jobInfo
{
public:
    // "<info>\n", one item per text (index 8 CREATOR down to 0 COPYRIGHT),
    // "</info>\n"; texts escaped.
    QString makeUIXMLString() const;
    // The JobInfo element of job and set files with the nine texts escaped.
    QString makeExportXMLString() const;
    // Stores value in the text whose user-interface name is name (exact);
    // any other name changes nothing.
    void valueChanged(const QString& name, const QString& value);
    // Reads the texts from a JobInfo element; an absent, repeated or empty
    // element keeps its text.
    void readFromXML(QDomElement element);

    QString creator;
    QString jobTitle;
    QString company;
    QString address;
    QString postalCode;
    QString city;
    QString mailAddress;
    QString website;
    QString copyright;
};

#endif // OX_JOBINFO_H
