/*
 * Repairs CGATS colour measurement text so that header, field names, block markers and declared
 * counts fit the content. The two free functions at the end set up a CgatsFilter, load the text
 * and call cgats_korrigieren_, which unifies line ends and field names, splits the text into
 * zeilen_, runs zeilenPass_ over it and joins the lines again. The pass hands header lines to
 * editZeile_, column names to sucheInDATA_FORMAT_ and counts to korrigiereAnzahl_. Insertions into
 * zeilen_ go through fuegeZeileEin_, which keeps the recorded line numbers right, while log_ and
 * messungen_ collect what was changed and found.
 */
#include "CgatsFilter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

// Characters that can start a token. The tokenizer relies on '#', the double quote and blanks not
// being among them.
const char* const CgatsFilter::cgats_alnum_ =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_|/-+=()[]{}<>&?!:;,.0123456789";
const char* const CgatsFilter::cgats_numerisch_ = "-+,.0123456789";
const char* const CgatsFilter::cgats_ziffer_ = "0123456789";
// Leaves out digits, signs, point and comma, so "-12.5" has no character from this set and can be
// a number, while "1e5" has one and is taken as a word.
const char* const CgatsFilter::cgats_alpha_ =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_|/=()[]{}<>&?!:;";
const char* const CgatsFilter::leer_zeichen_ = " \t\n\v\f\r";

namespace {

// Known field names, each in a 16-byte slot.
const char ss_woerter_[47][16] = {
    "SAMPLE_ID", "SAMPLE_NAME", "CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "RGB_R", "RGB_G",
    "RGB_B", "XYZ_X", "XYZ_Y", "XYZ_Z", "XYY_X", "XYY_Y", "XYY_CAPY", "LAB_L", "LAB_A",
    "LAB_B", "D_RED", "D_GREEN", "D_BLUE", "D_VIS", "D_MAJOR_FILTER", "SPECTRAL_PCT",
    "SPECTRAL_DEC", "SPECTRAL_", "nm", "SPECTRUM_", "R_", "IRR_EV", "IRR_T", "IRR_DUV",
    "LAB_C", "LAB_H", "LAB_DE", "LAB_DE_94", "LAB_DE_CMC", "LAB_DE_2000", "MEAN_DE",
    "STDEV_X", "STDEV_Y", "STDEV_Z", "STDEV_L", "STDEV_A", "STDEV_B", "STDEV_DE",
    "CHI_SQD_PAR"
};

// Misspelt field names and their fixes, applied in this order to the whole text.
const char* const kNamensKorrekturen[][2] = {
    { "SampleID", "SAMPLE_ID" },
    { "Sample_ID", "SAMPLE_ID" },
    { "SampleName", "SAMPLE_NAME" },
    { "Sample_Name", "SAMPLE_NAME" },
    { "Yxy_x", "XYY_X" },
    { "Yxy_y", "XYY_Y" },
    { "Yxy_Y", "XYY_CAPY" },
    { "Lab_L", "LAB_L" },
    { "Lab_a", "LAB_A" },
    { "Lab_b", "LAB_B" },
    { "CBTD", "CBTD___" },
    { "CBPR", "CBPR___" },
    { "CBTA", "CBTA___" },
    { "CBRO", "CBRO___" },
    { "Date:", "CREATED \"\" #" },
};

// Spectral name spellings brought to the filter's prefix, in this order.
const char* const kSpektralNamen[] = { "nm_", "nm", "SPECTRUM_", "SPECTRAL_", "NM_", "R_" };

// Column abbreviations of a bare column-name line (tab separated), in this order.
const char* const kSpaltenKuerzel[][2] = {
    { "\tC\t", "\tCMYK_C\t" },
    { "\tM\t", "\tCMYK_M\t" },
    { "\tY", "\tCMYK_Y" },
    { "\tO", "\tRGB_R" },
    { "\tG", "\tRGB_G" },
    { "\tB", "\tD_BLUE" },
    { "\tK", "\tCMYK_K" },
};

// Matched as substrings, so "DESCRIPTOR" also covers "FILE_DESCRIPTOR"; the order within the list
// doesn't matter because each hit gives the same class.
const char* const kKlasse2Woerter[] = {
    "ORIGINATOR", "DESCRIPTOR", "FILE_DESCRIPTOR", "CREATED", "MANUFACTURER", "PROD_DATE",
    "SERIAL", "MATERIAL", "INSTRUMENTATION", "MEASUREMENT_SOURCE", "PRINT_CONDITIONS",
    "CONTROL_REFERENCE_FILE_NAME", "CERTIFY_REFERENCE_FILE_NAME", "GAIN_REFERENCE_FILE_NAME"
};

const char* const kBlockWoerter[] = {
    "NUMBER_OF_FIELDS", "BEGIN_DATA_FORMAT", "END_DATA_FORMAT", "NUMBER_OF_SETS",
    "BEGIN_DATA", "END_DATA"
};

const char kStandardKennung[] = "CGATS.17";

// Line classes of sucheSchluesselwort_.
enum Klasse {
    // Block lines are left to the counting steps of zeilenPass_. KlasseCmy and KlasseCmyk lines
    // are commented out like KlasseSonst ones, but not recorded as header lines.
    KlasseBlock = 0,
    KlasseKeyword = 1,
    KlasseKopf = 2,
    KlasseSpalten = 3,
    KlasseSonst = 4,
    KlasseCmy = 6,
    KlasseCmyk = 7
};

// Plain substring test without word boundaries; haeltWort is the stricter one for block markers.
bool enthaelt(const std::string& s, const char* w)
{
    return s.find(w) != std::string::npos;
}

// Start of a line's comment part: its first '#' outside a double-quoted string, so that
// a value such as "strip #2" stays whole.
std::string::size_type kommentarAnfang(const std::string& line)
{
    bool inQuotes = false;
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        // An unclosed quote leaves inQuotes set, so a later '#' on that line still counts as text.
        if (line[i] == '"')
            inQuotes = !inQuotes;
        else if (line[i] == '#' && !inQuotes)
            return i;
    }
    return std::string::npos;
}

