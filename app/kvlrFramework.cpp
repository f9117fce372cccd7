/*
 * Shows the splash, about, support, manual and update panels, which callers open through the
 * C-linkage functions at the end. Those functions reach one shared object through instance(),
 * which creates it when needed, while kvlr_init replaces it. The object carries the language, read
 * from the settings at construction, and the last engine version; product names and folders are
 * asked of ox_Application when a panel opens. A Qt application object has to exist before a panel
 * is shown.
 */
#include "kvlrFramework.h"

#include <QBitmap>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSysInfo>
#include <QUrl>

#include "libkvlrFramework.h"
#include "ox_Application.h"
#include "ox_Settings.h"

namespace {

const char kSplashImage[] = "/splash.png";
const int kSplashWidth = 520;
const int kSplashHeight = 300;
// The language in capitals takes the place of %1, so "de" looks for a name starting with "DE - ".
const char kManualPattern[] = "%1 - Korvelmark OstrelRAW.pdf";

// The splash picture of the resources folder, else one drawn here.
QPixmap splashPixmap()
{
    // Loading a missing or unreadable picture gives a null pixmap rather than an error, and that
    // selects the drawn one.
    QPixmap pixmap(ox_Application::translationsDirPath() + QLatin1String(kSplashImage));
    if (!pixmap.isNull())
        return pixmap;

    pixmap = QPixmap(kSplashWidth, kSplashHeight);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 0, kSplashHeight);
    gradient.setColorAt(0.0, QColor(0x3a, 0x3f, 0x47));
    gradient.setColorAt(1.0, QColor(0x1d, 0x20, 0x25));
    // A new pixmap holds undefined pixels, so the fill has to cover all of it before the text goes
    // on top.
    painter.fillRect(pixmap.rect(), gradient);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0xd0, 0xd4, 0xda));
    QFont font = painter.font();
    font.setPixelSize(18);
    // The painter keeps a copy of the font, so each change of size or weight needs another
    // setFont.
    painter.setFont(font);
    painter.drawText(QRect(40, 60, kSplashWidth - 80, 30), Qt::AlignLeft, ox_Application::companyName());
    font.setPixelSize(54);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(40, 95, kSplashWidth - 80, 70), Qt::AlignLeft, ox_Application::productName());
    font.setPixelSize(16);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(0xa0, 0xa6, 0xb0));
    painter.drawText(QRect(40, kSplashHeight - 60, kSplashWidth - 80, 24), Qt::AlignLeft,
                     kvlrFramework::tr("Version %1").arg(ox_Application::versionStr(3)));
    return pixmap;
}

} // namespace

kvlrFramework* kvlrFramework::refToSelf = nullptr;

kvlrFramework::kvlrFramework()
{
    language = ox_Settings::instance()->language();
    if (language.isEmpty())
        language = QStringLiteral("en");
}

kvlrFramework* kvlrFramework::instance()
{
    if (!refToSelf)
        refToSelf = new kvlrFramework;
    return refToSelf;
}

bool kvlrFramework::hasInstance() { return refToSelf != nullptr; }

// Pointers got earlier from instance() still point to the old object, whose profilerVersion is not
// carried over to the new one.
kvlrFramework* kvlrFramework::createNew()
{
    refToSelf = new kvlrFramework;
    return refToSelf;
}

void kvlrFramework::kvlrSplashPanel()
{
    // No owner is needed: the splash deletes itself once its timer closes it.
    SplashScreen* splash = new SplashScreen(splashPixmap());
    splash->show();
    kvlrUpdatePanel(nullptr, false);
}

void kvlrFramework::kvlrAboutPanel(QWidget* parent, const QString& version)
{
    profilerVersion = version;
    // The box shows rich text, so the values are escaped first. Giving all five to one arg call
    // also keeps a sequence such as %2 inside a name from being taken as a place marker.
    const QString text =
        QStringLiteral("<h3>%1 %2</h3><p>%3</p><p>%4</p><p>%5</p>")
            .arg(ox_Application::companyName().toHtmlEscaped(), ox_Application::productName().toHtmlEscaped(),
                 tr("Version %1").arg(ox_Application::versionStr(3)).toHtmlEscaped(),
                 tr("Profile engine %1").arg(version).toHtmlEscaped(),
                 ox_Application::copyRightStr().toHtmlEscaped());
    QMessageBox::about(parent, tr("About %1").arg(ox_Application::productName()), text);
}

void kvlrFramework::kvlrHelpPanel()
{
    const QDir folder(ox_Application::pdfManualsDirPath());
    QString path = folder.filePath(QString::fromLatin1(kManualPattern).arg(language.toUpper()));
    // Without a manual in the user's language the English one is tried; when that is missing too,
    // nothing opens and no message appears.
    if (!QFileInfo(path).isFile())
        path = folder.filePath(QString::fromLatin1(kManualPattern).arg(QStringLiteral("EN")));
    if (QFileInfo(path).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void kvlrFramework::kvlrSupportPanel(QWidget* parent, const QString& version)
{
    profilerVersion = version;
    const QString text = tr("%1 %2\nProfile engine %3\nQt %4\n%5")
                             .arg(ox_Application::productName(), ox_Application::versionStr(3), version,
                                  QString::fromLatin1(qVersion()), QSysInfo::prettyProductName());
    QMessageBox box(QMessageBox::Information, tr("Support"), tr("Please include these lines in your request:"),
                    QMessageBox::Ok, parent);
    box.setInformativeText(text);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void kvlrFramework::kvlrUpdatePanel(QWidget* parent, bool manual)
{
    // No update service is configured in this build: the silent check sends
    // nothing, the manual one says so.
    if (!manual)
        return;
    QMessageBox::information(parent, tr("Search for Updates"),
                             tr("No update service is configured for this copy of %1.")
                                 .arg(ox_Application::productName()));
}

SplashScreen::SplashScreen(const QPixmap& pixmap) : QSplashScreen(pixmap, Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The mask cuts the window to the opaque part of a picture with transparency.
    if (pixmap.hasAlphaChannel())
        setMask(pixmap.mask());
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &SplashScreen::finishSplash);
    // The time-out is delivered by the event loop, so the splash stays until that runs, even past
    // the 4000 ms.
    timer.start(kShowMilliseconds);
}

void SplashScreen::finishSplash() { close(); }

extern "C" {

bool kvlr_init()
{
    kvlrFramework::createNew();
    return true;
}

void fc_splashPanel() { kvlrFramework::instance()->kvlrSplashPanel(); }

void fc_aboutPanel(const char* version)
{
    // A null version becomes an empty text, and with no parent given the box belongs to no window.
    kvlrFramework::instance()->kvlrAboutPanel(nullptr, QString::fromUtf8(version ? version : ""));
}

void fc_supportPanel(const char* version)
{
    kvlrFramework::instance()->kvlrSupportPanel(nullptr, QString::fromUtf8(version ? version : ""));
}

void fc_updatePanel() { kvlrFramework::instance()->kvlrUpdatePanel(nullptr, true); }

void fc_helpPanel() { kvlrFramework::instance()->kvlrHelpPanel(); }
}
