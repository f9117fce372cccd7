#ifndef CONFIGIF_H
#define CONFIGIF_H

#include <QString>

// The process-wide work-folder configuration: the copyright text of written
// profiles, the references and illuminants folders and the private work
// folder. Set once at start-up on the GUI thread, read afterwards.
class ConfigIF
{
public:
    virtual ~ConfigIF() = default;
    virtual void setPaths(const QString& tempPath, const QString& templatesPath, const QString& copyright) = 0;
    virtual const QString& copyRightStr() const = 0;
    virtual const QString& referencePath() const = 0;
    virtual const QString& illuminantsPath() const = 0;
    virtual const QString& vessikPath() const = 0;

    // Config::instance() as the interface.
    static ConfigIF* instance();
};

#endif // CONFIGIF_H
