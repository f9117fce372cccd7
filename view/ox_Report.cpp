/*
 * Turns a report record into a PDF by way of an HTML document. The document is assembled from the
 * templates below, whose $NAME symbols are replaced by values of the record, by translated labels
 * or by the values of one patch row. To save, the document is written to a work file and laid out
 * by a web page as wide as the printed page; the measured row positions then decide where the
 * patch table is cut, and a cut table is laid out a second time. The result is printed into a
 * second work file, read back and only then written to the target path, so a failure before that
 * step leaves the target untouched.
 */
#include "ox_Report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>
#include <QVector>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "PlatformPaths.h"
#include "PlatformReadFile.h"
#include "PlatformSaveFile.h"
#include "ox_Application.h"
#include "ox_ShownNumber.h"
#include "TraceLog.h"

namespace {

// A printed report read back from the work folder, at most.
const qint64 kMaxPrintedReportSize = qint64(256) << 20;

// The document is built from these parts; header, rows and tail have their
// symbols replaced, head and end are copied as they are.
const char kHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n"
    "<html>\n<head>\n"
    "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">\n"
    "<!-- style start -->\n"
    "<style type=\"text/css\">\n"
    "body { overflow: auto; font-family: Verdana, Trebuchet MS, Arial, Helvetica, sans-serif; font-size: 14pt; "
    "border:0; margin-left: 7%; margin-right: 7%; margin-top: 0%; margin-bottom: 0%; text-align:right; }\n"
    "table { border: 0; border-spacing: 0; empty-cells:hide; width:100%; }\n"
    "td { font-size: 0.6em; border: 0; }\n"
    "div#values table, div#values-print table { font-size:0.7em; empty-cells:show; }\n"
    "td.odd { height:1.4em; background: #EEEEEE; }\n"
    "td.even { height:1.4em; background: #CCCCCC; }\n"
    "td.oddfailed { height:1.4em; background: #EE5555; }\n"
    "td.evenfailed { height:1.4em; background: #CC4444; }\n"
    "td.emptyodd { height:1.4em; background: #EEEEEE; color: #EEEEEE; }\n"
    "td.emptyeven { height:1.4em; background: #CCCCCC; color: #CCCCCC; }\n"
    "td.emptyoddfailed { height:1.4em; background: #EE5555; color: #EE5555; }\n"
    "td.emptyevenfailed { height:1.4em; background: #CC4444; color: #CC4444; }\n"
    "td.colodd { height:1.4em; width:2px; border: 1px solid #EEEEEE; border-left:0; }\n"
    "td.coleven { height:1.4em; width:2px; border: 1px solid #CCCCCC; border-left:0; }\n"
    "td.coloddfailed { height:1.4em; width:2px; border: 1px solid #EE5555; border-left:0; }\n"
    "td.colevenfailed { height:1.4em; width:2px; border: 1px solid #CC4444; border-left:0; }\n"
    "td.underlined { height:2em; border-bottom: 2px solid #000000; }\n"
    "th { font-size: 0.6em; font-weight: bold; border: 0; }\n"
    "h2 { font-size: 1.5em; }\n"
    "h3 { font-size: 0.8em; }\n"
    "</style>\n"
    "<!-- style end -->\n"
    "</head>\n<body>\n<div id=\"content\">\n";

// $FORWHAT is not a symbol that lookupSymbol knows; document() replaces it before the other
// symbols. With "-print" the second id becomes "values-print", which the style rule for
// div#values-print needs in order to match.
const char kHeader[] =
    "<div id=\"values-header$FORWHAT\"></div>\n"
    "<div id=\"values$FORWHAT\">\n"
    "<h3 align=\"left\">$PAGE_HEADING_CTRL</h3>\n"
    "<h3></h3>\n"
    "<table border=\"0\">\n"
    "<tr><td width=\"50%\" align=\"right\">$CAMERA_HEADER_LABEL</td>"
    "<td width=\"50%\" align=\"left\"><b>$CAMERANAME</b></td></tr>\n"
    "<tr><td align=\"right\">$TARGET_HEADER_LABEL</td><td align=\"left\"><b>$TARGETFILENAME</b></td></tr>\n"
    "<tr><td align=\"right\">$EXPTIM_HEADER_LABEL</td><td align=\"left\"><b>$EXPOSURETIME</b></td></tr>\n"
    "<tr><td align=\"right\">$F_STOP_HEADER_LABEL</td><td align=\"left\"><b>$FSTOPS</b></td></tr>\n"
    "<tr><td align=\"right\">$ISOSPD_HEADER_LABEL</td><td align=\"left\"><b>$ISOSPEED</b></td></tr>\n"
    "<tr><td align=\"right\">$FOCLEN_HEADER_LABEL</td><td align=\"left\"><b>$FOCALLENGTH</b></td></tr>\n"
    "<tr><td>&nbsp;</td><td>&nbsp;</td></tr>\n"
    "<tr><td align=\"right\">$PROFILE_HEADER_LABEL</td><td align=\"left\"><b>$PROFILENAME</b></td></tr>\n"
    "<tr><td align=\"right\">$PROFTYPE_HEADER_LABEL</td><td align=\"left\"><b>$PROFILETYPE</b></td></tr>\n"
    "</table>\n"
    "<h3></h3>\n"
    "<table style=\"width: 40%; margin: 0px auto; border: 1px solid #555;\">\n"
    "<tr align=\"right\" style=\"background: #CCC;\"><th>$DELTAE_DELTAE_HEADER_LABEL</th>"
    "<th>$AVERAGE_DELTAE_HEADER_LABEL</th><th>$PEAK_DELTAE_HEADER_LABEL</th><th>$STDDEV_DELTAE_HEADER_LABEL</th></tr>\n"
    "<tr align=\"right\"><td>$DELTAE_ALL_LABEL</td><td><b>$AVERAGE_DELTAE_ALL</b></td>"
    "<td><b>$PEAK_DELTAE_ALL</b></td><td><b>$STDDEV_DELTAE_ALL</b></td></tr>\n"
    "<tr align=\"right\"><td>$DELTAE_WHITE_LABEL</td><td><b>$AVERAGE_DELTAE_WHITE</b></td>"
    "<td><b>$PEAK_DELTAE_WHITE</b></td><td><b>$STDDEV_DELTAE_WHITE</b></td></tr>\n"
    "<tr align=\"right\"><td>$DELTAE_BLACK_LABEL</td><td><b>$AVERAGE_DELTAE_BLACK</b></td>"
    "<td><b>$PEAK_DELTAE_BLACK</b></td><td><b>$STDDEV_DELTAE_BLACK</b></td></tr>\n"
    "</table>\n"
    "<h3></h3>\n";

// Opens the table only. kPatchHead follows and opens the tbody, and kTableEnd closes both, so the
// three belong together on every page.
const char kPatchTable[] = "<table style=\"border: 1px solid #555;\">\n";

// The heads of the patch table, above its rows on every page.
const char kPatchHead[] =
    "<thead>\n"
    "<tr align=\"center\" style=\"background: #CCC;\">"
    "<th colspan=\"4\">$TARGET_PTABLE_HEADER_LABEL</th><th colspan=\"3\">$CAMERA_PTABLE_HEADER_LABEL</th>"
    "<th colspan=\"3\">$REF_PTABLE_HEADER_LABEL</th><th colspan=\"3\">$MEAS_PTABLE_HEADER_LABEL</th>"
    "<th colspan=\"7\"><b>$COLDIFF_PTABLE_HEADER_LABEL</b></th></tr>\n"
    "<tr><td class=\"underlined\" style=\"background: white;\">&nbsp;</td>"
    "<td class=\"underlined\" style=\"background: white;\">&nbsp;</td>"
    "<td class=\"underlined\">$FIELDID_PTABLE_HEADER_LABEL</td><td class=\"underlined\">$FNAME_PTABLE_HEADER_LABEL</td>"
    "<td class=\"underlined\">$DEVICECOLORNAME_1</td><td class=\"underlined\">$DEVICECOLORNAME_2</td>"
    "<td class=\"underlined\">$DEVICECOLORNAME_3</td>"
    "<td class=\"underlined\">$REF_MEASCOLORNAME_1</td><td class=\"underlined\">$REF_MEASCOLORNAME_2</td>"
    "<td class=\"underlined\">$REF_MEASCOLORNAME_3</td>"
    "<td class=\"underlined\">$REF_MEASCOLORNAME_1</td><td class=\"underlined\">$REF_MEASCOLORNAME_2</td>"
    "<td class=\"underlined\">$REF_MEASCOLORNAME_3</td>"
    "<td class=\"underlined\">&Delta;E*$CDT</td>"
    "<td class=\"underlined\"><span style=\"background: white;\">&nbsp;&nbsp;</span></td>"
    "<td class=\"underlined\">&Delta;L*</td><td class=\"underlined\">&Delta;a*</td>"
    "<td class=\"underlined\">&Delta;b*</td><td class=\"underlined\">&Delta;C*</td>"
    "<td class=\"underlined\">&Delta;H*</td></tr>\n"
    "<tr><td colspan=\"20\" style=\"height: 6px;empty-cells:show;\"></td></tr>\n"
    "</thead>\n<tbody>\n";

// Has 20 cells, matching the column spans 4 + 3 + 3 + 3 + 7 of kPatchHead; a cell added here needs
// one there too. $PATCH_TOLERANCEBAR_COLOR_FULL brings the opening span tag that the template
// closes.
const char kRow[] =
    "<tr><td class=\"col$COLUMN\" style=\"background: $PATCH_REFERENCE_DEVICECOLOR; "
    "color: $PATCH_REFERENCE_DEVICECOLOR;\">&nbsp;</td>"
    "<td class=\"col$COLUMN\" style=\"background: $PATCH_MEASURED_DEVICECOLOR; "
    "color: $PATCH_MEASURED_DEVICECOLOR;\">&nbsp;</td>"
    "<td class=\"$COLUMN\">$PATCH_INDEX</td><td class=\"$COLUMN\">$PATCH_COLORNAME</td>"
    "<td class=\"$COLUMN\">$PATCH_DEVICECOLOR_1</td><td class=\"$COLUMN\">$PATCH_DEVICECOLOR_2</td>"
    "<td class=\"$COLUMN\">$PATCH_DEVICECOLOR_3</td>"
    "<td class=\"$COLUMN\">$PATCH_REFERENCE_LAB_L</td><td class=\"$COLUMN\">$PATCH_REFERENCE_LAB_A</td>"
    "<td class=\"$COLUMN\">$PATCH_REFERENCE_LAB_B</td>"
    "<td class=\"$COLUMN\">$PATCH_MEASURED_LAB_L</td><td class=\"$COLUMN\">$PATCH_MEASURED_LAB_A</td>"
    "<td class=\"$COLUMN\">$PATCH_MEASURED_LAB_B</td>"
    "<td class=\"$COLUMN\">$PATCH_DELTA_E</td>"
    "<td class=\"$COLUMN\">$PATCH_TOLERANCEBAR_COLOR_FULL&nbsp;&nbsp;</span></td>"
    "<td class=\"$COLUMN\">$PATCH_DELTA_L</td><td class=\"$COLUMN\">$PATCH_DELTA_A</td>"
    "<td class=\"$COLUMN\">$PATCH_DELTA_B</td><td class=\"$COLUMN\">$PATCH_DELTA_C</td>"
    "<td class=\"$COLUMN\">$PATCH_DELTA_H</td></tr>\n";

const char kTableEnd[] = "</tbody>\n</table>\n";
// The patch table goes on at the top of a new page.
const char kPatchTableOnNewPage[] = "<table style=\"border: 1px solid #555; page-break-before: always;\">\n";
const char kMetamorfozePassed[] = "<h3 align=\"left\">$METAMORFOZE_PASSED_MESSAGE</h3>\n";
const char kMetamorfozeFailed[] = "<h3 align=\"left\">$METAMORFOZE_FAILED_MESSAGE</h3>\n";
// Closes the values block that kHeader opens; the content block from kHead is closed by kEnd.
const char kValuesEnd[] = "</div><!-- values -->\n";
const char kEnd[] = "</div><!-- content -->\n</body>\n</html>\n";

const char kForWhat[] = "$FORWHAT";
const char kForPrint[] = "-print";

// Exposure times with a larger denominator are written as a decimal.
const int kMaxFractionDenominator = 9999;
const int kSignificantDigits = 6;
const int kDecimals = 2;
// The value of a group of patches the chart does not have (an en dash).
const char kNotMeasured[] = "\u2013";
// How long the layout of the work file may take before the report is given up.
const int kLoadTimeoutMs = 60000;
// The web view lays a printed page out this much wider than the paper (in
// CSS pixels) and scales it down; the least factor it uses.
const double kPrintLayoutScale = 1.25;
// CSS pixels per inch.
const double kCssDpi = 96.0;
// Room kept free at the foot of a page, in layout pixels, against small
// differences between the measured and the printed layout.
const int kPageFootRoom = 24;

// Colour-difference types and the subscript of the column head.
const char* const kDeltaENames[] = { "ab", "94", "00", "00" };

// Replaced values go into the HTML as they are, so free text such as a camera or patch name has to
// pass through here, or a "<" or "&" in it would be read as markup.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// Numbers of the report are read by the user: in the chosen language's notation.
QString fixed2(double v) { return ox_shownNumber(v, kDecimals); }

// A summary of no rows (a chart without such patches) was not measured.
QString summaryValue(const ox_ReportSummary& summary, double value)
{
    return summary.count > 0 ? fixed2(value) : QString::fromUtf8(kNotMeasured);
}

QString quotient(const ExifInfo::Rational& r) { return ox_shownSignificant(r.toDouble(), kSignificantDigits); }

// An APEX shutter-speed value (Tv) as an exposure time: 1/N below one second,
// else to a tenth of a second.
ExifInfo::Rational exposureFromApex(const ExifInfo::Rational& tv)
{
    if (!tv.isValid())
        return ExifInfo::Rational();
    // The time is 2 to the power of -Tv: a Tv of 6 gives 1/64 s, a Tv of -1 gives 2 s. An extreme
    // Tv can end in infinity or in 0, and neither can be written as a time.
    const double t = std::exp2(-tv.toDouble());
    if (!std::isfinite(t) || t <= 0.0)
        return ExifInfo::Rational();
    if (t < 1.0) {
        // The denominator is rounded to a whole number, so a time just below one second becomes
        // 1/1: a Tv of 0.2 gives 0.87 s, and 1 / 0.87 rounds to 1.
        const double n = std::round(1.0 / t);
        // Checked before the cast, as a double beyond the int32_t range must not be converted. A
        // Tv of 31 gives 2147483648, one more than fits, and counts as unknown.
        if (n > double(std::numeric_limits<int32_t>::max()))
            return ExifInfo::Rational();
        return ExifInfo::Rational(1, int32_t(n));
    }
    // A Tv of -1.5 gives 2.83 s, kept as 2.8.
    return ExifInfo::Rational::createFromDouble(std::round(t * 10.0) / 10.0);
}

// An APEX aperture value (Av) as an f-number, to a tenth.
ExifInfo::Rational fNumberFromApex(const ExifInfo::Rational& av)
{
    if (!av.isValid())
        return ExifInfo::Rational();
    // The f-number is 2 to the power of Av / 2: an Av of 4 gives 4, an Av of 5 gives 5.66, which
    // is rounded to 5.7.
    const double n = std::exp2(av.toDouble() / 2.0);
    if (!std::isfinite(n))
        return ExifInfo::Rational();
    return ExifInfo::Rational::createFromDouble(std::round(n * 10.0) / 10.0);
}

QString exposureText(const ExifInfo& exif)
{
    // The recorded exposure time wins; the APEX value is only converted when there is none.
    const ExifInfo::Rational r = exif.exposureTime.isValid() ? exif.exposureTime : exposureFromApex(exif.shutterSpeedValue);
    if (!r.isValid())
        return QStringLiteral("?");
    // Whole seconds are written without "/1".
    if (r.den == 1)
        return QString::number(r.num);
    // 1/125 stays a fraction, while 1/10000 is over the limit of 9999 and becomes a decimal.
    if (r.den > kMaxFractionDenominator)
        return quotient(r);
    return QStringLiteral("%1/%2").arg(r.num).arg(r.den);
}

QString ratioText(const ExifInfo::Rational& r)
{
    // An unknown value still gives a "?", so that the lists for several shots keep one entry per
    // shot and stay in step with each other.
    if (!r.isValid())
        return QStringLiteral("?");
    if (r.den == 1)
        return QString::number(r.num);
    return quotient(r);
}

// A focal length with its unit ("50 mm").
QString focalLengthText(const ExifInfo::Rational& r)
{
    const QString length = ratioText(r);
    // The unit goes only with a number; an unknown length stays a bare "?".
    return r.isValid() ? ox_Report::tr("%1 mm").arg(length) : length;
}

QString fStopText(const ExifInfo& exif)
{
    // As with the exposure time, the APEX aperture is only a substitute for a missing f-number.
    return ratioText(exif.fNumber.isValid() ? exif.fNumber : fNumberFromApex(exif.apertureValue));
}

// Maps 0..1 to 0..255 with clamping, so 0.5 gives 128 and 1.2 gives 255. The argument order in
// std::max matters: with 0.0 first a NaN turns into 0, while the other way round it would reach
// lround.
int channel255(double v) { return int(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); }

QString cssColor(const double rgb[3])
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(channel255(rgb[0])).arg(channel255(rgb[1])).arg(channel255(rgb[2]));
}

