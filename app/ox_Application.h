#ifndef OX_APPLICATION_H
#define OX_APPLICATION_H

#include <QApplication>
#include <QString>

class QMenuBar;

// The application object: the process's identity (organisation, application
// name, version), its translations and the application-wide menu bar. Its
// static operations give the product's fixed texts, every folder of the
// program and the command-line options; the folder and argument operations
// compute paths and values only, create nothing and read the platform and the
// argument list on every call. The operations on the application folder and
// the arguments need a QCoreApplication (any) to exist.
class ox_Application : public QApplication
{
    Q_OBJECT

public:
    // Sets the identity, LC_NUMERIC "C", the translators and the menu bar.
    ox_Application(int& argc, char** argv);
    // Destroys the settings singleton.
    ~ox_Application() override;

    static QString companyName();
    static QString productName();
    static QString productClassName();
    // The first n dot-separated parts of the version ("5.2.2", 2: "5.2").
    static QString versionStr(int n);
    // Company, product and version, the build when known, then the notice.
    static QString copyRightStr();
    // The build's description (for example git describe); empty when unknown.
    static QString buildStr();

    // Standard locations of the platform; empty when there is none.
    static QString homeDirPath();
    static QString desktopDirPath();
    static QString tempDirPath();

    // The shared data root ($XDG_DATA_HOME, default ~/.local/share) and the
    // company's and product's job folders below it.
    static QString sharedDirPath();
    static QString companySharedDirPath();
    static QString productSharedDirPath();
    static QString jobsDirPath();
    static QString templatesDirPath();
    static QString filmCurvesDirPath();
    static QString illuminantsDirPath();
    static QString setsDirPath();

    // The resources folder (beside the executable in the build tree, else the
    // install prefix's share/ostrelraw) and the manuals in it.
    static QString translationsDirPath();
    static QString pdfManualsDirPath();

    // Command-line options: the argument after "-chartImage" / "-jobName",
    // empty when the option is absent or last; "-useLastJob" present.
    static QString argumentChartImage();
    static QString argumentJobName();
    static bool argumentUseLastJob();
    // Index of the first argument equal to option (the program is 0), or -1.
    static int findArgumentIndex(const QString& option);

    // Chooses the language (stored, else the system's, else "en") and
    // installs the Qt and application translators of the resources folder.
    void setupTranslators();
    // The parentless application-wide menu bar; it lives until the process ends.
    QMenuBar* createMenuBar();

signals:
    void setShowIntroMessage(bool show);

public slots:
    void catchActionAbout();
    void catchActionHelp();
    void catchActionPreferences();
    void catchActionQuit();
    void catchActionSupport();
    void catchActionUpdate();
    // Only for a QAction sender: stores its checked state as showIntro, then
    // emits setShowIntroMessage with it.
    void catchActionSwitchIntro();
};

// "file:///" + the templates folder + "/": the base of the target icons'
// addresses in the user interface.
QString applicationDirPath4QML();

#endif // OX_APPLICATION_H
