#ifndef KORVELMARKFILE_PARSER_H
#define KORVELMARKFILE_PARSER_H

#include "ISO12642_Parser.h"

// Parser of the maker's reference format: CGATS plus the spectrum,
// linearization and patch-position blocks and the CMY_ and R_ columns.
class KorvelmarkFile_Parser : public ISO12642_Parser
{
public:
    // Most spectral columns one BEGIN_SPECTRUM block may define.
    static constexpr int kMaxSpectrumColumns = 2001;

    explicit KorvelmarkFile_Parser(ISO12642_Scanner& scanner);
    ~KorvelmarkFile_Parser() override;

    int parse_specific_symbol(const QString& symbol) override;

    int parse_RELATIVE_PATCH_POSITIONS_TR_YF();
    int parse_SPECTRUM();
    int parse_LINEARIZATION();

    QString getPatchPositionsString() const { return patchPositions; }

    int spectrumStart() const { return spectrumStart_; }
    int spectrumEnd() const { return spectrumEnd_; }
    int spectrumInc() const { return spectrumInc_; }
    int spectrumCol() const { return spectrumCol_; }
    void setSpectrumStart(int nm) { spectrumStart_ = nm; }
    void setSpectrumEnd(int nm) { spectrumEnd_ = nm; }
    void setSpectrumInc(int nm) { spectrumInc_ = nm; }
    void setSpectrumCol(int col) { spectrumCol_ = col; }

    // 0 CYAN, 1 MAGENTA, 2 YELLOW, 3 BLACK, else -1.
    static int colorIndex(const QString& name);
    double linearizationValue(const QString& color, int index) const;
    // color 0..3, index 0..9; anything else is ignored.
    void setLinearization(int color, int index, double value);
    bool hasLinearizationForColor(const QString& color) const;

    static constexpr int kColors = 4;
    static constexpr int kLinearizationValues = 10;

protected:
    double linearization[kColors][kLinearizationValues];
    bool linearizationPresent[kColors];
    QString patchPositions;

private:
    int readSpectrumValue(const char* name, bool& seen, int& target);

    int spectrumStart_;
    int spectrumEnd_;
    int spectrumInc_;
    int spectrumCol_;
};

#endif // KORVELMARKFILE_PARSER_H