// Lets callers pass a null error when they do not want the text.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Network access of the report page: the work file itself, nothing else
// (no remote loads, no other local files).
class WorkFileOnlyAccess : public QNetworkAccessManager
{
public:
    WorkFileOnlyAccess(const QUrl& allowed, QObject* parent) : QNetworkAccessManager(parent), m_allowed(allowed) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        // The address has to match exactly, so save() builds the URL once and uses the same one
        // here and for loading.
        if (op == GetOperation && request.url() == m_allowed)
            return QNetworkAccessManager::createRequest(op, request, data);
        qCDebug(lcTrace) << "report: blocked request" << request.url().toString();
        // An empty address gives a reply that fails at once.
        return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl()), nullptr);
    }

private:
    QUrl m_allowed;
};

// The size of one printed page in the web view's layout pixels.
QSize printLayoutPage(QPrinter& printer)
{
    // Needs the page size and orientation to be set on the printer already. With 1200 dpi the zoom
    // is 1200 / 96 = 12.5, so an area 9000 dots wide makes 720 CSS pixels and, times 1.25, a
    // layout 900 wide. The fractions are cut off both before and after the factor.
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const double zoomX = printer.logicalDpiX() / kCssDpi;
    const double zoomY = printer.logicalDpiY() / kCssDpi;
    return QSize(int(int(area.width() / zoomX) * kPrintLayoutScale), int(int(area.height() / zoomY) * kPrintLayoutScale));
}