// Text of a line: up to its comment part.
std::string zeilenText(const std::string& line)
{
    const std::string::size_type hash = kommentarAnfang(line);
    return hash == std::string::npos ? line : line.substr(0, hash);
}

// Counterpart of zeilenText: the two parts joined give the line again, with the '#' belonging to
// this one.
std::string kommentarTeil(const std::string& line)
{
    const std::string::size_type hash = kommentarAnfang(line);
    return hash == std::string::npos ? std::string() : line.substr(hash);
}

void setzeText(std::string& line, const std::string& text)
{
    // The comment is cut from the old line before the assignment. Blanks in front of '#' belong to
    // the text part, so they are replaced along with it.
    line = text + kommentarTeil(line);
}

bool hatWortzeichen(const std::string& s)
{
    return s.find_first_of(CgatsFilter::cgats_alnum_) != std::string::npos;
}

bool istWortzeichen(char c)
{
    // strchr also finds the terminating zero, so '\0' has to be ruled out first; the same goes for
    // istLeer.
    return c != '\0' && std::strchr(CgatsFilter::cgats_alnum_, c) != nullptr;
}

bool istLeer(char c)
{
    return c != '\0' && std::strchr(CgatsFilter::leer_zeichen_, c) != nullptr;
}

// Ignores the comment part and needs a blank or the end after the word, so "BEGIN_DATA" doesn't
// match a BEGIN_DATA_FORMAT line.
bool haeltWort(const std::string& line, const char* word)
{
    std::string text = zeilenText(line);
    return sucheWort(text, word, 0) >= 0;
}

// Declared count of a count line: its second token as a number, truncated toward zero.
long long deklarierteAnzahl(const std::vector<std::string>& tokens)
{
    // A count line without a number is treated as declaring 0.
    if (tokens.size() < 2)
        return 0;
    const std::string& t = tokens[1];
    double value = 0.0;
    // from_chars ignores the locale and reads the longest numeric prefix, so "12abc" gives 12;
    // text with no leading number gives 0 through the error code.
    const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value))
        return 0;
    // Clamping keeps the cast to long long below within its range.
    if (value > 1e15)
        return 1000000000000000LL;
    if (value < -1e15)
        return -1000000000000000LL;
    return static_cast<long long>(std::trunc(value));
}

} // namespace

// Replaces matches from left to right and returns their number. Inserted text isn't searched
// again, so "CBTD" can become "CBTD___" without looping. An empty search word, a null pointer or a
// start beyond the end gives 0 and leaves s as it is.
int suchenErsetzen(std::string& s, const char* search, const char* replacement,
                   unsigned long start)
{
    if (!search || !*search || !replacement || start > s.size())
        return 0;
    const std::string::size_type searchLength = std::strlen(search);
    std::string::size_type pos = s.find(search, start);
    if (pos == std::string::npos)
        return 0;
    // One pass into a new string, so many replacements stay linear.
    std::string out(s, 0, pos);
    int count = 0;
    // s is copied from here on: first the gap up to a match, then the replacement, with from
    // moving behind the match.
    std::string::size_type from = pos;
    while (pos != std::string::npos) {
        out.append(s, from, pos - from);
        out += replacement;
        ++count;
        from = pos + searchLength;
        pos = s.find(search, from);
    }
    out.append(s, from, std::string::npos);
    s.swap(out);
    return count;
}

int suchenErsetzen(std::string& s, const std::string& search, const std::string& replacement,
                   unsigned long start)
{
    return suchenErsetzen(s, search.c_str(), replacement.c_str(), start);
}

