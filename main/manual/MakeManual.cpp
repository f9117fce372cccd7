// Build tool: lays out a user manual from its HTML page and prints it to a PDF.
// Usage: ostrel_make_manual <page.html> <output.pdf> <pages file> <pdftotext> <heading id>...
// Pictures and the style sheet are read from the page's own folder; nothing
// else is loaded. The pages file gets one line "<heading id> <page>" for each
// named heading, the page it was printed on, as poppler reads the printed PDF.
// A page that does not load, prints nothing or loses a named heading fails the
// build, and leaves neither the PDF nor the pages file behind.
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
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

const int kLoadTimeoutMs = 60000;
const int kTextTimeoutMs = 60000;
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

// The printed text of each page, as pdftotext reads it (pages end with a form feed).
bool printedPages(const QString& pdftotext, const QString& pdfPath, QStringList* pages)
{
    QProcess reader;
    reader.start(pdftotext, { QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, QStringLiteral("-") });
    if (!reader.waitForFinished(kTextTimeoutMs) || reader.exitStatus() != QProcess::NormalExit
        || reader.exitCode() != 0) {
        std::fprintf(stderr, "%s could not read %s\n", qPrintable(pdftotext), qPrintable(pdfPath));
        return false;
    }
    *pages = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'));
    return true;
}

// The page (from 1) that holds the heading as a line of its own, 0 when none.
// The contents list repeats the headings on an earlier page: the last page wins.
int pageOfHeading(const QStringList& pages, const QString& heading)
{
    for (int i = pages.size() - 1; i >= 0; --i) {
        const QStringList lines = pages.at(i).split(QLatin1Char('\n'));
        for (const QString& line : lines)
            if (line.simplified() == heading)
                return i + 1;
    }
    return 0;
}

// Finds the named headings in the printed PDF and writes their pages.
bool writeHeadingPages(const QWebFrame* frame, const QString& pdftotext, const QString& pdfPath,
                       const QString& pagesPath, const QStringList& ids)
{
    QStringList pages;
    if (!printedPages(pdftotext, pdfPath, &pages))
        return false;
    QByteArray record;
    for (const QString& id : ids) {
        const QWebElement heading = frame->findFirstElement(QLatin1Char('#') + id);
        const QString text = heading.toPlainText().simplified();
        if (heading.isNull() || text.isEmpty()) {
            std::fprintf(stderr, "the page has no heading with the id %s\n", qPrintable(id));
            return false;
        }
        const int page = pageOfHeading(pages, text);
        if (page == 0) {
            std::fprintf(stderr, "\"%s\" is not a line of its own in %s\n", qPrintable(text), qPrintable(pdfPath));
            return false;
        }
        record += id.toUtf8() + ' ' + QByteArray::number(page) + '\n';
    }
    QSaveFile file(pagesPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit()) {
        std::fprintf(stderr, "%s could not be written\n", qPrintable(pagesPath));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s <page.html> <output.pdf> <pages file> <pdftotext> <heading id>...\n", argv[0]);
        return 2;
    }
    const QFileInfo html(QString::fromLocal8Bit(argv[1]));
    const QString pdfPath = QString::fromLocal8Bit(argv[2]);
    const QString pagesPath = QString::fromLocal8Bit(argv[3]);
    const QString pdftotext = QString::fromLocal8Bit(argv[4]);
    QStringList ids;
    for (int i = 5; i < argc; ++i)
        ids << QString::fromLocal8Bit(argv[i]);
    // Nothing of an earlier run stays when this one fails.
    QFile::remove(pdfPath);
    QFile::remove(pagesPath);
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
        QFile::remove(pdfPath);
        return 1;
    }
    printed.close();
    if (!writeHeadingPages(page.mainFrame(), pdftotext, pdfPath, pagesPath, ids)) {
        QFile::remove(pdfPath);
        return 1;
    }
    return 0;
}
