/*
 * Builds the box from its form with the pictures and window flags, while setParameters fills in
 * the texts and so has to be called before the box is shown.
 */
#include "AboutDialog.h"

#include <QIcon>
#include <QPixmap>

#include "kvlrFolders.h"
#include "kvlrLook.h"

AboutDialog::AboutDialog(QWidget* parent, const QString& iconPath)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Creates the labels used below, so it has to come first.
    setupUi(this);
    kvlrLook::useDesignSizes(this);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow, true);
    back->setPixmap(QPixmap(kvlrFolders::frameworkImagePath(QStringLiteral("background.png"))));
    label->setPixmap(QPixmap(iconPath));
    setWindowIcon(QIcon(iconPath));
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::setParameters(const QString& vendor, const QString& product, const QString& version,
                                const QString& build, const QString& profilerVersion, const QString& copyright)
{
    // Names and versions are shown as they are; the copyright may carry markup.
    label_2->setTextFormat(Qt::PlainText);
    label_2->setText(vendor + QLatin1Char(' ') + product);
    QString text = tr("Version") + QLatin1String(": ") + version + tr(", build ") + build + QLatin1Char('\n');
    // An empty profiler version leaves the label's second line blank.
    if (!profilerVersion.isEmpty())
        text += tr("Profiler version: ") + profilerVersion;
    label_3->setTextFormat(Qt::PlainText);
    label_3->setText(text);
    label_4->setTextFormat(Qt::RichText);
    label_4->setText(copyright);
}