std::vector<std::string> zeilenNachVector(std::string& text)
{
    std::vector<std::string> lines;
    // The text ends at the first zero byte if there is one; find gives npos otherwise, and min
    // then picks the size.
    const std::string::size_type end = std::min(text.find('\0'), text.size());
    std::string::size_type begin = 0;
    while (begin < end) {
        const std::string::size_type lf = text.find('\n', begin);
        // The last line may lack its newline. A closing newline adds no empty line, but blank
        // lines inside stay: "a\n\nb" gives "a", "" and "b".
        if (lf == std::string::npos || lf >= end) {
            lines.push_back(text.substr(begin, end - begin));
            break;
        }
        lines.push_back(text.substr(begin, lf - begin));
        begin = lf + 1;
    }
    return lines;
}

// Returns the position of the first occurrence followed by a blank, a zero byte or the end, else
// -1. In "BEGIN_DATA_FORMAT BEGIN_DATA" the word BEGIN_DATA is found at 18, not at 0. The
// character in front of the word isn't checked.
int sucheWort(std::string& s, std::string word, unsigned long start)
{
    if (word.empty())
        return -1;
    std::string::size_type pos = start;
    while (pos < s.size()) {
        pos = s.find(word, pos);
        if (pos == std::string::npos)
            return -1;
        const std::string::size_type after = pos + word.size();
        if (after >= s.size() || s[after] == '\0' || istLeer(s[after]))
            return int(pos);
        ++pos;
    }
    return -1;
}

// A line number of -1 means no such line is recorded. messungen_ starts with one record because
// the pass writes to messungen_.back() without asking whether there is one.
CgatsFilter::CgatsFilter()
    : kennung_(kStandardKennung)
    , spektral_praefix_("R_")
    , anfuehrungszeichen_(false)
    , modus_(1)
    , messungen_(1)
    , feldzahl_zeile_(-1)
    , eingefuegt_(0)
    , keywordZeilen_(0)
    , saetze_zeile_(-1)
    , format_anfang_zeile_(-1)
    , daten_anfang_zeile_(-1)
{
}

CgatsFilter::~CgatsFilter() = default;

void CgatsFilter::lade(const char* text, unsigned long length)
{
    clear();
    // strnlen stops at a zero byte or at length, whichever comes first, so text needs no
    // terminator within length. A null text leaves the input empty.
    if (text)
        eingabe_.assign(text, strnlen(text, length));
}

// Also resets the word list to the built-in names, dropping those learnt from KEYWORD lines.
// Settings, log_ and messungen_ are kept.
void CgatsFilter::clear()
{
    ausgabe_.clear();
    eingabe_.clear();
    woerter_.clear();
    for (const char* w : ss_woerter_)
        woerter_.emplace_back(w);
}

int CgatsFilter::suchenUndErsetzen_(std::string& s, const char* search, const char* replacement,
                                   unsigned long start)
{
    const int count = suchenErsetzen(s, search, replacement, start);
    // One log entry covers the whole replacement run; its line is -1 because the text may span
    // many lines.
    if (count > 0) {
        logEintrag_(std::string("Substitution: searchword, x-times, substitute \"") + search
                        + "\", " + std::to_string(count) + ", \"" + replacement + "\"",
                    -1, std::string(), std::string());
    }
    return count;
}

// Returns the entry's index, so that editZeile_ can add lines to it later; an index stays valid
// while log_ grows. Empty old or new texts aren't stored.
int CgatsFilter::logEintrag_(const std::string& text, int position, const std::string& alt,
                             const std::string& neu)
{
    Log entry;
    entry.text = text;
    entry.zeile = position;
    if (!alt.empty())
        entry.alt.push_back(alt);
    if (!neu.empty())
        entry.neu.push_back(neu);
    log_.push_back(std::move(entry));
    return int(log_.size()) - 1;
}

// Returns false and inserts nothing once the shared limit is used up or at lies outside 0..size;
// at equal to the size appends.
bool CgatsFilter::fuegeZeileEin_(std::vector<std::string>& lines, int at, const std::string& line)
{
    if (eingefuegt_ >= kMaxEingefuegteZeilen || at < 0 || at > int(lines.size()))
        return false;
    lines.insert(lines.begin() + at, line);
    ++eingefuegt_;
    if (&lines != &zeilen_)
        return true;
    // Recorded numbers at or behind the new line move down by one: inserting at 3 turns 3 into 4
    // and leaves 2. An unset -1 stays, since at is not negative.
    for (int* recorded : { &feldzahl_zeile_, &saetze_zeile_, &format_anfang_zeile_,
                           &daten_anfang_zeile_ }) {
        if (*recorded >= at)
            ++*recorded;
    }
    return true;
}

void CgatsFilter::neuerAbschnitt_()
{
    const Messung& current = messungen_.back();
    // A record without format or data lines is used again, so repeated END_DATA lines don't pile
    // up empty records.
    if (!current.formatzeilen.empty() || !current.datenzeilen.empty())
        messungen_.emplace_back();
    // Fetches the last record anew, because emplace_back may have moved the records and left
    // current dangling.
    messungen_.back().felder = 0;
    messungen_.back().saetze = 0;
}

