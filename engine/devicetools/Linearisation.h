// Per-ink linearisation curves from the measured ramps and grey axes of a CMY
// or CMYK target (device values in percent), and their checks.
#ifndef OSTREL_ENGINE_LINEARISATION_H
#define OSTREL_ENGINE_LINEARISATION_H

class CollectData;
class Curves;

// curves[0..2] (and curves[3] for a set of four channels): ink percentage to
// X, Y, Z (black: to L*) along the single-ink ramps; without a cyan ramp one
// point per patch. Tables are not recomputed. 0; -32756 when a curve would get
// more than 100 points or the set has more than four channels (nothing
// changed); -32766 a set without colorimetry.
int CollectLins(Curves** curves, CollectData* set);
// The grey axis (cyan = magenta = yellow, no black): 100 - ink to L*
// normalised so that the darkest grey reads 0. 0, -32756, -32766.
int CollectCMYLins(Curves* curve, CollectData* set);
// The grey axis at each black level found on the black ramp. 0, -32756, -32766.
int CollectCMYKLins(Curves* curve, CollectData* set);
// The black ramp: 100 - black to normalised L*. 0, -32756, -32766.
int CollectKLin(Curves* curve, CollectData* set);
// Makes each of n curves non-increasing and recomputes it. 0; -32756 when n
// is above 4 (nothing changed).
int CheckLins(Curves** curves, short n);
// Keeps every a-th point (a = points / n) and the last one; tables are not
// recomputed. 0; -32764 for n of 0 or less.
int ReduceLin(Curves* curve, short n);
// The yellow levels of black level `level` of a set whose level table
// mGetKLevels has filled: levels is freed and replaced by a malloc'ed array of
// count floats, which the caller frees. 0; -1 a level without grid; -108.
int SetupCMYLevels(CollectData* set, int level, float*& levels, int& count);

#endif // OSTREL_ENGINE_LINEARISATION_H