// The patch rows of the laid-out document that have to begin a new page: a
// page takes rows while they end above its foot; a later page starts with the
// table's border and heads.
QVector<int> patchPageStarts(QWebFrame* frame, int pageHeight)
{
    // Holds row indices counted from 0, in rising order; empty means that the table needs no cut.
    QVector<int> starts;
    const QWebElement head = frame->findFirstElement(QStringLiteral("thead"));
    // Only the patch table has a thead, so this selector leaves out the rows of the header tables
    // as well as the heads themselves.
    const QWebElementCollection rows = frame->findAllElements(QStringLiteral("thead + tbody > tr"));
    if (head.isNull() || rows.count() == 0)
        return starts;
    // The distance from the top of the table to its first row, which is the space that the border
    // and heads take up again on every later page.
    const int headRoom = rows.at(0).geometry().top() - head.parent().geometry().top();
    const int usable = pageHeight - kPageFootRoom;
    // On a page that has no room below the heads, every cut would be followed by another, so the
    // table is left whole.
    if (usable <= headRoom)
        return starts;
    // All positions come from the one uncut layout. pageTop is where the current page would begin
    // in it, so a row's place on its page is its position minus pageTop.
    int pageTop = 0;
    for (int i = 0; i < rows.count(); ++i) {
        const QRect row = rows.at(i).geometry();
        // QRect::bottom() is the last pixel inside the row, hence the + 1. With a page height of
        // 1350 the usable height is 1326, so on the first page a row whose bottom is 1325 still
        // fits and one with 1326 does not.
        if (row.bottom() + 1 - pageTop > usable) {
            starts.append(i);
            // Moves the page top up by the heads: a row at 1310 with 80 pixels of heads gives
            // 1230, so the row counts as lying 80 below its page top. A row is not tested again
            // after its cut, so one taller than a page simply gets its own start.
            pageTop = row.top() - headRoom;
        }
    }
    return starts;
}

} // namespace

