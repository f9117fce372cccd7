/*
 * Reads a tokenised CGATS / ISO 12642 text into header keywords, a column map and a table of
 * strings. parse() runs the main loop with one token of lookahead in the shared member token, and
 * hands the two block types to parse_data_format() and parse_data(). The format block maps column
 * names to positions and fixes the field count, so it must come before the data block, which fills
 * the table row by row. The getters then look up cells by row and column name or index. Error
 * messages pile up in one text, while the return value of parse() alone tells whether a table was
 * read.
 */
#include "ISO12642_Parser.h"

#include <charconv>
#include <climits>
#include <cstring>

#include <QDebug>
#include "TraceLog.h"

namespace {

// Header keywords known from the start, all taking a quoted string.
const char* const kBuiltinKeywords[] = {
    "FILE_DESCRIPTOR", "ORIGINATOR", "DESCRIPTOR", "CREATED", "INSTRUMENTATION",
    "MEASUREMENT_SOURCE", "PRINT_CONDITIONS", "CONTROL_REFERENCE_FILE_NAME",
    "CERTIFY_REFERENCE_FILE_NAME", "GAIN_REFERENCE_FILE_NAME", "FILTER_STATUS",
    "MANUFACTURER", "PROD_DATE", "SERIAL", "MATERIAL", "NUMBER_OF_FIELDS", "NUMBER_OF_SETS"
};

// Known before any text is read. A name outside this list is still accepted, because
// parse_data_format() defines it when it meets it.
const char* const kStandardColumns[] = {
    "SAMPLE_ID", "STRING", "CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "D_RED", "D_GREEN",
    "D_BLUE", "D_VIS", "GAIN_C", "GAIN_M", "GAIN_Y", "GAIN_K", "SPECTRAL_NM", "SPECTRAL_PCT",
    "XYZ_X", "XYZ_Y", "XYZ_Z", "XYY_X", "XYY_Y", "XYY_PY", "LAB_L", "LAB_A", "LAB_B",
    "LAB_C", "LAB_H", "LAB_DE", "STDEV_X", "STDEV_Y", "STDEV_Z", "STDEV_L", "STDEV_A",
    "STDEV_B", "STDEV_DE"
};

// The maker's header line: this word, then the four below.
const char kMakerWord[] = "Korvelmark";
const char* const kMakerHeader[] = { "Velt", "lux", "Reference", "File" };

// Rows added beyond the one written when a value lands past the table.
const int kRowGrowth = 100;

} // namespace

// A count of -1 means "not stated yet": the format and data blocks then derive it from what they
// read. Zero is different, as parse() refuses a block whose count is zero.
ISO12642_Parser::ISO12642_Parser(ISO12642_Scanner& s)
    : QObject(nullptr)
    , numberOfFields(-1)
    , numberOfSets(-1)
    , scanner(s)
    , token(ISO12642_Scanner::END_OF_TEXT)
    , dataFormatParsed(false)
    , dataParsed(false)
{
    for (const char* k : kBuiltinKeywords) {
        keywordTypes.insert(QString::fromLatin1(k), Keyword::String);
        standardKeywords.append(QString::fromLatin1(k));
    }
    for (const char* c : kStandardColumns)
        defineColumn(QString::fromLatin1(c), false);
}

ISO12642_Parser::~ISO12642_Parser() = default;

// Reads the leading number and ignores what follows, so "12abc" gives 12. Text without a number, a
// leading blank or a plus sign gives 0. Values too large or small are clamped, not wrapped:
// "3000000000" fits long long but returns INT_MAX.
int ISO12642_Parser::tokenToInt(const char* text)
{
    if (!text)
        return 0;
    const char* end = text + std::strlen(text);
    long long value = 0;
    const auto r = std::from_chars(text, end, value);
    if (r.ec == std::errc::result_out_of_range)
        return text[0] == '-' ? INT_MIN : INT_MAX;
    if (r.ec != std::errc())
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

// Uses from_chars so that the decimal point does not depend on the locale. Parsing stops at the
// first foreign character, so "1,5" gives 1.0; text without a number or out of range gives 0.0.
double ISO12642_Parser::tokenToDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const auto r = std::from_chars(text, end, value);
    if (r.ec != std::errc())
        return 0.0;
    return value;
}

