#ifndef ISO12642_PARSER_H
#define ISO12642_PARSER_H

#include "ISO12642_Scanner.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// Types of header keywords: the token kind their value must have.
struct Keyword
{
    enum Type { String = 1, Integer = 2 };
};

// Reads one CGATS / ISO 12642 text into header keyword values, column names,
// the data format and a table of data sets. The scanner is not owned.
class ISO12642_Parser : public QObject
{
public:
    // Bounds for outside input: larger counts are a parse error.
    static constexpr int kMaxFields = 2000;
    static constexpr int kMaxSets = 200000;
    static constexpr qint64 kMaxValues = 4000000;

    explicit ISO12642_Parser(ISO12642_Scanner& scanner);
    ~ISO12642_Parser() override;

    virtual bool defineColumn(const QString& name, bool userDefined);
    virtual QStringList getDefinedColumns() const;
    virtual bool addColumn(int index, const QString& name);
    virtual int columnIndex(const QString& name) const;
    virtual void resizeToNumberOfSets(int sets);
    virtual bool setColumnValue(int row, const QString& column, const QString& value);
    virtual bool setColumnValue(int row, int column, const QString& value);
    virtual QString getColumnValue(int row, const QString& column);
    virtual QString getColumnValue(int row, int column);
    virtual bool setNumberOfFields(int fields);
    virtual bool setNumberOfSets(int sets);
    virtual bool addKeywordValue(const QString& keyword, const QString& value);
    // 0 on success, -1 on failure; the reasons are in parseErrorText.
    virtual int parse();
    virtual void ParseError(const QString& message);
    // Maker's blocks; -1 = not handled. Leaves `token` on the first token not consumed.
    virtual int parse_specific_symbol(const QString& symbol);

    QStringList getOrderedColumns() const;
    int parse_data_format();
    int parse_data();

    QStringList getUserColumns() const { return userColumns; }
    QStringList getStandardKeywords() const { return standardKeywords; }
    Keyword::Type keywordType(const QString& name) const;
    int dataRowCount() const { return dataRows.size(); }

    int numberOfFields;
    int numberOfSets;
    QString parseErrorText;
    QMap<QString, QString> keywordValues;

protected:
    // Locale-free number conversions of token texts (prefix read as atoi/atof do).
    static int tokenToInt(const char* text);
    static double tokenToDouble(const char* text);
    // Current token text as UTF-8.
    QString tokenText() const;

    ISO12642_Scanner& scanner;
    ISO12642_Scanner::Token_t token;
    bool dataFormatParsed;
    bool dataParsed;
    QMap<QString, Keyword::Type> keywordTypes;
    QStringList standardKeywords;
    QStringList userColumns;
    QStringList definedColumns;
    QSet<QString> definedColumnSet; // membership of definedColumns
    QMap<QString, int> columnIndices;
    QVector<QVector<QString>> dataRows;
};

#endif // ISO12642_PARSER_H