int CgatsFilter::zeilenOhneDuplikate_(std::vector<std::string>& list)
{
    // sucheInDATA_FORMAT_ calls this for each format line, mostly on a list that is already in
    // order, so the sort is skipped then.
    if (std::is_sorted(list.begin(), list.end())
        && std::adjacent_find(list.begin(), list.end()) == list.end())
        return 0;
    std::sort(list.begin(), list.end());
    const auto newEnd = std::unique(list.begin(), list.end());
    const int removed = int(list.end() - newEnd);
    list.erase(newEnd, list.end());
    return removed;
}

// Splits text into tokens and rewrites it on the way: commas become points, also inside quotes,
// and bare words get quotes when anfuehrungszeichen_ is set. With that switch on, A1 0,5 foo gives
// the tokens A1, 0.5 and foo, and the text becomes "A1" 0.5 "foo".
std::vector<std::string> CgatsFilter::unterscheideZiffernWorte_(std::string& text)
{
    std::vector<std::string> tokens;
    suchenUndErsetzen_(text, ",", ".", 0);
    if (text.empty())
        return tokens;

    // Quotes are only ever inserted behind the cursor, so the text from the cursor on is
    // the original: walk it once and build the quoted text beside it.
    std::string out;
    std::string::size_type copied = 0;
    std::string::size_type c = 0;
    std::string::size_type q = text.find('"');
    while (c < text.size()) {
        const std::string::size_type w = text.find_first_of(cgats_alnum_, c);
        if (w == std::string::npos)
            break;

        // First double quote at or after c, searched again only once passed.
        if (q != std::string::npos && q < c)
            q = text.find('"', c);
        bool quoted = false;
        if (q != std::string::npos && q < w) {
            bool marker = true;
            for (std::string::size_type i = q + 1; i < w; ++i)
                marker = !(text[i] == '"' && marker);
            quoted = marker;
        }

        std::string::size_type end;
        // A quoted token runs to the next quote, so "strip 2" stays one token with its blank;
        // without a closing quote it takes the rest of the text.
        if (quoted) {
            end = text.find('"', w + 1);
            if (end == std::string::npos)
                end = text.size();
        } else {
            end = text.find_first_of(leer_zeichen_, w);
            if (end == std::string::npos)
                end = text.size();
        }
        tokens.push_back(text.substr(w, end - w));
        const std::string& token = tokens.back();

        // Number and integer both need the absence of letters, and the point tells them apart. A
        // lone "-" is neither and is treated as a word.
        const bool alpha = token.find_first_of(cgats_alpha_) != std::string::npos;
        const bool point = token.find('.') != std::string::npos;
        const bool number = !alpha && point && token.find_first_of(cgats_numerisch_) != std::string::npos;
        const bool integer = !alpha && !point && token.find_first_of(cgats_ziffer_) != std::string::npos;

        if (!quoted && !number && !integer && anfuehrungszeichen_) {
            // out takes the untouched stretch since the last quoted word first; copied marks how
            // far text has been carried over.
            out.append(text, copied, w - copied);
            out += '"';
            out.append(text, w, end - w);
            out += '"';
            copied = end;
        }
        // Steps over the blank or closing quote that ended the token.
        c = end + 1;
    }
    // copied stays 0 when no quotes were added, and text then needs no exchange.
    if (copied > 0) {
        out.append(text, copied, std::string::npos);
        text.swap(out);
    }
    return tokens;
}

// Puts the value behind a keyword into quotes, starting at first, the blank after the keyword.
// ORIGINATOR foo bar becomes ORIGINATOR "foo bar", and a keyword with only a blank behind it gets
// an empty "".
void CgatsFilter::setzeWortInAnfuehrungszeichen_(std::string& text, unsigned long first)
{
    const std::string::size_type lastWord = text.find_last_of(cgats_alnum_);
    if (lastWord == std::string::npos)
        return;
    long long last = static_cast<long long>(lastWord);
    // Turns ""foo"" into "foo". An empty "" shrinks to one quote here and gets its partner back
    // after the loop, where inside is still true.
    suchenUndErsetzen_(text, "\"\"", "\"", 0);
    const std::string::size_type lastQuote = text.rfind('"');
    if (lastQuote != std::string::npos && static_cast<long long>(lastQuote) > last)
        last = static_cast<long long>(lastQuote);
    // The replacement above can shorten the text, so last may have to be pulled back to the final
    // character.
    if (last >= static_cast<long long>(text.size()))
        last = static_cast<long long>(text.size()) - 1;

    bool inside = false;
    long long i = static_cast<long long>(first);
    while (i <= last) {
        const char ch = text[std::string::size_type(i)];
        if (ch == '"') {
            inside = !inside;
            ++i;
        } else if (!inside && istWortzeichen(ch)) {
            // The opening quote shifts the rest by one, so last grows and i skips both the quote
            // and the character behind it. The text then runs on to the next quote, blanks
            // included.
            text.insert(std::string::size_type(i), 1, '"');
            ++last;
            inside = true;
            i += 2;
        } else {
            ++i;
        }
    }
    if (inside)
        text.insert(std::string::size_type(last + 1), 1, '"');

    bool valueFound = false;
    for (long long k = static_cast<long long>(first); k <= last && k < static_cast<long long>(text.size()); ++k) {
        const char ch = text[std::string::size_type(k)];
        if (ch == '"' || istWortzeichen(ch)) {
            valueFound = true;
            break;
        }
    }
    if (!valueFound)
        text += "\"\"";
}

