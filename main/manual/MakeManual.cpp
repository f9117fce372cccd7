// Build tool: lays out a user manual from its HTML page and prints it to a PDF.
// Usage: ostrel_make_manual <page.html> <output.pdf> <pages file> <pdftotext> <heading id>...
// Pictures and the style sheet are read from the page's own folder; nothing
// else is loaded. Every page after the first carries its number at its foot,
// and each entry of the contents list ("ol.toc") gets the page of its chapter
// (the h2 headings, in order), as poppler reads the printed PDF. The pages file
// gets one line "<heading id> <page>" for each named heading. A page that does
// not load, prints nothing, loses a named heading or whose contents do not
// match its chapters fails the build, and leaves neither the PDF nor the pages
// file behind.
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
#include <QPaintEngine>
#include <QPainter>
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
// The page number stands this far below the text area, in millimetres.
const double kPageNumberDropMm = 8.0;
const int kPageNumberPoints = 9;
const double kMmPerInch = 25.4;
// Layouts tried until the contents' page numbers stay where the chapters are.
const int kMaxLayouts = 3;

// A PDF printer that writes each page's number at its foot as the page
// begins; the first page (the cover) has none.
class NumberingPrinter : public QPrinter
{
public:
    NumberingPrinter() : QPrinter(QPrinter::HighResolution) {}

    bool newPage() override
    {
        if (!QPrinter::newPage())
            return false;
        ++m_page;
        QPainter* painter = paintEngine() ? paintEngine()->painter() : nullptr;
        if (!painter)
            return true;
        const QRect text = pageRect(QPrinter::DevicePixel).toRect();
        const int drop = int(kPageNumberDropMm / kMmPerInch * resolution());
        painter->save();
        painter->resetTransform();
        painter->setClipping(false);
        painter->setPen(QColor(0x5C, 0x63, 0x6E));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(kPageNumberPoints);
        painter->setFont(font);
        painter->drawText(QRect(0, text.height(), text.width(), drop * 2), Qt::AlignHCenter | Qt::AlignVCenter,
                          QString::number(m_page));
        painter->restore();
        return true;
    }

private:
    int m_page = 1;
};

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

// The page of every chapter heading (h2) in the printed PDF; false when one is not found.
bool chapterPages(const QWebFrame* frame, const QStringList& pages, QList<int>* chapters)
{
    chapters->clear();
    const QWebElementCollection headings = frame->findAllElements(QStringLiteral("h2"));
    for (int i = 0; i < headings.count(); ++i) {
        const QString text = headings.at(i).toPlainText().simplified();
        const int page = pageOfHeading(pages, text);
        if (page == 0) {
            std::fprintf(stderr, "the chapter \"%s\" is not a line of its own in the printed manual\n",
                         qPrintable(text));
            return false;
        }
        chapters->append(page);
    }
    return true;
}

// Writes the chapters' pages into the contents list; false when the list and
// the chapters differ in number.
bool numberContents(QWebFrame* frame, const QList<int>& chapters)
{
    const QWebElementCollection entries = frame->findAllElements(QStringLiteral("ol.toc > li"));
    if (entries.count() != chapters.size()) {
        std::fprintf(stderr, "the contents list %d entries for %d chapters\n", entries.count(), int(chapters.size()));
        return false;
    }
    for (int i = 0; i < entries.count(); ++i) {
        QWebElement entry = entries.at(i);
        QWebElement number = entry.findFirst(QStringLiteral("span.page"));
        if (number.isNull()) {
            entry.appendInside(QStringLiteral("<span class=\"page\"></span>"));
            number = entry.findFirst(QStringLiteral("span.page"));
        }
        number.setPlainText(QString::number(chapters.at(i)));
    }
    return true;
}

// Prints the laid-out page into the PDF.
bool print(QWebFrame* frame, const QString& pdfPath)
{
    NumberingPrinter printer;
    printer.setCreator(QStringLiteral("Korvelmark OstrelRAW"));
    printer.setDocName(frame->title());
    printer.setOutputFileName(pdfPath);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    frame->print(&printer);
    QFile printed(pdfPath);
    if (!printed.open(QIODevice::ReadOnly) || !printed.read(5).startsWith("%PDF-")) {
        std::fprintf(stderr, "%s was not printed\n", qPrintable(pdfPath));
        return false;
    }
    return true;
}

// Finds the named headings in the printed PDF and writes their pages.
bool writeHeadingPages(const QWebFrame* frame, const QStringList& pages, const QString& pdfPath,
                       const QString& pagesPath, const QStringList& ids)
{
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

    // Printed until the contents give the pages the chapters were printed on
    // (the numbers take room in the contents, which may move a chapter).
    QWebFrame* frame = page.mainFrame();
    QStringList pages;
    QList<int> numbered;
    for (int layout = 0;; ++layout) {
        QList<int> chapters;
        if (!print(frame, pdfPath) || !printedPages(pdftotext, pdfPath, &pages) || !chapterPages(frame, pages, &chapters)) {
            QFile::remove(pdfPath);
            return 1;
        }
        if (layout > 0 && chapters == numbered)
            break;
        if (layout + 1 == kMaxLayouts || !numberContents(frame, chapters)) {
            std::fprintf(stderr, "the contents of %s do not settle on the chapters' pages\n", argv[1]);
            QFile::remove(pdfPath);
            return 1;
        }
        numbered = chapters;
    }
    if (!writeHeadingPages(frame, pages, pdfPath, pagesPath, ids)) {
        QFile::remove(pdfPath);
        return 1;
    }
    return 0;
}
