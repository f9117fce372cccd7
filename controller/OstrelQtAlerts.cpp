// Alerts for the QML, the intro switch, the menu actions of the QML menu,
// the manual and the film-curve help page, and this edition's constants.
#include "OstrelQt.h"
#include "OstrelQtSaveFailure.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QUrl>

#include "ox_Application.h"
#include "PlatformReadFile.h"
#include "ox_Settings.h"
#include "TraceLog.h"

#ifndef OSTREL_HELP_SITE
#define OSTREL_HELP_SITE ""
#endif

namespace {

const char kManualPattern[] = "%1 - Korvelmark OstrelRAW.pdf";
// Beside each manual, the build writes lines "<heading id> <page>".
const char kManualPagesSuffix[] = ".pages";
const qint64 kMaxManualPagesSize = 64 * 1024;
const char kFilmCurveHeading[] = "film-curves";
const char kFilmCurveHelpPath[] = "/ostrel5-film-curve-help";

ox_Application* application() { return qobject_cast<ox_Application*>(QCoreApplication::instance()); }

} // namespace

void OstrelQt::alert(const char* word, const QString& titleKey, const QString& messageKey, const QString& title,
                     const QString& message)
{
    qCDebug(lcTrace) << word << title << ":" << message;
    currentJob.insert(titleKey, title);
    currentJob.insert(messageKey, message);
}

void OstrelQt::alertCritical(const QString& title, const QString& message)
{
    alert("CRITICAL:", QStringLiteral("alertCriticalTitle"), QStringLiteral("alertCriticalMessage"), title, message);
}

void OstrelQt::alertWarning(const QString& title, const QString& message)
{
    alert("WARNING:", QStringLiteral("alertWarningTitle"), QStringLiteral("alertWarningMessage"), title, message);
}

void OstrelQt::alertInformation(const QString& title, const QString& message)
{
    alert("INFORMATION:", QStringLiteral("alertInformationTitle"), QStringLiteral("alertInformationMessage"), title,
          message);
}

void OstrelQt::refuseShot(const QString& title, const QString& message)
{
    qWarning().noquote() << "SHOT REFUSED:" << title << ":" << message;
    emit shotRefused(title, message);
}

bool OstrelQt::openOrShowPath(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    pathNotOpened(url.isLocalFile() ? url.toLocalFile() : url.toString());
    return false;
}

void OstrelQt::pathNotOpened(const QString& path)
{
    qWarning().noquote() << "NOT OPENED:" << path;
    emit fileNotOpened(path);
}

bool OstrelQt::isIntroEnabled() { return ox_Settings::instance()->showIntro(); }

void OstrelQt::setEnabledIntro(bool show)
{
    ox_Settings::instance()->setShowIntro(show);
    reportSettingsProblem();
}

void OstrelQt::reportSettingsProblem()
{
    ox_Settings* settings = ox_Settings::instance();
    const QString file = settings->fileName();
    QString message;
    switch (settings->takeWriteProblem()) {
    case ox_Settings::WriteProblem::Link:
        message = tr("The settings file \"%1\" is a link to another place, and nothing is written through a "
                     "link. Changes to the settings last until the program ends.")
                      .arg(file);
        break;
    case ox_Settings::WriteProblem::NoPermission:
    case ox_Settings::WriteProblem::NotSaved:
        // Said by its cause where one was found.
        if (settings->writeError() != 0)
            message = tr("The settings could not be written. %1 The change lasts until the program ends.")
                          .arg(writeFailureText(file, settings->writeError()));
        else
            message = tr("The settings could not be written to \"%1\"; the disk may be full. The change lasts "
                         "until the program ends.")
                          .arg(file);
        break;
    case ox_Settings::WriteProblem::None:
        return;
    }
    alertWarning(tr("Settings Not Saved"), message);
}

void OstrelQt::showIntroMenuActivated(bool show) { emit setShowIntroMessage(show); }

// The QML handler stores the new value; nothing is stored here.
void OstrelQt::menuAction_switchIntro() { emit setShowIntroMessage(!ox_Settings::instance()->showIntro()); }

void OstrelQt::menuAction_Preferences()
{
    if (ox_Application* app = application())
        app->catchActionPreferences();
}

void OstrelQt::menuAction_CheckForUpdates()
{
    if (ox_Application* app = application())
        app->catchActionUpdate();
}

void OstrelQt::menuAction_Support()
{
    if (ox_Application* app = application())
        app->catchActionSupport();
}

void OstrelQt::menuAction_About()
{
    if (ox_Application* app = application())
        app->catchActionAbout();
}

namespace {

// The manual in the interface's language, else the English one; empty when neither is there.
QString manualPath()
{
    const QDir folder(ox_Application::pdfManualsDirPath());
    if (!folder.exists())
        return QString();
    QString path = folder.filePath(QString::fromLatin1(kManualPattern).arg(ox_Settings::instance()->language().toUpper()));
    if (!QFileInfo::exists(path))
        path = folder.filePath(QString::fromLatin1(kManualPattern).arg(QStringLiteral("EN")));
    return QFileInfo::exists(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

// The page on which the manual's heading was printed, 0 when its record does not say.
int manualPage(const QString& manual, const char* heading)
{
    QByteArray record;
    if (platform::readRegularFile(QFileInfo(manual).path() + QLatin1Char('/') + QFileInfo(manual).completeBaseName()
                                      + QLatin1String(kManualPagesSuffix),
                                  kMaxManualPagesSize, &record)
        != platform::ReadFileOk)
        return 0;
    for (const QByteArray& line : record.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && fields.at(0) == heading) {
            bool ok = false;
            const int page = fields.at(1).toInt(&ok);
            return ok && page > 0 ? page : 0;
        }
    }
    return 0;
}

} // namespace

void OstrelQt::openPDFManual()
{
    const QString path = manualPath();
    if (!path.isEmpty())
        openOrShowPath(QUrl::fromLocalFile(path));
}

// The manual explains film curves; the help site only where no manual is installed.
// The page goes in the URL's fragment, the PDF open parameter; a viewer that
// does not know it opens the manual at its start.
void OstrelQt::helpFilmCurveExtraction()
{
    const QString path = manualPath();
    if (!path.isEmpty()) {
        QUrl url = QUrl::fromLocalFile(path);
        const int page = manualPage(path, kFilmCurveHeading);
        if (page > 0)
            url.setFragment(QStringLiteral("page=%1").arg(page));
        // A viewer that cannot be started: the manual's path without the page.
        openOrShowPath(url);
        return;
    }
    const QString address = QLatin1String(OSTREL_HELP_SITE) + QLatin1String(kFilmCurveHelpPath);
    openOrShowPath(QUrl(tr(qPrintable(address))));
}

bool OstrelQt::isVersionOstrelRaw() { return true; }

// The menu is drawn by the QML: a parentless native menu bar is not shown on
// most Linux desktops.
bool OstrelQt::isQMLMenuEnabled() { return true; }

QString OstrelQt::versionStr(int decimals) { return ox_Application::versionStr(decimals); }

// The QML locks the window size itself.
void OstrelQt::lockApplicationSize(bool) {}
