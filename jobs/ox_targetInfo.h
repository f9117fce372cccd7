#ifndef OX_TARGETINFO_H
#define OX_TARGETINFO_H

#include <QString>
#include <QStringList>

class QByteArray;
class QDomElement;
class QImage;
class QThreadPool;

// One target (colour chart) of a job or of the available templates: names,
// picture, reference data, layout, definition, multiplicity and shots.
// Whoever holds the pointer owns the entry.
class ox_targetInfo
{
public:
    // Reference files and chart pictures larger than this are not read.
    static const qint64 kMaxReferenceFileSize = 16 * 1024 * 1024;
    static const qint64 kMaxPictureFileSize = 64 * 1024 * 1024;
    // Chart pictures with more pixels than this are not decoded.
    static const qint64 kMaxPicturePixels = 40 * 1000 * 1000;

    // Fills fields from the element's descendants (each tag once, at any
    // depth). A reference folder resolves in the templates folder first.
    void readFromXML(QDomElement element);
    // Parses the file and reads its root element. False for a file that is no
    // regular file of a template's size (the entry stays unchanged) or no
    // whole, safe XML document (read like an empty element, never parsed).
    bool readFromXML(const QString& path);

    // A chart picture (PNG, JPEG or BMP) decoded when its own size is within
    // kMaxPicturePixels; null otherwise (platform::decodePicture).
    static QImage decodePicture(const QByteArray& bytes);
    // The same for a regular file of at most kMaxPictureFileSize.
    static QImage readPictureFile(const QString& path);
    // Threads for reading chart pictures, never destroyed: no exit waits
    // for a read that does not return (a network folder gone silent).
    static QThreadPool& pictureThreads();
    // How long writing a job waits for each chart picture to be read.
    static const int kEmbedWaitMs = 8000;

    // With full: the chart picture's path in the templates folder, empty when
    // it is no regular file there or is too large; without: fullResFilePath.
    QString targetImageFilePath(bool full) const;
    // The path of a picture given relative to the templates folder; empty
    // when it leads out of the folder or is no regular file of at most
    // kMaxPictureFileSize.
    static QString picturePathInTemplates(const QString& relative);
    // The address the window shows the chart picture by:
    // "image://chartpictures/" + the percent-encoded fullResFilePath.
    QString pictureUrl() const;
    // "file:///" + referenceFilePath, or with folderOnly + its folder.
    QString getReferenceFileUrl(bool folderOnly) const;
    // Whether the reference data has 20 or more fields (spectral). failed is
    // set when there is no reference text, no NUMBER_OF_FIELDS line or the
    // count is no number.
    bool referenceIsSpectral(bool& failed) const;
    // The reference file's text (UTF-8 up to a zero byte); empty when it is
    // no readable regular file, too large, or outside the templates folder
    // and no chart reference data.
    QString readRefData() const;
    // Whether the reference file gives reference data (readRefData).
    bool hasUsableReference() const;
    // Whether rows and columns are positive and make exactly the patches;
    // a chart laid out otherwise cannot be sampled.
    bool hasUsableLayout() const;
    // Takes a file URL or path as the new reference file and reads its text;
    // an empty one changes nothing.
    void changeReferenceFile(QString pathOrUrl);
    // Whether the file (URL or path) gives reference data that loads into this
    // chart: as many data sets as its definition (else its patches) needs.
    bool isReferenceFileFor(const QString& pathOrUrl) const;

    QString makeUIXMLString(bool wrap, bool current, int index, bool tint) const;
    QString makeUIXMLString4Shots(int currentShot) const;
    // The targetdescription block of the job file; with full, the reference
    // data and the chart picture too. The picture is read on another thread
    // and waited for at most kEmbedWaitMs; one that does not come in time
    // (and, until it has come, every later one of the same file at once)
    // gives targetImageData instead.
    QString makeExportXMLString(bool full) const;

    // Copies everything but shots, selected and isClone.
    void copyFrom(const ox_targetInfo& other);
    void clearShots();
    void addShot(QString path);

    QString name;
    QString fullResFilePath;
    QString targetVendor;
    QString definitionName;
    QString referenceFilePath;
    QString referencePath;
    QString referenceName;
    int patches = 0;
    int pages = 0;
    int rows = 0;
    int columns = 0;
    bool isnegative = false;
    bool istransmissive = false;
    int targetMultiplicity = 1;
    QStringList shots;
    bool selected = true;
    bool isClone = false;
    QString targetDefinition;
    QString fieldOrder;
    QString referenceData;
    QString targetImageData;
};

#endif // OX_TARGETINFO_H
