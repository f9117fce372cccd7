// RGB <-> hue, lightness and saturation on 8-bit whole numbers; the hue runs
// 0..255 for a full turn (85 per third).
#ifndef OSTREL_ENGINE_INTEGERHLS_H
#define OSTREL_ENGINE_INTEGERHLS_H

#include <cstdint>

// 16-bit R, G, B to H, S, L (each an 8-bit value times 257); returns the output S.
int RGB2HSLa(const uint16_t rgb[3], uint16_t hsl[3]);
// Low bytes of r, g, b in; 8-bit H, L, S out.
void rgb_to_hls(unsigned r, unsigned g, unsigned b, unsigned char* h, unsigned char* l, unsigned char* s);
// Low bytes of h, l, s in; 8-bit R, G, B out.
void hls_to_rgb(unsigned h, unsigned l, unsigned s, unsigned char* r, unsigned char* g, unsigned char* b);

#endif // OSTREL_ENGINE_INTEGERHLS_H
