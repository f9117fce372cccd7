// Build tool: renders the interface's icons and pictures from their SVG
// sources. Usage: ostrel_render_assets <manifest> <source folder> <output folder>
// Each manifest line reads "<source>.svg <output>.png|.jpg <width> <height>";
// empty lines and lines starting with "#" are skipped.
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

const int kJpegQuality = 90;
// Bounds both sides of a picture, so a mistyped size in the manifest is refused before an image
// that large is allocated.
const int kMaxSide = 4096;

// The drawing is stretched to fill the whole image, so width and height should keep the
// proportions of the SVG.
bool renderOne(const QString& svgPath, const QString& outPath, int width, int height)
{
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(svgPath));
        return false;
    }
    const bool jpeg = outPath.endsWith(QLatin1String(".jpg"));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A JPEG has no alpha: its pictures are drawn on white.
    image.fill(jpeg ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    renderer.render(&painter);
    // The painter has to let go of the image before it is saved.
    painter.end();
    // A quality of -1 leaves PNG at Qt's default setting. The format is named outright, so an
    // output name that does not end in .jpg is written as PNG.
    if (!image.save(outPath, jpeg ? "JPG" : "PNG", jpeg ? kJpegQuality : -1)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(outPath));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Text in the pictures needs a font engine; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <manifest> <source folder> <output folder>\n", argv[0]);
        // A wrong call ends with 2, a failure during the work with 1.
        return 2;
    }
    QFile manifest(QString::fromLocal8Bit(argv[1]));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir sources(QString::fromLocal8Bit(argv[2]));
    const QDir outputs(QString::fromLocal8Bit(argv[3]));
    if (!outputs.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[3]);
        return 1;
    }
    QTextStream in(&manifest);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Skipped lines are counted as well, so the number in a message matches the line in the
        // manifest.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Several spaces between fields count as one separator, but a file name cannot contain a
        // space.
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool okWidth = false;
        bool okHeight = false;
        // With a wrong number of fields the conversions are not tried and both flags stay false,
        // so the one check below catches bad counts, bad numbers and sizes outside 1 to 4096.
        const int width = fields.size() == 4 ? fields[2].toInt(&okWidth) : 0;
        const int height = fields.size() == 4 ? fields[3].toInt(&okHeight) : 0;
        if (!okWidth || !okHeight || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
            std::fprintf(stderr, "%s:%d: expected \"<svg> <output> <width> <height>\"\n", argv[1], lineNumber);
            return 1;
        }
        const QString outPath = outputs.filePath(fields[1]);
        // The output name may contain subfolders, which are created here.
        if (!QFileInfo(outPath).dir().mkpath(QStringLiteral("."))) {
            std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(outPath));
            return 1;
        }
        // The first failure ends the run; pictures already written stay.
        if (!renderOne(sources.filePath(fields[0]), outPath, width, height))
            return 1;
    }
    return 0;
}
