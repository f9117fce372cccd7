#ifndef KVLRFRAMEWORK_H
#define KVLRFRAMEWORK_H

#include <QObject>
#include <QSplashScreen>
#include <QString>
#include <QTimer>

class QWidget;

// The one framework object of the process: the user-interface language and
// the panels (splash, about, support, update, help). Created on first use by
// the entry functions (kvlr_init always makes a new one) and never destroyed.
class kvlrFramework : public QObject
{
    Q_OBJECT

public:
    kvlrFramework();

    // The singleton, created when there is none.
    static kvlrFramework* instance();
    static bool hasInstance();
    // Makes a new object the singleton; the old one is kept alive.
    static kvlrFramework* createNew();

    void kvlrSplashPanel();
    void kvlrAboutPanel(QWidget* parent, const QString& version);
    void kvlrHelpPanel();
    void kvlrSupportPanel(QWidget* parent, const QString& version);
    // Without manual, the silent check at start-up: it sends nothing while no
    // update service is configured.
    void kvlrUpdatePanel(QWidget* parent, bool manual);

    // The version text last given to the about or support panel.
    QString profilerVersion;
    // Two-letter language of the user interface.
    QString language;

private:
    static kvlrFramework* refToSelf;
};

// The start-up splash: on top of everything, closed by its own single-shot
// timer after 4000 ms and deleted when closed.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    static const int kShowMilliseconds = 4000;

    explicit SplashScreen(const QPixmap& pixmap);

public slots:
    void finishSplash();

private:
    QTimer timer;
};

#endif // KVLRFRAMEWORK_H
