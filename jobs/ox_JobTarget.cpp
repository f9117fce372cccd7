// Target loading of a job: the chart model of the current target from its
// definition and reference texts, column-ordered texts put in row order, and
// the kind of the current chart file.
#include "ox_Job.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "ISO12642_Parser.h"
#include "ISO12642_QFile_Scanner.h"
#include "PlatformReadFile.h"
#include "ox_targetInfo.h"
#include "patchif.h"

namespace {

// Codes of loadTarget besides the chart model's own.
const int kNotIso12642 = 5;
const int kReferenceParseError = 6;
const int kDefinitionParseError = 7;
const int kModelParseError = 5;
// Modes of the reference loader: count the data sets, fill the patches.
const unsigned int kCountSets = 1;
const unsigned int kFillReference = 2;
// Camera profile type "Repro+" of the expert settings.
const int kProfileTypeReproPlus = 4;

const char kLayoutTLR[] = "TLR";
const char kLayoutTRR[] = "TRR";

// Lines without empty ones and without "#" comments.
QStringList dataLines(const QString& text)
{
    static const QRegularExpression kLineEnd(QStringLiteral("[\r\n]|\r\n"));
    QStringList lines = text.split(kLineEnd, Qt::SkipEmptyParts);
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(QLatin1Char('#')))
            lines.removeAt(i);
    }
    return lines;
}

// The data block: begin = the BEGIN_DATA line after the last BEGIN_DATA_...
// (format) line, end = the first END_DATA line at least two lines later.
bool findDataBlock(const QStringList& lines, int& begin, int& end)
{
    int from = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1String("BEGIN_DATA_"), Qt::CaseInsensitive))
            from = i + 1;
    }
    begin = -1;
    for (int i = from; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1String("BEGIN_DATA"), Qt::CaseInsensitive)) {
            begin = i;
            break;
        }
    }
    if (begin < 0)
        return false;
    end = -1;
    for (int i = begin + 2; i < lines.size(); ++i) {
        if (lines[i].contains(QLatin1String("END_DATA"), Qt::CaseInsensitive)) {
            end = i;
            break;
        }
    }
    return end >= 0;
}

// Stored position of the patch in row r, column c of a column-ordered layout.
int storedPosition(bool fromRight, int rows, int columns, int r, int c)
{
    return (fromRight ? columns - 1 - c : c) * rows + r;
}

// Number of patches of the chart model.
qint64 patchCount(const TargetIF* model)
{
    qint64 count = 0;
    while (model->patch(static_cast<unsigned int>(count)))
        ++count;
    return count;
}

} // namespace

void ox_Job::cleanupCGATS(QString& text)
{
    static const QRegularExpression kLineEnd(QStringLiteral("[\r\n]|\r\n"));
    QStringList lines = text.split(kLineEnd, Qt::SkipEmptyParts);
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char('"')))
            line.remove(0, 1);
        if (line.endsWith(QLatin1Char('"')))
            line.chop(1);
        line.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    text = lines.join(QLatin1Char('\n'));
}

// A layout whose rows x columns does not match the patches is left alone, as
// is a data block with another number of lines.
bool ox_Job::convertDefToTLC(const QString& layout, QString& text) const
{
    const bool tlr = layout == QLatin1String(kLayoutTLR);
    const bool trr = layout == QLatin1String(kLayoutTRR);
    const ox_targetInfo* info = currentTargetInfo();
    if ((!tlr && !trr) || !info || !info->hasUsableLayout())
        return false;
    const int rows = info->rows;
    const int columns = info->columns;
    const int patches = info->patches;

    QStringList lines = dataLines(text);
    int begin = 0;
    int end = 0;
    if (!findDataBlock(lines, begin, end) || end - begin - 1 != patches)
        return false;

    QStringList reordered;
    reordered.reserve(patches);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            reordered.append(lines[begin + 1 + storedPosition(trr, rows, columns, r, c)]);
    }
    for (int i = 0; i < patches; ++i)
        lines[begin + 1 + i] = reordered[i];
    text = lines.join(QLatin1Char('\n'));
    return true;
}