// Makes a copy, so the text outlives the next scan(); parse() relies on this when it reads ahead.
QString ISO12642_Parser::tokenText() const
{
    return QString::fromUtf8(scanner.dataAsCharPtr());
}

// The list keeps the order of definition and any repeats, the set answers membership quickly. Both
// must be filled together, since addColumn() checks only the set.
bool ISO12642_Parser::defineColumn(const QString& name, bool userDefined)
{
    definedColumns.append(name);
    definedColumnSet.insert(name);
    if (userDefined)
        userColumns.append(name);
    return true;
}

QStringList ISO12642_Parser::getDefinedColumns() const
{
    return definedColumns;
}

// Only a defined name gets a position. A name that occurs twice keeps the later index, so lookups
// by name then reach the later column.
bool ISO12642_Parser::addColumn(int index, const QString& name)
{
    if (!definedColumnSet.contains(name))
        return false;
    columnIndices[name] = index;
    return true;
}

int ISO12642_Parser::columnIndex(const QString& name) const
{
    return columnIndices.value(name, -1);
}

Keyword::Type ISO12642_Parser::keywordType(const QString& name) const
{
    return keywordTypes.value(name, Keyword::Type(0));
}

// Only ever grows the table; a count of -1 therefore adds nothing. New rows get their width from
// numberOfFields at this moment, so the field count must be settled before the first call.
void ISO12642_Parser::resizeToNumberOfSets(int sets)
{
    // The table never holds more than kMaxValues strings.
    const qint64 width = numberOfFields > 0 ? numberOfFields : 1;
    // Computed in 64 bits and capped twice: by the set limit plus one growth step, and by how many
    // rows of this width fit into kMaxValues.
    qint64 rows = qMin<qint64>(sets, kMaxSets + kRowGrowth);
    rows = qMin<qint64>(rows, kMaxValues / width);
    if (dataRows.size() >= rows)
        return;
    const int fields = numberOfFields > 0 ? numberOfFields : 0;
    dataRows.reserve(int(rows));
    while (dataRows.size() < rows)
        dataRows.append(QVector<QString>(fields));
}

// An unknown column name becomes index -1, which the overload below refuses.
bool ISO12642_Parser::setColumnValue(int row, const QString& column, const QString& value)
{
    return setColumnValue(row, columnIndex(column), value);
}

bool ISO12642_Parser::setColumnValue(int row, int column, const QString& value)
{
    if (row < 0 || column < 0 || row >= kMaxSets)
        return false;
    // Growing in steps spares a resize for each row when the set count is unknown: a value for row
    // 0 of an empty table creates 100 rows, one for row 100 makes it 200. The table can thus hold
    // more rows than numberOfSets, the surplus being empty.
    if (row >= dataRows.size())
        resizeToNumberOfSets(row + kRowGrowth);
    // The value cap can leave the table shorter than asked for, so the row has to be checked again
    // before it is accessed.
    if (row >= dataRows.size())
        return false;
    QVector<QString>& r = dataRows[row];
    if (column < r.size()) {
        r[column] = value;
        return true;
    }
    qCDebug(lcTrace, "illegal col %d (row %d)!", column, row);
    return false;
}

QString ISO12642_Parser::getColumnValue(int row, const QString& column)
{
    return getColumnValue(row, columnIndex(column));
}

// Outside the table the result is a null string, as it is for a cell that was never written.
QString ISO12642_Parser::getColumnValue(int row, int column)
{
    if (row < 0 || column < 0 || row >= dataRows.size())
        return QString();
    const QVector<QString>& r = dataRows.at(row);
    if (column >= r.size())
        return QString();
    return r.at(column);
}

