/*
 * Stores settings as XML, with the slash-separated parts of a key as nested elements. An object
 * made from a path forwards its calls to a QSettings that uses readXmlFile() and writeXmlFile() as
 * its format. An object made from a byte array has no QSettings: it parses the document once into
 * values_, tracks groups itself and ignores writes.
 */
#include "kvlr_XmlFile.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "PlatformReadFile.h"

namespace {

// Element-name prefix of key parts that are integers (array indexes).
const QString kArrayPrefix = QStringLiteral("arrayElement_");

} // namespace

const QSettings::Format kvlr_XmlFile::sXmlFormat =
    QSettings::registerFormat(QStringLiteral("xml"), &kvlr_XmlFile::readXmlFile, &kvlr_XmlFile::writeXmlFile,
                              Qt::CaseSensitive);

kvlr_XmlFile::kvlr_XmlFile(QString const& path)
    : settings_(new QSettings(path, sXmlFormat))
{
}

kvlr_XmlFile::kvlr_XmlFile(QByteArray const& document)
{
    QBuffer buffer;
    buffer.setData(document);
    readOk_ = buffer.open(QIODevice::ReadOnly) && readXmlFile(buffer, values_);
    // Parsing may fail after some entries were already inserted, so a partial result is dropped.
    // value() then returns defaults and status() reports FormatError.
    if (!readOk_)
        values_.clear();
}

kvlr_XmlFile::~kvlr_XmlFile()
{
    delete settings_;
}

void kvlr_XmlFile::beginGroup(QString const& prefix)
{
    if (!settings_) {
        groups_.append(prefix);
        return;
    }
    settings_->beginGroup(prefix);
}

void kvlr_XmlFile::endGroup()
{
    if (!settings_) {
        // A surplus endGroup() is ignored here, since removeLast() must not be called on an empty
        // list.
        if (!groups_.isEmpty())
            groups_.removeLast();
        return;
    }
    settings_->endGroup();
}

QString kvlr_XmlFile::group() const
{
    return settings_ ? settings_->group() : groups_.join(QLatin1Char('/'));
}

int kvlr_XmlFile::beginReadArray(QString const& prefix)
{
    // Without a QSettings the array calls do nothing and the size is 0. Elements can still be read
    // by full key, such as list/1/name.
    return settings_ ? settings_->beginReadArray(prefix) : 0;
}

void kvlr_XmlFile::beginWriteArray(QString const& prefix, int size)
{
    if (settings_)
        settings_->beginWriteArray(prefix, size);
}

void kvlr_XmlFile::endArray()
{
    if (settings_)
        settings_->endArray();
}

void kvlr_XmlFile::setArrayIndex(int i)
{
    if (settings_)
        settings_->setArrayIndex(i);
}

void kvlr_XmlFile::setValue(QString const& key, QVariant const& value)
{
    if (settings_)
        settings_->setValue(key, value);
}

QVariant kvlr_XmlFile::value(QString const& key, QVariant const& defaultValue) const
{
    if (settings_)
        return settings_->value(key, defaultValue);
    // Rebuilds the full key that the parser stored: groups a and b with key c look up a/b/c.
    QStringList path = groups_;
    path.append(key);
    return values_.value(path.join(QLatin1Char('/')), defaultValue);
}

void kvlr_XmlFile::sync()
{
    if (settings_)
        settings_->sync();
}

QSettings::Status kvlr_XmlFile::status() const
{
    if (settings_)
        return settings_->status();
    return readOk_ ? QSettings::NoError : QSettings::FormatError;
}

bool kvlr_XmlFile::readXmlFile(QIODevice& device, QMap<QString, QVariant>& map)
{
    QXmlStreamReader reader(&device);
    QStringList path;
    while (!reader.atEnd() && !reader.hasError()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Nesting far deeper than any such file has, or a DTD, makes no such file.
            if (path.size() >= platform::kMaxXmlDepth)
                return false;
            QString name = reader.name().toString();
            // Undoes the prefix added on writing, so arrayElement_3 becomes the key part 3 that
            // QSettings uses for array entries.
            if (name.startsWith(kArrayPrefix))
                name.remove(0, kArrayPrefix.size());
            path.append(name);
            break;
        }
        case QXmlStreamReader::DTD:
            return false;
        case QXmlStreamReader::EndElement:
            if (!path.isEmpty())
                path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // The indentation between elements also arrives as characters; storing it would create
            // entries for the enclosing groups.
            if (!reader.isWhitespace())
                map.insert(path.join(QLatin1Char('/')), QVariant(reader.text().toString()));
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

bool kvlr_XmlFile::writeXmlFile(QIODevice& device, QMap<QString, QVariant> const& map)
{
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();

    QStringList open;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'), Qt::KeepEmptyParts);
        // Elements shared with the previous key stay open. After a/1/x, the key a/1/y has common =
        // 2, so only x is closed and y opened; a/2/x then has common = 1, closing y and 1 before
        // opening 2 and x.
        int common = 0;
        const int limit = qMin(open.size(), parts.size());
        while (common < limit && parts.at(common) == open.at(common))
            ++common;
        for (int k = open.size(); k > common; --k)
            writer.writeEndElement();
        for (int k = common; k < parts.size(); ++k) {
            const QString& part = parts.at(k);
            bool isInt = false;
            // An XML element name cannot start with a digit, so integer parts get the prefix that
            // readXmlFile() strips again.
            part.toInt(&isInt, 10);
            writer.writeStartElement(isInt ? kArrayPrefix + part : part);
        }
        // Only the text form is written, so a number or boolean comes back from readXmlFile() as a
        // string.
        writer.writeCharacters(it.value().toString());
        open = parts;
    }
    // The loop leaves the last key's elements open, so they are closed here; an empty map has
    // none.
    for (int k = open.size(); k > 0; --k)
        writer.writeEndElement();
    writer.writeEndDocument();
    return true;
}
