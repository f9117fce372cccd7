#include "kvlr_XmlFile.h"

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

kvlr_XmlFile::~kvlr_XmlFile()
{
    delete settings_;
}

void kvlr_XmlFile::beginGroup(QString const& prefix)
{
    settings_->beginGroup(prefix);
}

void kvlr_XmlFile::endGroup()
{
    settings_->endGroup();
}

QString kvlr_XmlFile::group() const
{
    return settings_->group();
}

int kvlr_XmlFile::beginReadArray(QString const& prefix)
{
    return settings_->beginReadArray(prefix);
}

void kvlr_XmlFile::beginWriteArray(QString const& prefix, int size)
{
    settings_->beginWriteArray(prefix, size);
}

void kvlr_XmlFile::endArray()
{
    settings_->endArray();
}

void kvlr_XmlFile::setArrayIndex(int i)
{
    settings_->setArrayIndex(i);
}

void kvlr_XmlFile::setValue(QString const& key, QVariant const& value)
{
    settings_->setValue(key, value);
}

QVariant kvlr_XmlFile::value(QString const& key, QVariant const& defaultValue) const
{
    return settings_->value(key, defaultValue);
}

void kvlr_XmlFile::sync()
{
    settings_->sync();
}

QSettings::Status kvlr_XmlFile::status() const
{
    return settings_->status();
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
        int common = 0;
        const int limit = qMin(open.size(), parts.size());
        while (common < limit && parts.at(common) == open.at(common))
            ++common;
        for (int k = open.size(); k > common; --k)
            writer.writeEndElement();
        for (int k = common; k < parts.size(); ++k) {
            const QString& part = parts.at(k);
            bool isInt = false;
            part.toInt(&isInt, 10);
            writer.writeStartElement(isInt ? kArrayPrefix + part : part);
        }
        writer.writeCharacters(it.value().toString());
        open = parts;
    }
    for (int k = open.size(); k > 0; --k)
        writer.writeEndElement();
    writer.writeEndDocument();
    return true;
}