bool ISO12642_Parser::setNumberOfFields(int fields)
{
    numberOfFields = fields;
    return true;
}

bool ISO12642_Parser::setNumberOfSets(int sets)
{
    numberOfSets = sets;
    return true;
}

// Repeated keywords are joined without a separator: "A" followed by "B" is stored as "AB".
bool ISO12642_Parser::addKeywordValue(const QString& keyword, const QString& value)
{
    // Appended in place: a keyword repeated many times stays linear.
    QString& stored = keywordValues[keyword];
    if (stored.isNull())
        stored = value;
    else
        stored.append(value);
    return true;
}

// Turns the name-to-index map round into a list by position. Repeated names leave fewer entries
// than columns, so an index can reach n or beyond; the range check keeps such an index from
// writing past the list, and a position without a name stays empty.
QStringList ISO12642_Parser::getOrderedColumns() const
{
    QStringList ordered;
    const int n = columnIndices.size();
    ordered.reserve(n);
    for (int i = 0; i < n; ++i)
        ordered.append(QString());
    for (auto it = columnIndices.cbegin(); it != columnIndices.cend(); ++it) {
        if (it.value() >= 0 && it.value() < n)
            ordered[it.value()] = it.key();
    }
    return ordered;
}

// Only records the message; whether parsing stops is decided by the caller's own return.
void ISO12642_Parser::ParseError(const QString& message)
{
    parseErrorText += message;
    parseErrorText += QLatin1Char('\n');
    qCDebug(lcTrace, "ERROR in line %d:<%s>", scanner.lineNumber() - 1, qUtf8Printable(message));
}

// A negative result marks the symbol as unknown, which parse() reports before it goes on with the
// next token.
int ISO12642_Parser::parse_specific_symbol(const QString& /*symbol*/)
{
    return -1;
}