// The labels and the date are fixed here, in the language and on the day of construction, and not
// when the report is saved.
ox_Report::ox_Report() { initReportSymbols(); }

void ox_Report::setRecord(const ox_ReportRecord& record) { m_record = record; }

// ASCII letters, digits and the underscore only. Any other character ends a symbol name, which is
// why a template can put "<", "&" or ";" directly behind one.
bool ox_Report::isSymbolChar(const QChar& c) const
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
}

void ox_Report::initReportSymbols()
{
    // Only texts that do not depend on the record go into this table; lookupSymbol escapes them on
    // the way out, so they are stored as plain text.
    m_symbols.clear();
    m_symbols.insert(QStringLiteral("PAGE_HEADING_CTRL"),
                     tr("Korvelmark Ostrel Profile Report") + QStringLiteral(" - ") +
                         QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
    m_symbols.insert(QStringLiteral("CAMERA_HEADER_LABEL"), tr("Camera Model:"));
    m_symbols.insert(QStringLiteral("TARGET_HEADER_LABEL"), tr("Target File Name:"));
    m_symbols.insert(QStringLiteral("EXPTIM_HEADER_LABEL"), tr("Exposure Time:"));
    m_symbols.insert(QStringLiteral("F_STOP_HEADER_LABEL"), tr("f-stop:"));
    m_symbols.insert(QStringLiteral("ISOSPD_HEADER_LABEL"), tr("ISO Speed:"));
    m_symbols.insert(QStringLiteral("FOCLEN_HEADER_LABEL"), tr("Focal Length:"));
    m_symbols.insert(QStringLiteral("PROFILE_HEADER_LABEL"), tr("Profile Name:"));
    m_symbols.insert(QStringLiteral("PROFTYPE_HEADER_LABEL"), tr("Profile Type:"));
    m_symbols.insert(QStringLiteral("DELTAE_DELTAE_HEADER_LABEL"), tr("DeltaE"));
    m_symbols.insert(QStringLiteral("AVERAGE_DELTAE_HEADER_LABEL"), tr("Average"));
    m_symbols.insert(QStringLiteral("PEAK_DELTAE_HEADER_LABEL"), tr("Peak"));
    m_symbols.insert(QStringLiteral("STDDEV_DELTAE_HEADER_LABEL"), tr("Std.Dev."));
    m_symbols.insert(QStringLiteral("DELTAE_ALL_LABEL"), tr("All"));
    m_symbols.insert(QStringLiteral("DELTAE_WHITE_LABEL"), tr("Uniformity"));
    m_symbols.insert(QStringLiteral("DELTAE_BLACK_LABEL"), tr("Reflection"));
    m_symbols.insert(QStringLiteral("TARGET_PTABLE_HEADER_LABEL"), tr("Target"));
    m_symbols.insert(QStringLiteral("CAMERA_PTABLE_HEADER_LABEL"), tr("Camera"));
    m_symbols.insert(QStringLiteral("MEAS_PTABLE_HEADER_LABEL"), tr("Profile"));
    m_symbols.insert(QStringLiteral("COLDIFF_PTABLE_HEADER_LABEL"), tr("Color Difference"));
    m_symbols.insert(QStringLiteral("FIELDID_PTABLE_HEADER_LABEL"), tr("ID"));
    m_symbols.insert(QStringLiteral("FNAME_PTABLE_HEADER_LABEL"), tr("Name"));
    m_symbols.insert(QStringLiteral("REF_PTABLE_HEADER_LABEL"), tr("Reference"));
    m_symbols.insert(QStringLiteral("METAMORFOZE_PASSED_MESSAGE"), tr("Metamorfoze passed"));
    m_symbols.insert(QStringLiteral("METAMORFOZE_FAILED_MESSAGE"), tr("Metamorfoze failed"));
}

// Gives the HTML for one symbol, without the "$". Record values are tried first, then the label
// table and last the values of the row, so a label with the name of a record symbol would never be
// reached. Each branch has to return text ready for the document, as the caller inserts it
// unchanged. An unknown name gives an empty string.
QString ox_Report::lookupSymbol(const QString& name, int index, const ox_ReportPatch* row) const
{
    const ox_ReportRecord& r = m_record;
    auto is = [&name](const char* symbol) { return name == QLatin1String(symbol); };

    if (is("COLUMN")) {
        // The result is part of a class name in the style sheet: a failed odd row gives
        // "oddfailed", which the template also uses as "coloddfailed". The suffix appears only in
        // a Metamorfoze report; otherwise passed has no effect on the row.
        QString column = index % 2 != 0 ? QStringLiteral("odd") : QStringLiteral("even");
        if (row && r.metamorfoze && !row->passed)
            column += QLatin1String("failed");
        return column;
    }
    if (is("CAMERANAME"))
        return escaped(r.cameraName);
    if (is("TARGETFILENAME"))
        return escaped(r.shotFileNames.join(QStringLiteral(", ")));
    if (is("EXPOSURETIME") || is("FSTOPS") || is("ISOSPEED") || is("FOCALLENGTH")) {
        // One entry per shot, joined in the order of exifData, for example "1/125, 1/60".
        QStringList parts;
        for (const ExifInfo& exif : r.exifData) {
            if (is("EXPOSURETIME"))
                parts << exposureText(exif);
            else if (is("FSTOPS"))
                parts << fStopText(exif);
            else if (is("ISOSPEED"))
                parts << (exif.isoSpeed > 0 ? QString::number(exif.isoSpeed) : QStringLiteral("?"));
            else
                parts << focalLengthText(exif.focalLength);
        }
        return parts.join(QStringLiteral(", "));
    }
    if (is("PROFILENAME"))
        return escaped(r.profileName);
    if (is("PROFILETYPE"))
        return escaped(r.profileType);
    if (is("AVERAGE_DELTAE_ALL"))
        return summaryValue(r.all, r.all.mean);
    if (is("PEAK_DELTAE_ALL"))
        return summaryValue(r.all, r.all.maximum);
    if (is("STDDEV_DELTAE_ALL"))
        return summaryValue(r.all, r.all.stdDev);
    if (is("AVERAGE_DELTAE_WHITE"))
        return summaryValue(r.lightControl, r.lightControl.mean);
    if (is("PEAK_DELTAE_WHITE"))
        return summaryValue(r.lightControl, r.lightControl.maximum);
    if (is("STDDEV_DELTAE_WHITE"))
        return summaryValue(r.lightControl, r.lightControl.stdDev);
    if (is("AVERAGE_DELTAE_BLACK"))
        return summaryValue(r.black, r.black.mean);
    if (is("PEAK_DELTAE_BLACK"))
        return summaryValue(r.black, r.black.maximum);
    if (is("STDDEV_DELTAE_BLACK"))
        return summaryValue(r.black, r.black.stdDev);
    if (is("DEVICECOLORNAME_1"))
        return escaped(tr("R %"));
    if (is("DEVICECOLORNAME_2"))
        return escaped(tr("G %"));
    if (is("DEVICECOLORNAME_3"))
        return escaped(tr("B %"));
    if (is("REF_MEASCOLORNAME_1"))
        return escaped(tr("L*"));
    if (is("REF_MEASCOLORNAME_2"))
        return escaped(tr("a*"));
    if (is("REF_MEASCOLORNAME_3"))
        return escaped(tr("b*"));
    if (is("CDT")) {
        // The bound follows the array, so a new type needs only a new entry there. Types 2 and 3
        // share the subscript 00.
        if (r.deltaEType >= 0 && r.deltaEType < int(sizeof kDeltaENames / sizeof kDeltaENames[0]))
            return QLatin1String(kDeltaENames[r.deltaEType]);
        qCDebug(lcTrace, "report: unknown color tolerance model!");
        return QStringLiteral("E?");
    }
    const auto label = m_symbols.constFind(name);
    if (label != m_symbols.constEnd())
        return escaped(label.value());
    // Outside the patch rows the row is null, and a PATCH_ symbol used there vanishes instead of
    // reading through the null pointer.
    if (!row)
        return QString();

    const ox_ReportPatch& p = *row;
    if (is("PATCH_REFERENCE_DEVICECOLOR"))
        return cssColor(p.referenceDisplayColor);
    if (is("PATCH_MEASURED_DEVICECOLOR"))
        return cssColor(p.measuredDisplayColor);
    if (is("PATCH_INDEX"))
        return QString::number(p.index);
    if (is("PATCH_COLORNAME"))
        return escaped(p.name);
    // Device colours are fractions and the column heads are in percent, so 0.5 is shown as 50.
    if (is("PATCH_DEVICECOLOR_1"))
        return fixed2(p.deviceColor[0] * 100.0);
    if (is("PATCH_DEVICECOLOR_2"))
        return fixed2(p.deviceColor[1] * 100.0);
    if (is("PATCH_DEVICECOLOR_3"))
        return fixed2(p.deviceColor[2] * 100.0);
    if (is("PATCH_REFERENCE_LAB_L"))
        return fixed2(p.referenceLab[0]);
    if (is("PATCH_REFERENCE_LAB_A"))
        return fixed2(p.referenceLab[1]);
    if (is("PATCH_REFERENCE_LAB_B"))
        return fixed2(p.referenceLab[2]);
    if (is("PATCH_MEASURED_LAB_L"))
        return fixed2(p.measuredLab[0]);
    if (is("PATCH_MEASURED_LAB_A"))
        return fixed2(p.measuredLab[1]);
    if (is("PATCH_MEASURED_LAB_B"))
        return fixed2(p.measuredLab[2]);
    if (is("PATCH_DELTA_E"))
        return fixed2(p.deltaE);
    if (is("PATCH_TOLERANCEBAR_COLOR_FULL")) {
        // Text and background get the same colour, so the cell shows a plain bar. This is the one
        // branch that returns markup on purpose; the closing tag is in kRow.
        const QString c = QStringLiteral("rgb(%1,%2,%3)")
                              .arg(p.toleranceColor.red())
                              .arg(p.toleranceColor.green())
                              .arg(p.toleranceColor.blue());
        return QStringLiteral("<span style=\"background: ") + c + QStringLiteral("; color: ") + c +
               QStringLiteral(";\">");
    }
    if (is("PATCH_DELTA_L"))
        return fixed2(p.deltaL);
    if (is("PATCH_DELTA_A"))
        return fixed2(p.deltaA);
    if (is("PATCH_DELTA_B"))
        return fixed2(p.deltaB);
    if (is("PATCH_DELTA_C"))
        return fixed2(p.deltaC);
    if (is("PATCH_DELTA_H"))
        return fixed2(p.deltaH);
    return QString();
}

// Copies text in a single pass and puts the looked-up value in place of each "$" name. Inserted
// values are not scanned again, so a "$" in a file or profile name stays as it is. index and row
// are only handed on to lookupSymbol; row is null outside the patch table.
QString ox_Report::replaceVariableFields(const QString& text, int index, const ox_ReportPatch* row) const
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('$')) {
            out += c;
            ++i;
            continue;
        }
        int j = i + 1;
        // Takes the longest possible name: in "$CDT</td>" it stops at "<", giving CDT. A letter or
        // digit meant as text directly behind a symbol would be read as part of its name.
        while (j < n && isSymbolChar(text.at(j)))
            ++j;
        // A "$" without a name is plain text and is kept.
        if (j == i + 1)
            out += QLatin1Char('$');
        else
            out += lookupSymbol(text.mid(i + 1, j - i - 1), index, row);
        // The character that ends a name is taken as it is, even another "$".
        if (j < n)
            out += text.at(j);
        // The ending character has been copied already and is skipped here. Two symbols therefore
        // need another character between them: in "$A$B" the second "$" is copied as text and B is
        // never looked up.
        i = j + 1;
    }
    return out;
}

