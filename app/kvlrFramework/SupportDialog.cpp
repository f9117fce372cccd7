/*
 * Fills the support window with the product's contact details and a mail link that carries the
 * same facts in its subject and body. The constructor only prepares the form, the pictures and the
 * link signal, so setValues() has to run before the window is of use. It reads the style elements,
 * composes the message through mailLink() and sets the label's text. A click on the address then
 * comes back through linkClicked(), which passes it to the desktop.
 */
#include "SupportDialog.h"

#include <sys/utsname.h>

#include <QDesktopServices>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

#include "kvlrFolders.h"
#include "kvlrLook.h"
#include "kvlrFramework.h"

SupportDialog::SupportDialog(QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Creates the widgets used below, so it has to come first.
    setupUi(this);
    kvlrLook::useDesignSizes(this);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow, true);
    setWindowIcon(QIcon(kvlrFolders::imagePath(QStringLiteral("about.png"))));
    back->setPixmap(QPixmap(kvlrFolders::frameworkImagePath(QStringLiteral("background.png"))));
    connect(label, &QLabel::linkActivated, this, &SupportDialog::linkClicked);
}

SupportDialog::~SupportDialog() = default;

void SupportDialog::setValues(kvlrFramework* f)
{
    framework = f;
    const QString email = f->kvlrFindStyleElement(QStringLiteral("suppemail"));
    const QString phone = f->kvlrFindStyleElement(QStringLiteral("suppphone"));
    const QString vendor = f->kvlrFindStyleElement(QStringLiteral("vendor"));
    const QString product = f->kvlrFindStyleElement(QStringLiteral("product"));
    const QString version = f->kvlrFindStyleElement(QStringLiteral("version"));
    const QString build = f->kvlrFindStyleElement(QStringLiteral("build"));
    const QString arch = getAppArch();
    const QString system = getSystemVersion();

    label->setTextFormat(Qt::RichText);
    // Without LinksAccessibleByMouse a click would not reach linkClicked(); the other flag lets
    // the user select and copy the details.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    label->setFont(kvlrLook::designFont(label->font(), 12));

    const QString subject = QStringLiteral("Support-Request ") + vendor + QLatin1Char(' ') + product +
                            QLatin1Char(' ') + version;
    // This is plain text with line feeds, unlike the label's rich text, so the values go in
    // without HTML escaping.
    const QString body = QStringLiteral("\n\nProduct: ") + vendor + QLatin1Char(' ') + product +
                         QStringLiteral("\nVersion: ") + version + QStringLiteral(", build ") + build +
                         QLatin1Char(' ') + arch + QStringLiteral("\nProfiler version: ") +
                         f->profilerVersion + QStringLiteral("\nOS Version: ") + system;
    const QString link = mailLink(email, subject, body);

    // Every value is inserted as plain text into the rich-text template; the
    // phone line only when the style document gives a number.
    const QString phoneLine = phone.isEmpty() ? QString() : tr("<br>or by Phone: %1").arg(phone.toHtmlEscaped());
    // One arg() call replaces all places in a single pass, so a value that itself contains "%1" is
    // left as it is; chained calls would replace it again. The link is escaped too: the "&"
    // between subject and body becomes "&amp;" in the attribute, and the rich-text parser turns it
    // back.
    const QString text =
        tr("For Support-Requests please contact %1<br><br>by E-Mail: <a href=\"%2\">%3</a>%4"
           "<br><br>providing the following information:<br>Product: %1 %5<br>Version: %6, build %7 %8"
           "<br>Profiler version: %9<br>OS Version: %10")
            .arg(vendor.toHtmlEscaped(), link.toHtmlEscaped(), email.toHtmlEscaped(), phoneLine,
                 product.toHtmlEscaped(), version.toHtmlEscaped(), build.toHtmlEscaped(), arch.toHtmlEscaped(),
                 f->profilerVersion.toHtmlEscaped(), system.toHtmlEscaped());
    label->setText(text);
}

QString SupportDialog::mailLink(const QString& address, const QString& subject, const QString& body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    // Values go in percent-encoded, so blanks, line feeds, "&", "=" and "%"
    // reach the mail program unchanged.
    QUrlQuery query;
    // The encoded form is pure ASCII, so fromLatin1() loses nothing. "a&b" goes in as "a%26b" and
    // therefore does not start a new item, and a line feed becomes "%0A".
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString SupportDialog::getSystemVersion()
{
    struct utsname names;
    // uname() fills the structure only on success; on failure the machine stays empty and the
    // result ends with the blank.
    const QString machine = uname(&names) == 0 ? QString::fromLocal8Bit(names.machine) : QString();
    return QSysInfo::prettyProductName() + QLatin1Char(' ') + machine;
}

// Fixed at build time, so it can differ from the machine in getSystemVersion(), for example when a
// 32-bit build runs on a 64-bit system.
QString SupportDialog::getAppArch() { return QSysInfo::buildCpuArchitecture(); }

void SupportDialog::linkClicked(const QString& link)
{
    // StrictMode rejects a malformed address rather than repairing it; mailLink() delivers its
    // link fully encoded.
    const QUrl url(link, QUrl::StrictMode);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}
