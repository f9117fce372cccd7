#ifndef QMLPAGESTESTCONTROLLER_H
#define QMLPAGESTESTCONTROLLER_H

#include <QObject>
#include <QString>
#include <QStringList>

// Stands in for the controller of the QML pages: records each call as
// "name:arguments" and answers from its fields.
class QmlPagesTestController : public QObject
{
    Q_OBJECT

public:
    bool profileExists = false;
    // Names of the custom illuminants joined by "|".
    QString customIlluminants;

    // The calls since the last take.
    QStringList takeCalls()
    {
        QStringList taken = m_calls;
        m_calls.clear();
        return taken;
    }

    Q_INVOKABLE void selectTarget4Profiling(int index) { record(QStringLiteral("selectTarget4Profiling:%1").arg(index)); }
    Q_INVOKABLE void loadShot4Profiling(int index) { record(QStringLiteral("loadShot4Profiling:%1").arg(index)); }
    Q_INVOKABLE void setProfileName(const QString& name, int prefixLength)
    {
        record(QStringLiteral("setProfileName:%1,%2").arg(name).arg(prefixLength));
    }
    Q_INVOKABLE bool doesProfileExist(const QString& name)
    {
        record(QStringLiteral("doesProfileExist:") + name);
        return profileExists;
    }
    Q_INVOKABLE void dropC1Tif(const QString& url) { record(QStringLiteral("dropC1Tif:") + url); }
    Q_INVOKABLE bool isExpertModeLocked() { return false; }
    Q_INVOKABLE bool isVersionOstrelRaw() { return true; }
    Q_INVOKABLE QString getCustomIlluminants() { return customIlluminants; }
    Q_INVOKABLE void selectedProfileCompareChanged(const QString& name)
    {
        record(QStringLiteral("selectedProfileCompareChanged:") + name);
    }

private:
    void record(const QString& call) { m_calls.append(call); }

    QStringList m_calls;
};

#endif // QMLPAGESTESTCONTROLLER_H
