// Shared helpers of the chart-model tests and benchmarks, and the test-wide
// set-up: debug messages are dropped.
#include "ChartTestSupport.h"

#include <cstdio>

#include <QFile>
#include <QtGlobal>

#include "target.h"

namespace charttest {

QString argyllReferencePath()
{
    return QStringLiteral("/usr/share/color/argyll/ref/ColorChecker.cie");
}

// An empty array stands for a file that can't be opened as well as for an empty file, so a caller
// can't tell the two apart.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// True needs both the open and a full-length write; a failed open skips the write, and a short
// count or -1 gives false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString colorCheckerDefinition()
{
    return QString::fromLatin1(fileBytes(QStringLiteral(OSTREL_TEST_DATA_DIR "/chart/ColorChecker24_definition.txt")));
}

QString colorCheckerReference()
{
    return QString::fromLatin1(fileBytes(argyllReferencePath()));
}

QString cgats(const QStringList& format, const QList<QStringList>& rows, const QString& extraHeader)
{
    // extraHeader goes in as it is, so it has to bring its own line ends. Both counts come from
    // the list sizes; the row lengths aren't compared with format.
    QString text = QStringLiteral("IS12642\nORIGINATOR \"tests\"\n") + extraHeader;
    text += QStringLiteral("NUMBER_OF_FIELDS %1\nBEGIN_DATA_FORMAT\n").arg(format.size());
    text += format.join(QLatin1Char('\t'));
    text += QStringLiteral("\nEND_DATA_FORMAT\nNUMBER_OF_SETS %1\nBEGIN_DATA\n").arg(rows.size());
    for (const QStringList& r : rows)
        text += r.join(QLatin1Char('\t')) + QLatin1Char('\n');
    text += QStringLiteral("END_DATA\n");
    return text;
}

// Sets the grid size before any load. -1 also marks a reference that refIsISO12642 rejects, in
// which case neither the reference nor the definition is loaded.
int loadChart(Target& target, const QString& definition, const QString& reference, int rows, int columns)
{
    target.rows(rows);
    target.columns(columns);
    if (!target.refIsISO12642(reference))
        return -1;
    int result = target.loadReferenceFromISO12642(reference, 1);
    if (result == 0)
        result = target.loadDefFromISO12642(definition);
    if (result == 0)
        result = target.loadReferenceFromISO12642(reference, 2);
    return result;
}

} // namespace charttest

namespace {

// Warnings and more severe messages still reach stderr, without Qt's usual prefix or pattern.
void dropDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

struct Setup {
    Setup()
    {
        qInstallMessageHandler(dropDebug);
    }
};

// Its constructor installs the handler during static initialisation, so no test has to call
// anything.
const Setup kSetup;

} // namespace
