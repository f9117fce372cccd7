#ifndef OX_APPLICATION_H
#define OX_APPLICATION_H

#include <QApplication>
#include <QString>

// The application object. Its static operations give every folder of the
// program and the command-line options; they compute paths and values only,
// create nothing and read the platform and the argument list on every call.
// The operations on the application folder and the arguments need a
// QCoreApplication (any) to exist.
class ox_Application : public QApplication
{
public:
    ox_Application(int& argc, char** argv);
    // Destroys the settings singleton.
    ~ox_Application() override;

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
};

// "file:///" + the templates folder + "/": the base of the target icons'
// addresses in the user interface.
QString applicationDirPath4QML();

#endif // OX_APPLICATION_H
