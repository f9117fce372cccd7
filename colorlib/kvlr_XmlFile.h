#ifndef KVLR_XMLFILE_H
#define KVLR_XMLFILE_H

#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QString>
#include <QVariant>

class QIODevice;

// Settings file in the "xml" format: every key is a path of nested elements,
// every value the text of the innermost one. Holds one QSettings object, which
// writes pending changes when the holder goes away.
class kvlr_XmlFile
{
public:
    explicit kvlr_XmlFile(QString const& path);
    // Read only, from a document already read (through the read gate): groups
    // and values are served from it; writes and arrays do nothing.
    explicit kvlr_XmlFile(QByteArray const& document);
    virtual ~kvlr_XmlFile();

    void beginGroup(QString const& prefix);
    void endGroup();
    QString group() const;
    int beginReadArray(QString const& prefix);
    void beginWriteArray(QString const& prefix, int size = -1);
    void endArray();
    void setArrayIndex(int i);
    void setValue(QString const& key, QVariant const& value);
    QVariant value(QString const& key, QVariant const& defaultValue = QVariant()) const;

    // Writes pending changes now; the status tells whether that and the last
    // read succeeded.
    void sync();
    QSettings::Status status() const;

    // The format's read and write functions.
    static bool readXmlFile(QIODevice& device, QMap<QString, QVariant>& map);
    static bool writeXmlFile(QIODevice& device, QMap<QString, QVariant> const& map);

    static const QSettings::Format sXmlFormat;

private:
    kvlr_XmlFile(kvlr_XmlFile const&) = delete;
    kvlr_XmlFile& operator=(kvlr_XmlFile const&) = delete;

    QSettings* settings_ = nullptr;
    // The read-only form: the document's keys and the open groups.
    QMap<QString, QVariant> values_;
    QStringList groups_;
    bool readOk_ = true;
};

#endif // KVLR_XMLFILE_H
