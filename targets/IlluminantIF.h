#ifndef ILLUMINANTIF_H
#define ILLUMINANTIF_H

class QString;

// A named illuminant spectrum read from a CGATS file.
class IlluminantIF
{
public:
    // New empty illuminant; the caller owns it.
    static IlluminantIF* create();
    // Copy of other; null when other is no Illuminant. The caller owns it.
    static IlluminantIF* create(const IlluminantIF& other);

    IlluminantIF();
    virtual ~IlluminantIF();

    virtual void getIlluminantSpectrum(int& start, int& end, int& increment) const = 0;
    virtual double band(int index) const = 0;
    virtual int spmin() const = 0;
    virtual int spmax() const = 0;
    virtual int spinc() const = 0;
    virtual const QString& name() const = 0;
    virtual void setName(const QString& name) = 0;
    // Status 0 loaded, 1 cannot open, 2 parse error, 3 no data set,
    // 4 no usable spectral column, 5 grid columns missing.
    virtual int loadFromFile(const QString& path, QString& message) = 0;

private:
    IlluminantIF(const IlluminantIF&) = delete;
    IlluminantIF& operator=(const IlluminantIF&) = delete;
};

#endif // ILLUMINANTIF_H
