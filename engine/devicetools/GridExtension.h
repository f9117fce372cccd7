// Extending a CMY(K) device grid (percent, one cube per black level) beyond
// its measured range by linear extrapolation from the two outermost planes;
// the device values are then rescaled so that the extended range reads
// 0..100 again, and the ink curves stretched to match.
#ifndef OSTREL_ENGINE_GRIDEXTENSION_H
#define OSTREL_ENGINE_GRIDEXTENSION_H

class CollectData;
class Curves;
struct SPECTRUM;

// Results: 0; -1 a black level without a grid, or a neighbour outside the
// set; -32764 a patch index outside its set; -32765 not a CMY or CMYK set;
// -108; or the codes of mGetKLevels. curves holds three curves or is null.

// Adds a 110 % patch (name + "+") for every full-ink patch of each ink,
// extrapolated from its inner neighbour, then rescales the inks to 0..100.
int CreateChromaPlusColors(CollectData** set, Curves** curves, SPECTRUM* illuminant);
// Builds the extended grid into extended (made when null; the caller deletes
// it): one level below 0 when low is negative (low first moved to where the
// extrapolated paper reaches L* 100, and written back), one above 100 when
// high is above 100. Without either the grid is only copied.
int PerformExtrapolation(CollectData* set, CollectData*& extended, Curves** curves, SPECTRUM* illuminant,
                         float& low, float high);
// Fills the new faces, edges and corners of every black level's cube in
// extended at the low and high ink values, from set's level table as
// mGetKLevels left it and extended's layout. The last argument is not used.
int extrap(CollectData* set, CollectData* extended, float low, float high, bool lowExtension, bool unused);
// Writes into slot of extended a copy of source patch sourcePatch at device
// point target (cyan, magenta, yellow, black), its colour extrapolated from
// sourcePoint away from neighbourPatch at neighbourPoint. Nothing is written
// when target is the source point.
int extrap_one(CollectData* source, CollectData* extended, int sourcePatch, int neighbourPatch, int slot,
               const float* sourcePoint, const float* neighbourPoint, const float* target);

#endif // OSTREL_ENGINE_GRIDEXTENSION_H