// Returns the class of the first group that matches, so the order decides. KEYWORD comes first
// because a line such as KEYWORD "SAMPLE_ID" declares a name and must not be taken for a column
// line.
int CgatsFilter::sucheSchluesselwort_(const std::string& text)
{
    if (enthaelt(text, "KEYWORD"))
        return KlasseKeyword;
    if (enthaelt(text, "SAMPLE_ID") || enthaelt(text, "SAMPLE_NAME"))
        return KlasseSpalten;
    for (const char* w : kKlasse2Woerter) {
        if (enthaelt(text, w))
            return KlasseKopf;
    }
    for (const char* w : kBlockWoerter) {
        if (enthaelt(text, w))
            return KlasseBlock;
    }
    // Tested before the target names, so a line containing both is KlasseSonst and gets recorded
    // as a header line.
    if (enthaelt(text, "GRAY_BALANCE"))
        return KlasseSonst;
    if (enthaelt(text, "CMY Target") || enthaelt(text, "CMY Daily Target"))
        return KlasseCmy;
    if (enthaelt(text, "CMYK Target"))
        return KlasseCmyk;
    return KlasseSonst;
}

// Brings spectral names to the chosen prefix, declares unknown column names through KEYWORD lines
// and returns the number of fields in text. position is the caller's line number and moves along
// when lines are inserted above it.
int CgatsFilter::sucheInDATA_FORMAT_(std::string& text, int& position)
{
    const bool quoteSwitch = anfuehrungszeichen_;
    // Column names must stay without quotes, so the switch is off for both tokenizer calls and
    // restored at the end.
    anfuehrungszeichen_ = false;

    zeilenOhneDuplikate_(woerter_);
    // "nm_" is replaced before "nm": with the prefix "R_", nm_400 becomes R_400, where the other
    // order would give R__400.
    for (const char* name : kSpektralNamen) {
        if (spektral_praefix_ != name)
            suchenUndErsetzen_(text, name, spektral_praefix_.c_str(), 0);
    }

    const std::vector<std::string> tokens = unterscheideZiffernWorte_(text);
    for (const std::string& token : tokens) {
        bool known = false;
        for (const std::string& w : woerter_) {
            // Containing a known name is enough, so R_400 is known through "R_" and needs no
            // KEYWORD line.
            if (token.find(w) != std::string::npos) {
                known = true;
                break;
            }
        }
        if (known)
            continue;
        const std::string line = "KEYWORD \"" + token + "\"";
        const int at = feldzahl_zeile_ < 1 ? 1 : feldzahl_zeile_;
        const int inAt = std::min<int>(at, int(zeilen_.size()));
        // KEYWORD lines leave room for the count lines of later blocks.
        if (keywordZeilen_ >= kMaxKeywordZeilen || !fuegeZeileEin_(zeilen_, inAt, line))
            break;
        ++keywordZeilen_;
        if (position >= inAt)
            ++position;
        logEintrag_("new key word added " + token, position, std::string(), line);
    }

    // Counts the fields in the rewritten text, whether known or not, including names left without
    // a KEYWORD line by the break above.
    const int fields = int(unterscheideZiffernWorte_(text).size());
    anfuehrungszeichen_ = quoteSwitch;
    return fields;
}