// Ignored patches have no reference line: their cells are skipped both when
// reading (column by column) and when writing (row by row). A layout whose
// rows x columns is not the chart's patch count is left alone.
bool ox_Job::convertRefToTLC(const QString& layout, QString& text)
{
    if (layout != QLatin1String(kLayoutTLR))
        return false;
    TargetIF* model = target();
    const int rows = model->rows();
    const int columns = model->columns();
    if (rows <= 0 || columns <= 0 || static_cast<qint64>(rows) * columns != patchCount(model))
        return false;

    auto measured = [model](int c, int r) {
        const PatchIF* patch = model->patch(static_cast<unsigned int>(c), static_cast<unsigned int>(r));
        return patch && patch->type() != PatchIF::PatchIgnore;
    };
    int count = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            count += measured(c, r) ? 1 : 0;
    }

    QStringList lines = dataLines(text);
    int begin = 0;
    int end = 0;
    if (!findDataBlock(lines, begin, end) || end - begin - 1 != count)
        return false;

    QVector<QString> cells(rows * columns);
    int next = begin + 1;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            if (measured(c, r))
                cells[r * columns + c] = lines[next++];
        }
    }
    next = begin + 1;
    for (const QString& cell : cells) {
        if (!cell.isEmpty())
            lines[next++] = cell;
    }
    text = lines.join(QLatin1Char('\n'));
    return true;
}

int ox_Job::loadTarget(bool reorderReference)
{
    const ox_targetInfo* info = currentTargetInfo();
    if (!info)
        return kNotIso12642;
    TargetIF* model = target();

    QString reference = info->referenceData;
    if (reference.isEmpty())
        reference = info->readRefData();
    cleanupCGATS(reference);
    if (!model->refIsISO12642(reference))
        return kNotIso12642;
    int code = model->loadReferenceFromISO12642(reference, kCountSets);
    if (code == kModelParseError)
        return kReferenceParseError;
    if (code != 0)
        return code;

    QString definition = info->targetDefinition;
    if (info->fieldOrder == QLatin1String(kLayoutTRR))
        convertDefToTLC(QLatin1String(kLayoutTRR), definition);
    else if (info->fieldOrder == QLatin1String(kLayoutTLR))
        convertDefToTLC(QLatin1String(kLayoutTLR), definition);
    code = model->loadDefFromISO12642(definition);
    if (code == kModelParseError)
        return kDefinitionParseError;
    if (code != 0)
        return code;

    if (reorderReference)
        convertRefToTLC(QLatin1String(kLayoutTLR), reference);
    code = model->loadReferenceFromISO12642(reference, kFillReference);
    if (code != 0)
        return code;

    if (isRawImages() && !isC1InsteadOfDCP() && m_expertSettings.profileTypeCameraVal() == kProfileTypeReproPlus)
        model->ACRCorrectLightness();
    return 0;
}

// The grid walks rows x columns cells: a layout that is not the chart's
// patches leaves the model without cells and the target unusable.
bool ox_Job::updateTarget()
{
    const ox_targetInfo* info = currentTargetInfo();
    if (!info)
        return false;
    TargetIF* model = target();
    const bool usable = info->hasUsableLayout();
    model->rows(usable ? info->rows : 0);
    model->columns(usable ? info->columns : 0);
    const bool loaded = usable && loadTarget(false) == 0;
    if (static_cast<qint64>(model->rows()) * model->columns() != patchCount(model)) {
        model->rows(0);
        model->columns(0);
        return false;
    }
    return loaded;
}

bool ox_Job::isChartImageFileICC() const
{
    return QFileInfo(chartImageFilePath(-1)).suffix().toLower() == QLatin1String("icc");
}

bool ox_Job::isChartImageFileTxt() const
{
    return QFileInfo(chartImageFilePath(-1)).suffix().toLower() == QLatin1String("txt");
}

bool ox_Job::isChartImageFileTxtForDCP() const
{
    if (!isChartImageFileTxt())
        return false;
    // A chart text that is no regular file is never waited on (a FIFO would stop the window).
    QFile file;
    if (platform::openRegularFile(chartImageFilePath(-1), ox_targetInfo::kMaxReferenceFileSize, &file)
        != platform::ReadFileOk)
        return false;
    ISO12642_QFile_Scanner scanner(&file);
    ISO12642_Parser parser(scanner);
    if (parser.parse() != 0)
        return false;
    return parser.keywordValues.value(QStringLiteral("DESCRIPTOR")).contains(QLatin1String("DCP Profile"));
}
