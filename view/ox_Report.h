#ifndef OX_REPORT_H
#define OX_REPORT_H

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include "ox_ReportRecord.h"

class QChar;

// The PDF report of one profile: an HTML document made from a fixed template
// whose "$" symbols are replaced by labels and record values (every text
// escaped), laid out by a web page without scripts, plugins or network and
// printed to an A4 PDF. One object per report; the date of its heading is
// taken at construction. GUI thread only (save runs a nested event loop).
class ox_Report : public QObject
{
    Q_OBJECT

public:
    ox_Report();

    void setRecord(const ox_ReportRecord& record);
    const ox_ReportRecord& record() const { return m_record; }

    // The whole HTML document of the record; the patch table starts again on
    // a new page, with its heads, at each row index in pageStarts.
    QString document(const QVector<int>& pageStarts = QVector<int>()) const;
    // Writes the PDF to path through a temporary file in the same folder; the
    // HTML work file lies in the private work folder under a unique name and
    // is removed. False (reason in error, optional) when nothing was written;
    // an old file at path then stays as it was.
    bool save(const QString& path, QString* error = nullptr) const;

    // The PDF's title: the report's heading and the profile name.
    QString documentTitle() const;

    // text with every symbol replaced; index is the row number (0 outside the
    // patch rows) and row the patch row (null outside the patch rows).
    QString replaceVariableFields(const QString& text, int index, const ox_ReportPatch* row) const;
    // The value of one symbol, HTML-escaped where it is text; empty for an unknown name.
    QString lookupSymbol(const QString& name, int index, const ox_ReportPatch* row) const;
    bool isSymbolChar(const QChar& c) const;

private:
    void initReportSymbols();

    QMap<QString, QString> m_symbols;
    ox_ReportRecord m_record;
};

#endif // OX_REPORT_H
