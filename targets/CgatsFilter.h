#ifndef CGATSFILTER_H
#define CGATSFILTER_H

#include <string>
#include <vector>

// Repairs loosely written CGATS / ISO 12642 text before it is parsed: line
// ends, field-name spellings, identifier line, quoting, decimal commas,
// KEYWORD lines, spectral prefixes, DATA_FORMAT blocks and the field and set
// counts. Lines the parser would not understand are commented out. Never fails.
class CgatsFilter
{
public:
    // One DATA_FORMAT block with its data block.
    struct Messung
    {
        std::vector<std::string> kopfzeilen;
        std::vector<std::string> formatzeilen;
        std::vector<std::string> datenzeilen;
        int felder = 0;
        int saetze = 0;
    };

    // One change-log entry; zeile -1 is a change of the whole text.
    struct Log
    {
        std::vector<std::string> alt;
        std::vector<std::string> neu;
        std::string text;
        int zeile = -1;
    };

    static const char* const cgats_alnum_;
    static const char* const cgats_numerisch_;
    static const char* const cgats_ziffer_;
    static const char* const cgats_alpha_;
    static const char* const leer_zeichen_;

    // Bounds that keep the repair of hostile texts linear: lines one repair may insert,
    // and field names KEYWORD lines may add to the known names.
    static constexpr int kMaxEingefuegteZeilen = 2500;
    static constexpr int kMaxKeywordZeilen = 2000;
    static constexpr int kMaxWoerter = 2047;

    CgatsFilter();
    ~CgatsFilter();

    // Takes at most length bytes of text; a NUL byte ends it.
    void lade(const char* text, unsigned long length);
    void clear();
    std::string cgats_korrigieren_();

    int suchenUndErsetzen_(std::string& s, const char* search, const char* replacement,
                           unsigned long start);
    int logEintrag_(const std::string& text, int position, const std::string& alt,
                    const std::string& neu);
    void setzeWortInAnfuehrungszeichen_(std::string& text, unsigned long first);
    std::vector<std::string> unterscheideZiffernWorte_(std::string& text);
    int sucheInDATA_FORMAT_(std::string& text, int& position);
    int zeilenOhneDuplikate_(std::vector<std::string>& list);
    int sucheSchluesselwort_(const std::string& text);
    int editZeile_(std::vector<std::string>& lines, int position, int klasse);
    void neuerAbschnitt_();

    const std::vector<Log>& log() const { return log_; }
    const std::vector<Messung>& messungen() const { return messungen_; }
    const std::vector<std::string>& woerter() const { return woerter_; }

    // Switches, set by the entry functions before the repair.
    std::string kennung_;
    std::string kommentar_;
    std::string spektral_praefix_;
    bool anfuehrungszeichen_;
    int modus_;

private:
    CgatsFilter(const CgatsFilter&) = delete;
    CgatsFilter& operator=(const CgatsFilter&) = delete;

    void zeilenPass_();
    void ersteZeile_(int& p);
    void korrigiereAnzahl_(int position, int gefunden, const char* name);
    // False (nothing inserted) once kMaxEingefuegteZeilen lines were inserted.
    bool fuegeZeileEin_(std::vector<std::string>& lines, int at, const std::string& line);

    std::vector<Messung> messungen_;
    std::vector<Log> log_;
    std::string ausgabe_;
    std::string eingabe_;
    std::vector<std::string> woerter_;
    std::vector<std::string> zeilen_;
    int feldzahl_zeile_;
    int eingefuegt_;
    int keywordZeilen_;

    // Recorded positions of the line pass; insertions move them.
    int saetze_zeile_;
    int format_anfang_zeile_;
    int daten_anfang_zeile_;
};

// Strong repair, as the chart model uses it: identifier "IS12642", a comment
// line pair, quoting on, spectral prefix "R_", data rows rewritten.
std::string cgats_max_korrigieren(const char* text, unsigned long length);
// Mild repair: default identifier, no comment, no quoting, data rows kept.
std::string cgats_korrigieren(const char* text, unsigned long length);

// Replaces every occurrence from start on; replacements are not searched again.
int suchenErsetzen(std::string& s, const char* search, const char* replacement,
                   unsigned long start);
int suchenErsetzen(std::string& s, const std::string& search, const std::string& replacement,
                   unsigned long start);
// Lines of text (up to its first NUL) split at line feeds.
std::vector<std::string> zeilenNachVector(std::string& text);
// First occurrence of word at or after start followed by the end, NUL or a blank; -1 if none.
int sucheWort(std::string& s, std::string word, unsigned long start);

#endif // CGATSFILTER_H
