// Node helpers shared by the lookup-table fills of the polynomial model.
#ifndef OSTREL_ENGINE_POLYDATATABLES_H
#define OSTREL_ENGINE_POLYDATATABLES_H

#include <cstdint>

#include "ColorRecords.h"

// Pulls a colour (XYZ 0..200) towards the grey-correction tables, fully for
// neutral colours and less as the corrected colour's chroma grows.
void PolyGreyCorrect(FLOAT_LUT* tables, XYZCol* xyz);

#endif // OSTREL_ENGINE_POLYDATATABLES_H
