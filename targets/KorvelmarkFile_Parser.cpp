/*
 * Adds the spectrum, linearization and patch-position blocks to the CGATS parser. The constructor
 * registers the known columns, and parse_specific_symbol then routes a block's opening symbol to
 * its handler. The handlers share the scanner and the one-token lookahead in token: on entry it
 * already holds the token after the keyword, and on success it is left on the first token not
 * consumed. They return 0 on success and -1 on failure.
 */
#include "KorvelmarkFile_Parser.h"

#include <cstring>

namespace {

// Spectral columns known from the start: R_300 to R_800 every 5 nm.
const int kSpectralFirstNm = 300;
const int kSpectralLastNm = 800;
const int kSpectralStepNm = 5;

const char* const kCmyColumns[] = { "CMY_C", "CMY_M", "CMY_Y" };

// Colour symbols of the linearization block, in colour-index order.
const char* const kLinearizationSymbols[] = { "CYAN:", "MAGENTA:", "YELLOW:", "BLACK:" };
// Must keep the order of kLinearizationSymbols, because the position in either list is the row
// index into linearization.
const char* const kColorNames[] = { "CYAN", "MAGENTA", "YELLOW", "BLACK" };

QString spectralName(qint64 nm)
{
    return QStringLiteral("R_%1").arg(nm);
}

} // namespace

// The spectrum members hold -1 until a spectrum block or a setter gives them a value.
KorvelmarkFile_Parser::KorvelmarkFile_Parser(ISO12642_Scanner& s)
    : ISO12642_Parser(s)
    , spectrumStart_(-1)
    , spectrumEnd_(-1)
    , spectrumInc_(-1)
    , spectrumCol_(-1)
{
    setNumberOfFields(-1);
    setNumberOfSets(-1);
    for (const char* c : kCmyColumns)
        defineColumn(QString::fromLatin1(c), false);
    // Both ends are included, which makes 101 columns; a spectrum block can add columns on another
    // grid later.
    for (int nm = kSpectralFirstNm; nm <= kSpectralLastNm; nm += kSpectralStepNm)
        defineColumn(spectralName(nm), false);
    for (int c = 0; c < kColors; ++c) {
        linearizationPresent[c] = false;
        for (int i = 0; i < kLinearizationValues; ++i)
            linearization[c][i] = 0.0;
    }
}

KorvelmarkFile_Parser::~KorvelmarkFile_Parser() = default;

// An unknown symbol gives -1, the same value as a block that failed, so the result alone does not
// tell the two apart.
int KorvelmarkFile_Parser::parse_specific_symbol(const QString& symbol)
{
    if (symbol == QLatin1String("LINEARIZATION:"))
        return parse_LINEARIZATION();
    if (symbol == QLatin1String("BEGIN_SPECTRUM"))
        return parse_SPECTRUM();
    if (symbol == QLatin1String("RELATIVE_PATCH_POSITIONS_TR_YF"))
        return parse_RELATIVE_PATCH_POSITIONS_TR_YF();
    return -1;
}

// When no string follows the keyword, patchPositions keeps its value and the result is still 0.
int KorvelmarkFile_Parser::parse_RELATIVE_PATCH_POSITIONS_TR_YF()
{
    // The string itself is left for parse() to skip.
    if (token == ISO12642_Scanner::STRING)
        patchPositions = tokenText();
    return 0;
}

// Reads the integer after a keyword and moves token past it, ready for the loop in parse_SPECTRUM.
// The name is passed in for the messages because the scanner already stands on the next token when
// the type check fails. On failure target and seen stay unchanged.
int KorvelmarkFile_Parser::readSpectrumValue(const char* name, bool& seen, int& target)
{
    if (seen) {
        ParseError(QStringLiteral("%1 is already defined").arg(QLatin1String(name)));
        return -1;
    }
    token = scanner.scan();
    if (token != ISO12642_Scanner::INTEGER) {
        ParseError(QStringLiteral("INTEGER required as parameter of %1").arg(QLatin1String(name)));
        return -1;
    }
    target = tokenToInt(scanner.dataAsCharPtr());
    token = scanner.scan();
    seen = true;
    return 0;
}

