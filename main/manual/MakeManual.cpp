// Build tool: lays out a user manual from its HTML page and prints it to a PDF.
// Usage: ostrel_make_manual <page.html> <output.pdf>
// Pictures and the style sheet are read from the page's own folder; nothing
// else is loaded. A page that does not load or prints nothing fails the build.
#include <cstdio>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

const int kLoadTimeoutMs = 60000;
// Margins of the printed page, in millimetres.
const double kMarginMm = 16.0;

// Serves files below the page's folder and refuses every other address.
class FolderOnlyAccess : public QNetworkAccessManager
{
public:
    FolderOnlyAccess(const QString& folder, QObject* parent) : QNetworkAccessManager(parent), m_folder(folder) {}
    // Addresses refused: a missing picture or one from elsewhere.
    int refusals = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        const QUrl url = request.url();
        const bool inside = url.isLocalFile()
                            && QFileInfo(url.toLocalFile()).canonicalFilePath().startsWith(m_folder + QLatin1Char('/'));
        if (op == GetOperation && inside)
            return QNetworkAccessManager::createRequest(op, request, data);
        std::fprintf(stderr, "refused %s\n", qPrintable(url.toString()));
        ++refusals;
        QNetworkRequest refused(request);
        refused.setUrl(QUrl());
        return QNetworkAccessManager::createRequest(op, refused, data);
    }

private:
    QString m_folder;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <page.html> <output.pdf>\n", argv[0]);
        return 2;
    }
    const QFileInfo html(QString::fromLocal8Bit(argv[1]));
    const QString pdfPath = QString::fromLocal8Bit(argv[2]);
    if (!html.isFile()) {
        std::fprintf(stderr, "no page at %s\n", argv[1]);
        return 1;
    }

    QWebPage page;
    QWebSettings* settings = page.settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::AutoLoadImages, true);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    auto* access = new FolderOnlyAccess(html.canonicalPath(), &page);
    page.setNetworkAccessManager(access);

    QEventLoop loop;
    bool loaded = false;
    QObject::connect(&page, &QWebPage::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);
    page.mainFrame()->load(QUrl::fromLocalFile(html.canonicalFilePath()));
    loop.exec();
    if (!loaded || access->refusals > 0) {
        std::fprintf(stderr, "%s could not be laid out\n", argv[1]);
        return 1;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setCreator(QStringLiteral("Korvelmark OstrelRAW"));
    printer.setDocName(page.mainFrame()->title());
    printer.setOutputFileName(pdfPath);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    page.mainFrame()->print(&printer);

    QFile printed(pdfPath);
    if (!printed.open(QIODevice::ReadOnly) || !printed.read(5).startsWith("%PDF-")) {
        std::fprintf(stderr, "%s was not printed\n", qPrintable(pdfPath));
        return 1;
    }
    return 0;
}