// Edits one line according to its class and returns how many lines were added, so that zeilenPass_
// can move on past them. lines has to be zeilen_ for KlasseSpalten, because sucheInDATA_FORMAT_
// inserts there.
int CgatsFilter::editZeile_(std::vector<std::string>& lines, int position, int klasse)
{
    if (position < 0 || position >= int(lines.size()))
        return 0;
    switch (klasse) {
    case KlasseKeyword:
    case KlasseKopf: {
        std::string text = zeilenText(lines[position]);
        const std::string::size_type word = text.find_first_of(cgats_alnum_);
        const std::string::size_type value =
            word == std::string::npos ? std::string::npos : text.find_first_of(leer_zeichen_, word);
        // Without a blank after the keyword there is no value position: left as it is.
        if (value == std::string::npos)
            return 0;
        setzeWortInAnfuehrungszeichen_(text, value);
        setzeText(lines[position], text);
        // The quoted name joins the word list, so later format lines treat it as known and don't
        // declare it again.
        if (klasse == KlasseKeyword) {
            const std::string& line = lines[position];
            const std::string::size_type open = line.find('"');
            const std::string::size_type close = line.rfind('"');
            // Needs at least one character between the first and the last quote; an empty ""
            // teaches no name.
            if (open != std::string::npos && close > open + 1) {
                const std::string name = line.substr(open + 1, close - open - 1);
                bool known = false;
                for (const std::string& w : woerter_) {
                    if (name.find(w) != std::string::npos) {
                        known = true;
                        break;
                    }
                }
                if (!known && int(woerter_.size()) < kMaxWoerter) {
                    woerter_.insert(woerter_.begin(), name);
                    logEintrag_("new key word found: " + name, position, line, std::string());
                }
            }
        }
        return 0;
    }
    case KlasseSpalten: {
        // The block needs three lines; past the insertion bound the line stays as it is.
        if (kMaxEingefuegteZeilen - eingefuegt_ < 3)
            return 0;
        // Logged before the edits to keep the original line; the inserted lines are added to this
        // entry further down.
        const int entry = logEintrag_("DATA_FORMAT block inserted", position, lines[position],
                                      std::string());
        // Works on a copy, since inserting KEYWORD lines may reallocate the vector and would leave
        // a reference dangling.
        std::string line = lines[position];
        for (const auto& k : kSpaltenKuerzel)
            suchenErsetzen(line, k[0], k[1], 0);
        std::string text = zeilenText(line);
        const int before = int(lines.size());
        int p = position;
        // The three block lines are reserved before KEYWORD lines take their share.
        eingefuegt_ += 3;
        const int fields = sucheInDATA_FORMAT_(text, p);
        // The real insertions count themselves again. Thanks to the reserve they still fit the
        // limit, so the block can't end up half inserted.
        eingefuegt_ -= 3;
        setzeText(line, text);
        lines[p] = line;
        const int keywordLines = int(lines.size()) - before;

        const std::string countLine = "NUMBER_OF_FIELDS " + std::to_string(fields);
        // With p = 5 the count line lands on 5 and BEGIN_DATA_FORMAT on 6, which pushes the column
        // line to 7, and END_DATA_FORMAT goes to 8.
        fuegeZeileEin_(lines, p, countLine);
        fuegeZeileEin_(lines, p + 1, "BEGIN_DATA_FORMAT");
        fuegeZeileEin_(lines, p + 3, "END_DATA_FORMAT");
        log_[entry].neu.push_back(countLine);
        log_[entry].neu.push_back("BEGIN_DATA_FORMAT");
        log_[entry].neu.push_back("END_DATA_FORMAT");
        // position plus this value is the END_DATA_FORMAT line: from 5 with two KEYWORD lines it
        // is 5 + 2 + 3 = 10. The pass then goes on behind the block.
        return keywordLines + 3;
    }
    case KlasseSonst:
    case KlasseCmy:
    case KlasseCmyk: {
        std::string& line = lines[position];
        // Turns the line into a comment; blank lines and existing comments stay as they are.
        if (!line.empty() && line[0] != '#')
            line.insert(0, "# ");
        return 0;
    }
    default:
        return 0;
    }
}

// Compares the count declared on a line with the one found. If 4 sets were read, "NUMBER_OF_SETS
// 5" becomes "NUMBER_OF_SETS 4"; a matching line isn't touched.
void CgatsFilter::korrigiereAnzahl_(int position, int gefunden, const char* name)
{
    if (position < 0 || position >= int(zeilen_.size()))
        return;
    std::string& line = zeilen_[position];
    // The tokenizer may change its argument, so it gets a copy and the line keeps its form when
    // the count is right.
    std::string text = zeilenText(line);
    const std::vector<std::string> tokens = unterscheideZiffernWorte_(text);
    const long long declared = deklarierteAnzahl(tokens);
    if (declared == gefunden)
        return;
    const std::string before = line;
    setzeText(line, std::string(name) + " " + std::to_string(gefunden));
    logEintrag_(std::string(name) + " is differing: found, calculated " + std::to_string(declared)
                    + " <-> " + std::to_string(gefunden),
                position, before, line);
}