// Builds the whole HTML. pageStarts holds the row indices, counted from 0, at which a new page
// begins, as patchPageStarts finds them; without any the table is written in one piece, which is
// also the form those positions are measured in.
QString ox_Report::document(const QVector<int>& pageStarts) const
{
    QString html = QLatin1String(kHead);
    QString header = QLatin1String(kHeader);
    // Has to come before the symbols are replaced, because lookupSymbol would turn $FORWHAT into
    // nothing and the ids would lose their "-print".
    header.replace(QLatin1String(kForWhat), QLatin1String(kForPrint));
    html += replaceVariableFields(header, 0, nullptr);
    // The heads are the same on every page, so they are filled in once and reused.
    const QString patchHead = replaceVariableFields(QLatin1String(kPatchHead), 0, nullptr);
    // Row 0 is listed when not even the first row fits below the report header; then the first
    // table itself moves to the next page.
    html += QLatin1String(pageStarts.contains(0) ? kPatchTableOnNewPage : kPatchTable) + patchHead;
    const QString rowTemplate = QLatin1String(kRow);
    for (int i = 0; i < m_record.patches.size(); ++i) {
        // Row 0 is left out here because its page break is already in the opening tag above;
        // cutting again would leave an empty table in front of it.
        if (i > 0 && pageStarts.contains(i))
            html += QLatin1String(kTableEnd) + QLatin1String(kPatchTableOnNewPage) + patchHead;
        // Counting from 1 makes the first row an odd one. The stripes go on across page breaks,
        // since the index does not start again.
        html += replaceVariableFields(rowTemplate, i + 1, &m_record.patches.at(i));
    }
    QString tail = QLatin1String(kTableEnd);
    // The verdict is added before the replacement below, as its message is a symbol too.
    if (m_record.metamorfoze)
        tail += QLatin1String(m_record.passed ? kMetamorfozePassed : kMetamorfozeFailed);
    tail += QLatin1String(kValuesEnd);
    html += replaceVariableFields(tail, 0, nullptr);
    html += QLatin1String(kEnd);
    return html;
}