int ISO12642_Parser::parse()
{
    token = scanner.scan();
    if (token == ISO12642_Scanner::END_OF_TEXT) {
        ParseError(QStringLiteral("no data, file empty?"));
        return -1;
    }

    // The first token is compared with the maker's word and otherwise dropped, so any identifier
    // is accepted. Only after the maker's word must the four further words follow, exactly and in
    // order.
    const bool makerHeader = std::strcmp(scanner.dataAsCharPtr(), kMakerWord) == 0;
    token = scanner.scan();
    if (makerHeader) {
        for (const char* word : kMakerHeader) {
            if (token != ISO12642_Scanner::SYMBOL || std::strcmp(scanner.dataAsCharPtr(), word) != 0) {
                ParseError(QStringLiteral("This is not a valid Velt file"));
                return -1;
            }
            token = scanner.scan();
        }
    }

    while (token != ISO12642_Scanner::END_OF_TEXT) {
        // From here on current and text describe the token being handled, while token is already
        // the one after it. Each case that uses up the following token must scan once more, or it
        // would be handled again as a statement of its own.
        const ISO12642_Scanner::Token_t current = token;
        const QString text = tokenText();
        token = scanner.scan();

        switch (current) {
        case ISO12642_Scanner::SYMBOL:
            if (keywordTypes.contains(text)) {
                const Keyword::Type type = keywordTypes.value(text);
                if ((token == ISO12642_Scanner::STRING && type == Keyword::String)
                    || (token == ISO12642_Scanner::INTEGER && type == Keyword::Integer)) {
                    addKeywordValue(text, tokenText());
                    token = scanner.scan();
                } else {
                    ParseError(QStringLiteral("illegal keyword value for %1 in line %2")
                                   .arg(text, QString::number(scanner.lineNumber())));
                    return -1;
                }
            } else if (parse_specific_symbol(text) < 0) {
                ParseError(QStringLiteral("illegal keyword: <%1>").arg(text));
            }
            break;
        case ISO12642_Scanner::NUMBER_OF_FIELDS:
        case ISO12642_Scanner::NUMBER_OF_SETS: {
            if (token != ISO12642_Scanner::INTEGER)
                return -1;
            const bool fields = current == ISO12642_Scanner::NUMBER_OF_FIELDS;
            const int value = tokenToInt(scanner.dataAsCharPtr());
            const int limit = fields ? kMaxFields : kMaxSets;
            // Only the upper bound is tested here. Zero and numbers below -1 are stored and then
            // refused when the matching block begins.
            if (value > limit) {
                ParseError(QStringLiteral("%1 %2 is out of range")
                               .arg(QLatin1String(fields ? "NUMBER_OF_FIELDS" : "NUMBER_OF_SETS"),
                                    tokenText()));
                return -1;
            }
            if (fields) {
                numberOfFields = value;
                setNumberOfFields(value);
            } else {
                numberOfSets = value;
                setNumberOfSets(value);
            }
            token = scanner.scan();
            break;
        }
        case ISO12642_Scanner::BEGIN_DATA_FORMAT:
            // The block parser starts at the first token after BEGIN_DATA_FORMAT and stops on
            // END_DATA_FORMAT without passing it, hence the scan after it returns. The data block
            // works the same way.
            if (numberOfFields > 0 || numberOfFields == -1) {
                if (parse_data_format() < 0)
                    return -1;
                token = scanner.scan();
            } else {
                ParseError(QStringLiteral("NUMBER_OF_FIELDS has to be defined before BEGIN_DATA_FORMAT"));
                return -1;
            }
            break;
        case ISO12642_Scanner::BEGIN_DATA:
            if (!dataFormatParsed) {
                ParseError(QStringLiteral("BEGIN_DATA_FORMAT is needed before BEGIN_DATA"));
                return -1;
            }
            if (numberOfSets > 0 || numberOfSets == -1) {
                if (parse_data() < 0)
                    return -1;
                token = scanner.scan();
            } else {
                ParseError(QStringLiteral("NUMBER_OF_SETS has to be defined before BEGIN_DATA"));
                return -1;
            }
            break;
        // The declared name is registered twice: as a header keyword that takes a quoted string,
        // and as a user-defined column. It may therefore appear later in the header or in the
        // format block.
        case ISO12642_Scanner::KEYWORD: {
            const QString name = tokenText();
            keywordTypes[name] = Keyword::String;
            if (!defineColumn(name, true)) {
                ParseError(QStringLiteral("failed to define column"));
                return -1;
            }
            token = scanner.scan();
            break;
        }
        // Stray tokens outside a block, such as a number or string with no keyword before it, are
        // skipped without a message.
        default:
            break;
        }
    }

    // Missing header entries are reported but do not fail the parse: with a complete data block
    // the result is still 0, even though the error text is not empty.
    if (keywordValues.value(QStringLiteral("ORIGINATOR")).isNull())
        ParseError(QObject::tr("ORIGINATOR is missing"));
    if (keywordValues.value(QStringLiteral("DESCRIPTOR")).isNull()
        && keywordValues.value(QStringLiteral("FILE_DESCRIPTOR")).isNull())
        ParseError(QObject::tr("DESCRIPTOR is missing"));
    if (keywordValues.value(QStringLiteral("CREATED")).isNull())
        ParseError(QObject::tr("CREATED is missing"));

    if (dataParsed)
        return 0;
    ParseError(QStringLiteral("NUMBER_OF_FIELDS, DATA_FORMAT, NUMBER_OF_SETS, DATA is missing"));
    return -1;
}

