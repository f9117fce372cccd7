// Remapping the L* of every patch of a set through a fixed tone curve.
#ifndef OSTREL_ENGINE_LIGHTNESSCORRECTIONS_H
#define OSTREL_ENGINE_LIGHTNESSCORRECTIONS_H

class CollectData;

// Each rewrites the stored L* of every patch (a* and b* untouched) and then,
// when the first patch's L* is not the unset marker -1, every patch's XYZ from
// its Lab (D50). All return 0.

// Natural cubic spline through (0, 0), (49.80392, 58.82353), (100, 100).
int ACRCorrectLightnes(CollectData* set);
// Natural cubic spline through 21 points at L* 0, 5, ... 100.
int C1CorrectLightness(CollectData* set);
// t / ((1 - t)(1 / bias - 2) + 1) of t = L* / 100, kept to 0..1, times 100.
int BiasCorrectLightness(CollectData* set, float bias);
// 100 (L* / 100) ^ power.
int GammaCorrectLightness(CollectData* set, double power);

#endif // OSTREL_ENGINE_LIGHTNESSCORRECTIONS_H