int KorvelmarkFile_Parser::parse_SPECTRUM()
{
    bool startSeen = false;
    bool endSeen = false;
    bool incSeen = false;
    while (token == ISO12642_Scanner::SYMBOL) {
        const char* word = scanner.dataAsCharPtr();
        if (std::strcmp(word, "END_SPECTRUM") == 0) {
            // The three values may come in any order, so completeness can be judged only here;
            // every missing one is reported before the block fails.
            if (!(startSeen && endSeen && incSeen)) {
                if (!startSeen)
                    ParseError(QStringLiteral("SPECTRUM_START is undefined"));
                if (!endSeen)
                    ParseError(QStringLiteral("SPECTRUM_END is undefined"));
                if (!incSeen)
                    ParseError(QStringLiteral("SPECTRUM_INC is undefined"));
                return -1;
            }
            // A step of 0 or less would never reach the end.
            if (spectrumInc_ <= 0) {
                ParseError(QStringLiteral("SPECTRUM_INC has to be above 0"));
                return -1;
            }
            // 64-bit values keep the difference and the last nm += inc from overflowing when the
            // file gives numbers near the int limits.
            const qint64 start = spectrumStart_;
            const qint64 end = spectrumEnd_;
            const qint64 inc = spectrumInc_;
            // Rounds up to count the steps from start up to, but not including, end: 380, 730 and
            // 10 give (350 + 9) / 10 = 35 columns, R_380 to R_720. A start at or above end gives 0
            // columns and is accepted.
            const qint64 columns = start < end ? (end - start + inc - 1) / inc : 0;
            if (columns > kMaxSpectrumColumns) {
                ParseError(QStringLiteral("too many spectral columns"));
                return -1;
            }
            // Runs only after the limit check, so an oversized range defines no columns at all.
            for (qint64 nm = start; nm < end; nm += inc)
                defineColumn(spectralName(nm), false);
            token = scanner.scan();
            return 0;
        }
        int result;
        if (std::strcmp(word, "SPECTRUM_START") == 0)
            result = readSpectrumValue("SPECTRUM_START", startSeen, spectrumStart_);
        else if (std::strcmp(word, "SPECTRUM_END") == 0)
            result = readSpectrumValue("SPECTRUM_END", endSeen, spectrumEnd_);
        else if (std::strcmp(word, "SPECTRUM_INC") == 0)
            result = readSpectrumValue("SPECTRUM_INC", incSeen, spectrumInc_);
        else {
            // Left for parse() to report; the block cannot go on past it.
            ParseError(QStringLiteral("illegal symbol in spectrum block: <%1>").arg(tokenText()));
            return -1;
        }
        if (result < 0)
            return -1;
    }
    // Reached when something other than a symbol, such as the end of the text, stands where a
    // keyword is due.
    return -1;
}

// Reads any number of rows, each a colour symbol followed by exactly ten numbers. A repeated
// colour overwrites its earlier row.
int KorvelmarkFile_Parser::parse_LINEARIZATION()
{
    while (token == ISO12642_Scanner::SYMBOL) {
        int color = -1;
        for (int c = 0; c < kColors; ++c) {
            if (std::strcmp(scanner.dataAsCharPtr(), kLinearizationSymbols[c]) == 0) {
                color = c;
                break;
            }
        }
        // A symbol that is no colour ends the block without error and stays in token for the
        // caller.
        if (color < 0)
            return 0;
        for (int i = 0; i < kLinearizationValues; ++i) {
            token = scanner.scan();
            if (token != ISO12642_Scanner::INTEGER && token != ISO12642_Scanner::FLOAT) {
                ParseError(QStringLiteral("INTERGER or FLOAT value required as linearization value"));
                // Values stored before the bad one remain in linearization.
                return -1;
            }
            setLinearization(color, i, tokenToDouble(scanner.dataAsCharPtr()));
        }
        token = scanner.scan();
    }
    return 0;
}

int KorvelmarkFile_Parser::colorIndex(const QString& name)
{
    for (int c = 0; c < kColors; ++c) {
        if (name == QLatin1String(kColorNames[c]))
            return c;
    }
    return -1;
}

// The 0.0 for an unknown colour or index equals the initial value of the table, so
// hasLinearizationForColor is needed to tell a missing row from a row of zeros.
double KorvelmarkFile_Parser::linearizationValue(const QString& color, int index) const
{
    const int c = colorIndex(color);
    if (c < 0 || index < 0 || index >= kLinearizationValues)
        return 0.0;
    return linearization[c][index];
}

void KorvelmarkFile_Parser::setLinearization(int color, int index, double value)
{
    if (color < 0 || color >= kColors || index < 0 || index >= kLinearizationValues)
        return;
    linearization[color][index] = value;
    // A single stored value is enough to mark the colour as present.
    linearizationPresent[color] = true;
}

bool KorvelmarkFile_Parser::hasLinearizationForColor(const QString& color) const
{
    const int c = colorIndex(color);
    return c >= 0 && linearizationPresent[c];
}
