#ifndef NCOLOR2RGB_H
#define NCOLOR2RGB_H

// Preview model of n colorants printed on white: each colorant filters XYZ, the result is shown as sRGB.
class nColor2RGB
{
public:
    explicit nColor2RGB(unsigned int count);
    ~nColor2RGB();
    nColor2RGB(const nColor2RGB&) = delete;
    nColor2RGB& operator=(const nColor2RGB&) = delete;

    // X, Y, Z on a 0 to 100 scale. Indexes at or beyond the colorant count are ignored.
    void setPrimary(unsigned int index, double x, double y, double z);
    // 8-bit sRGB.
    void setPrimary(unsigned int index, int red, int green, int blue);

    // Coverages 0 to 1, one per colorant; sRGB components 0 to 1. Returns the colorant count.
    unsigned int convert(const double* coverages, double& red, double& green, double& blue) const;
    unsigned int convert(const double* coverages, int& red, int& green, int& blue) const;

private:
    unsigned int _count;
    double* _x;
    double* _y;
    double* _z;
};

// XYZ (white 1, 1, 1) to encoded sRGB 0 to 1, clamped.
void xyz2rgb(double x, double y, double z, double& red, double& green, double& blue);
// Encoded sRGB 0 to 1 to XYZ.
void rgb2xyz(double red, double green, double blue, double& x, double& y, double& z);

#endif