// Makes sure the text starts with an identifier line and adds kommentar_ below it if set. p is
// moved so that the pass goes on behind the lines handled here.
void CgatsFilter::ersteZeile_(int& p)
{
    Messung& record = messungen_.back();
    std::string& line = zeilen_[0];
    const std::string text = zeilenText(line);
    const std::string::size_type f = text.find_first_of(cgats_alnum_);
    std::string::size_type e = text.find_first_not_of(cgats_alnum_);
    if (e == std::string::npos)
        e = text.size();

    const bool quoteSwitch = anfuehrungszeichen_;
    anfuehrungszeichen_ = false;
    // Reads the whole line, comment included, so words in a comment count as tokens below. Commas
    // in the line become points here.
    const std::vector<std::string> tokens = unterscheideZiffernWorte_(line);
    anfuehrungszeichen_ = quoteSwitch;

    // Length of the first run of word characters: 7 for "IS12642". A leading blank makes e smaller
    // than f, so the width is negative and the line isn't kept.
    const long long width = f == std::string::npos ? -1 : static_cast<long long>(e) - static_cast<long long>(f);
    const bool keep = (width == 7 || width == 14) && sucheSchluesselwort_(zeilenText(line)) == KlasseSonst
        && tokens.size() <= 1;
    if (!keep) {
        editZeile_(zeilen_, 0, KlasseSonst);
        record.kopfzeilen.push_back(zeilen_[0]);
        // The reference line may dangle after this insertion; the code below reads zeilen_[0]
        // anew.
        fuegeZeileEin_(zeilen_, 0, kennung_);
        logEintrag_("header inserted", 0, std::string(), kennung_);
        p = 1;
    }
    record.kopfzeilen.push_back(zeilen_[0]);
    if (!kommentar_.empty()) {
        fuegeZeileEin_(zeilen_, 1, kommentar_);
        record.kopfzeilen.push_back(kommentar_);
        ++p;
    }
}

// Walks once through zeilen_, which grows meanwhile. The order of the steps matters: content is
// counted before the BEGIN markers switch inFormat and inData on, so a marker isn't counted as
// content of its own block, and counts are settled at the END markers.
void CgatsFilter::zeilenPass_()
{
    bool inFormat = false;
    bool inData = false;
    int fieldCount = 0;
    int setCount = 0;
    bool fieldsMissing = false;
    bool setsMissing = false;
    bool endLine = false;
    feldzahl_zeile_ = -1;
    saetze_zeile_ = -1;
    format_anfang_zeile_ = -1;
    daten_anfang_zeile_ = -1;

    for (int p = 0; p < int(zeilen_.size()); ++p) {
        // Remembers the latest count line; the END steps reset it to -1, so a count isn't carried
        // over into the next block.
        if (haeltWort(zeilen_[p], "NUMBER_OF_FIELDS"))
            feldzahl_zeile_ = p;
        if (haeltWort(zeilen_[p], "NUMBER_OF_SETS"))
            saetze_zeile_ = p;

        if (inData && !haeltWort(zeilen_[p], "END_DATA")) {
            std::string text = zeilenText(zeilen_[p]);
            suchenUndErsetzen_(text, ",", ".", 0);
            setzeText(zeilen_[p], text);
            // Blank lines and pure comment lines inside the data block don't count as sets.
            if (hatWortzeichen(text)) {
                ++setCount;
                messungen_.back().datenzeilen.push_back(zeilen_[p]);
                messungen_.back().saetze = setCount;
            }
        }

        if (inFormat && !haeltWort(zeilen_[p], "END_DATA_FORMAT")) {
            std::string text = zeilenText(zeilen_[p]);
            // May insert KEYWORD lines above and advance p, so the line has to be addressed
            // through zeilen_[p] again afterwards. Fields add up over several format lines.
            const int fields = sucheInDATA_FORMAT_(text, p);
            setzeText(zeilen_[p], text);
            fieldCount += fields;
            messungen_.back().formatzeilen.push_back(zeilen_[p]);
            messungen_.back().felder = fieldCount;
        }

        if (haeltWort(zeilen_[p], "BEGIN_DATA_FORMAT")) {
            Messung& record = messungen_.back();
            // More format lines than data lines means an earlier format block had too little data
            // behind it; the new block then replaces its names.
            if (record.formatzeilen.size() > record.datenzeilen.size()) {
                record.formatzeilen.clear();
                logEintrag_("more field blocks than date blocks: erase", format_anfang_zeile_,
                            std::string(), std::string());
            }
            inFormat = true;
            // Decided at the start of the block: without a count line recorded so far, one is
            // inserted once the fields are counted.
            fieldsMissing = feldzahl_zeile_ == -1;
            format_anfang_zeile_ = p;
        }

        if (haeltWort(zeilen_[p], "END_DATA_FORMAT")) {
            const std::string countLine = "NUMBER_OF_FIELDS " + std::to_string(fieldCount);
            messungen_.back().felder = fieldCount;
            if (inFormat && fieldsMissing) {
                const int at = format_anfang_zeile_;
                // The count goes in front of BEGIN_DATA_FORMAT and shifts the lines from there on,
                // so p moves too and still points to the END line.
                if (fuegeZeileEin_(zeilen_, at, countLine)) {
                    ++p;
                    logEintrag_("missing NUMBER_OF_FIELDS inserted", at, std::string(), countLine);
                }
            } else if (feldzahl_zeile_ != -1) {
                korrigiereAnzahl_(feldzahl_zeile_, fieldCount, "NUMBER_OF_FIELDS");
            }
            feldzahl_zeile_ = -1;
            fieldCount = 0;
            inFormat = false;
            // inFormat is already off here; endLine tells the last step that this line still
            // belongs to the block and isn't a header line.
            endLine = true;
        } else {
            endLine = false;
        }

        if (haeltWort(zeilen_[p], "BEGIN_DATA")) {
            if (inData)
                logEintrag_("oops zwei mal BEGIN_DATA  Zeile", p, std::string(), std::string());
            inData = true;
            setsMissing = saetze_zeile_ == -1;
            daten_anfang_zeile_ = p;
        }

        if (haeltWort(zeilen_[p], "END_DATA")) {
            const std::string countLine = "NUMBER_OF_SETS " + std::to_string(setCount);
            messungen_.back().saetze = setCount;
            if (inData && setsMissing) {
                const int at = daten_anfang_zeile_;
                // Works like the missing field count: the line goes in front of BEGIN_DATA and p
                // follows the shift.
                if (fuegeZeileEin_(zeilen_, at, countLine)) {
                    ++p;
                    logEintrag_("missing NUMBER_OF_SETS inserted", at, std::string(), countLine);
                }
            } else if (saetze_zeile_ != -1) {
                korrigiereAnzahl_(saetze_zeile_, setCount, "NUMBER_OF_SETS");
            }
            // Must come after saetze is stored, since it may open a new record for the next
            // section.
            neuerAbschnitt_();
            saetze_zeile_ = -1;
            setCount = 0;
            inData = false;
            endLine = true;
        }

        if (p == 0) {
            ersteZeile_(p);
        } else if (endLine || inFormat || inData) {
            // Splits data lines for its side effect of quoting bare words; the tokens are dropped.
            // The copy in datenzeilen was taken earlier and has no such added quotes.
            if (inData && !inFormat && p != daten_anfang_zeile_ && modus_ == 1) {
                std::string text = zeilenText(zeilen_[p]);
                unterscheideZiffernWorte_(text);
                setzeText(zeilen_[p], text);
            }
        } else {
            const int klasse = sucheSchluesselwort_(zeilenText(zeilen_[p]));
            if (klasse != KlasseBlock) {
                const int old = p;
                p += editZeile_(zeilen_, p, klasse);
                if (klasse != KlasseCmy && klasse != KlasseCmyk) {
                    // p now includes the lines editZeile_ reported, so an inserted format block is
                    // recorded as well.
                    for (int k = old; k <= p && k < int(zeilen_.size()); ++k)
                        messungen_.back().kopfzeilen.push_back(zeilen_[k]);
                }
            }
        }
    }
}