QString ox_Report::documentTitle() const
{
    const QString title = tr("Korvelmark Ostrel Profile Report");
    return m_record.profileName.isEmpty() ? title : title + QStringLiteral(" - ") + m_record.profileName;
}

// Returns true only once the PDF stands at path. The order is fixed: set up the printer, derive
// the layout size from it, lay out, measure, lay out again if the table needs cuts, print, read
// back, save. It runs an event loop while it waits, so other handlers, user input included, can
// run before it returns.
bool ox_Report::save(const QString& path, QString* error) const
{
    if (path.isEmpty()) {
        setError(error, tr("No file name."));
        return false;
    }
    QString why;
    // In this process's own folder: what a killed run leaves there goes at the next start.
    const QString work = platform::privateProcessFolderPath(&why);
    if (work.isEmpty()) {
        setError(error, tr("No work folder: %1").arg(why));
        return false;
    }

    // The HTML work file: a name of its own in the process folder.
    QTemporaryFile html(work + QStringLiteral("report-XXXXXX.html"));
    // Opening creates the file and settles its name. Closing it keeps both, so the URL below stays
    // valid for each later layout, and the file is removed at the latest when html goes out of
    // scope.
    if (!html.open()) {
        setError(error, tr("Cannot write the work file: %1").arg(html.errorString()));
        return false;
    }
    html.close();
    const QUrl htmlUrl = QUrl::fromLocalFile(html.fileName());

    QPrinter printer(QPrinter::HighResolution);
    printer.setCreator(ox_Application::companyName() + QLatin1Char(' ') + QCoreApplication::applicationName());
    printer.setDocName(documentTitle());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Only after the orientation and paper size are set, since the printable area follows from
    // them.
    const QSize layoutPage = printLayoutPage(printer);

    QWebPage page;
    // The report is static HTML with its styles inside, so scripts, plug-ins, images and storage
    // are not needed. These switches have to be set before the first load.
    QWebSettings* settings = page.settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::AutoLoadImages, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    settings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    settings->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
    // The page does not take ownership of the manager through this call; making the page its
    // parent ties their lifetimes together.
    page.setNetworkAccessManager(new WorkFileOnlyAccess(htmlUrl, &page));
    // Laid out as wide as a printed page, so that its rows can be measured.
    page.setViewportSize(layoutPage);
    // A scroll bar would take width from the layout, and the rows could then wrap differently and
    // be measured at other heights than in print.
    page.mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    page.mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);

    // Writes the document into the work file and lays it out.
    auto layOut = [&](const QString& document) {
        const QByteArray bytes = document.toUtf8();
        // The same file is used for both layouts, so it is emptied first, or the end of a longer
        // earlier document could remain. The flush brings out write errors while they can still be
        // reported.
        if (!html.open() || !html.resize(0) || html.write(bytes) != bytes.size() || !html.flush()) {
            setError(error, tr("Cannot write the work file: %1").arg(html.errorString()));
            return false;
        }
        html.close();
        QEventLoop loop;
        bool finished = false;
        bool loaded = false;
        // The loop is the context object, so the connection ends with this call. Without it, the
        // second layout would also run the handler of the first, whose captured variables no
        // longer exist.
        QObject::connect(&page, &QWebPage::loadFinished, &loop, [&](bool ok) {
            finished = true;
            loaded = ok;
            loop.quit();
        });
        QTimer timeout;
        timeout.setSingleShot(true);
        // A timeout only ends the loop. loaded is still false then, so it is treated as a failed
        // load.
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(kLoadTimeoutMs);
        page.mainFrame()->load(htmlUrl);
        // The load can finish inside load() itself. A quit before exec has no effect, so entering
        // the loop then would wait for the whole timeout.
        if (!finished)
            loop.exec();
        if (!loaded)
            setError(error, tr("The report could not be laid out."));
        return loaded;
    };
    // A patch table longer than a page is cut into one table per page, each
    // with its heads.
    bool laidOut = layOut(document());
    // A table that fits is printed from this first layout; only one with cuts is written and laid
    // out again. The page breaks are not measured a second time, which is one reason for the room
    // kept at the foot of a page.
    if (laidOut) {
        const QVector<int> starts = patchPageStarts(page.mainFrame(), layoutPage.height());
        if (!starts.isEmpty())
            laidOut = layOut(document(starts));
    }
    // The page holds the loaded document in memory, so printing below no longer needs the file.
    html.remove();
    if (!laidOut)
        return false;

    // Printed into a file of its own, then put in place whole.
    QTemporaryFile pdf(work + QStringLiteral("report-XXXXXX.pdf"));
    // Opened just to reserve a unique name in the work folder, then closed before the printer
    // writes under that name.
    if (!pdf.open()) {
        setError(error, tr("Cannot write the work file: %1").arg(pdf.errorString()));
        return false;
    }
    pdf.close();
    printer.setOutputFileName(pdf.fileName());
    // print() returns no result, so whether it worked is judged from the file below.
    page.mainFrame()->print(&printer);

    QByteArray out;
    // If nothing was printed, the reserved file is still empty and fails the test for the PDF
    // signature. The size limit is 256 << 20, that is 268435456 bytes.
    if (platform::readRegularFile(pdf.fileName(), kMaxPrintedReportSize, &out) != platform::ReadFileOk
        || !out.startsWith("%PDF-")) {
        setError(error, tr("The PDF could not be printed."));
        return false;
    }
    platform::SaveFailure failure = platform::SaveFailure::None;
    // error is handed on, so the save can put its own text there; only a full disk and a link get
    // a clearer one below.
    if (platform::saveFileAtomically(path, out, error, &failure))
        return true;
    if (failure == platform::SaveFailure::DiskFull)
        setError(error, tr("The disk is full. The old report was kept as it was."));
    else if (failure == platform::SaveFailure::Link)
        setError(error, tr("The report file is a link to another place, and nothing is written through a link."));
    return false;
}
