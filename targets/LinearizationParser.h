#ifndef LINEARIZATIONPARSER_H
#define LINEARIZATIONPARSER_H

#include "KorvelmarkFile_Parser.h"

// Reads only the LINEARIZATION: block of a text; everything else is passed over.
class LinearizationParser : public KorvelmarkFile_Parser
{
public:
    explicit LinearizationParser(ISO12642_Scanner& scanner);

    // Result of the block, or -1 when the text has none.
    int parse() override;
};

#endif // LINEARIZATIONPARSER_H