// The position of a name in the block becomes its column index, counted from 0. The block ends
// successfully only at END_DATA_FORMAT; any other token that is not a name, including the end of
// the text, fails.
int ISO12642_Parser::parse_data_format()
{
    int i = 0;
    for (;;) {
        if (token == ISO12642_Scanner::SYMBOL || token == ISO12642_Scanner::STRING) {
            // Needed because a text that states no NUMBER_OF_FIELDS has not passed the limit check
            // in parse().
            if (i >= kMaxFields) {
                ParseError(QStringLiteral("too many columns in DATA_FORMAT"));
                return -1;
            }
            const QString name = tokenText();
            // Must come before addColumn(), which refuses names that are not defined.
            if (!definedColumnSet.contains(name))
                defineColumn(name, false);
            if (!addColumn(i, name)) {
                ParseError(QStringLiteral("failed to add undefined Column '%1'").arg(name));
                return -1;
            }
            token = scanner.scan();
            ++i;
        } else if (token == ISO12642_Scanner::END_DATA_FORMAT) {
            // An unstated count is taken from the names read; a stated one must match exactly.
            if (numberOfFields == -1)
                numberOfFields = i;
            else if (i != numberOfFields)
                return -1;
            dataFormatParsed = true;
            return 0;
        } else {
            return -1;
        }
    }
}

// Fills the table purely by counting values: after numberOfFields of them the next row starts.
// With 3 fields, the seventh value lands in row 2, column 0.
int ISO12642_Parser::parse_data()
{
    // Without fields no value has a place and no set count can be derived.
    if (numberOfFields <= 0) {
        ParseError(QStringLiteral("DATA_FORMAT defines no field"));
        return -1;
    }
    // Widened to 64 bits before multiplying, as the product of two valid counts need not fit an
    // int.
    if (numberOfSets > 0 && qint64(numberOfFields) * numberOfSets > kMaxValues) {
        ParseError(QStringLiteral("too many data values"));
        return -1;
    }
    // Allocates all rows at once when the set count is known; with -1 it does nothing and
    // setColumnValue() grows the table on the way.
    resizeToNumberOfSets(numberOfSets);

    int row = 0;
    int column = 0;
    qint64 count = 0;
    for (;;) {
        switch (token) {
        case ISO12642_Scanner::SYMBOL:
        case ISO12642_Scanner::STRING:
        case ISO12642_Scanner::INTEGER:
        case ISO12642_Scanner::FLOAT: {
            if (row >= kMaxSets || count >= kMaxValues) {
                ParseError(QStringLiteral("too many data values"));
                return -1;
            }
            if (!setColumnValue(row, column, tokenText())) {
                // Indexed by the token value, so the four value tokens must be numbered 1 to 4 in
                // the order symbol, string, integer, float. Renumbering them in the scanner means
                // changing this table too.
                static const char* const kFailed[] = {
                    "", "addSymbolValue failed", "addStringValue failed",
                    "addIntegerValue failed", "addFloatValue failed"
                };
                ParseError(QLatin1String(kFailed[token]));
            }
            token = scanner.scan();
            ++column;
            if (column >= numberOfFields) {
                column = 0;
                ++row;
            }
            // Counts values that could not be stored as well, so a failed store does not shift the
            // cells after it or upset the final count.
            ++count;
            break;
        }
        case ISO12642_Scanner::END_DATA:
            // The division rounds down, and the comparison below then exposes an incomplete last
            // row: with 4 fields, 12 values give 3 sets and pass, 13 also give 3 but 13 is not 12.
            // An empty block with no stated count gives 0 sets and passes.
            if (numberOfSets == -1)
                numberOfSets = int(count / numberOfFields);
            if (count == qint64(numberOfFields) * numberOfSets) {
                dataParsed = true;
                return 0;
            }
            qCDebug(lcTrace, "NUMBER_OF_FIELDS %d", numberOfFields);
            qCDebug(lcTrace, "NUMBER_OF_SETS   %d", numberOfSets);
            qCDebug(lcTrace, "number of values %lld", static_cast<long long>(count));
            ParseError(QStringLiteral("illegal number of data sets"));
            return -1;
        default:
            return -1;
        }
    }
}