std::string CgatsFilter::cgats_korrigieren_()
{
    ausgabe_ = eingabe_;
    // CRLF has to go first; replacing lone CRs earlier would turn each CRLF into two line ends.
    if (suchenErsetzen(ausgabe_, "\r\n", "\n", 0) > 0)
        logEintrag_("LF CR substituted", -1, std::string(), std::string());
    if (suchenErsetzen(ausgabe_, "\r", "\n", 0) > 0)
        logEintrag_("CR substituted", -1, std::string(), std::string());
    // Applies to the whole text, comments and data included, before it is split into lines.
    for (const auto& k : kNamensKorrekturen)
        suchenUndErsetzen_(ausgabe_, k[0], k[1], 0);

    zeilen_ = zeilenNachVector(ausgabe_);
    feldzahl_zeile_ = -1;
    // The insertion limits apply per run, so both counters start again here.
    eingefuegt_ = 0;
    keywordZeilen_ = 0;
    zeilenPass_();

    std::string::size_type total = 0;
    for (const std::string& line : zeilen_)
        total += line.size() + 1;
    ausgabe_.clear();
    ausgabe_.reserve(total);
    // Each line gets a newline, so the result ends with one even if the input didn't. Empty input
    // has no lines and stays empty, without a header.
    for (const std::string& line : zeilen_) {
        ausgabe_ += line;
        ausgabe_ += '\n';
    }
    return ausgabe_;
}

std::string cgats_max_korrigieren(const char* text, unsigned long length)
{
    CgatsFilter filter;
    filter.kennung_ = "IS12642";
    // One entry holding two comment lines. Its closing newline and the one added on joining leave
    // a blank line in the output.
    filter.kommentar_ = "# hier kommt ein langer Kommentar.. \n# ... bis hier\n";
    // Loading resets text and word list but not the settings, so it may stand between them.
    filter.lade(text, length);
    filter.anfuehrungszeichen_ = true;
    filter.spektral_praefix_ = "R_";
    filter.modus_ = 1;
    return filter.cgats_korrigieren_();
}

// Keeps the constructor's identifier and leaves bare words in data lines unquoted. Values of
// KEYWORD and header lines are still quoted, since editZeile_ doesn't ask for the switch.
std::string cgats_korrigieren(const char* text, unsigned long length)
{
    CgatsFilter filter;
    filter.lade(text, length);
    filter.modus_ = 0;
    return filter.cgats_korrigieren_();
}
