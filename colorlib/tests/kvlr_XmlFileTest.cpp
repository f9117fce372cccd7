/*
 * Checks how slash-separated keys become nested XML elements and come back as keys. Most cases
 * write a map into memory with one helper and parse the bytes with another; the rest use a
 * temporary file and the settings-style interface with arrays, groups and a status. The
 * expectations also fix what happens to blank values, numeric key parts and text that is not
 * well-formed.
 */
#include "kvlr_XmlFile.h"

#include <QBuffer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray written(const QMap<QString, QVariant>& map)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, since ASSERT macros need a function that returns void. Every
    // round trip therefore also requires the write to succeed, even where reading back is to fail.
    EXPECT_TRUE(kvlr_XmlFile::writeXmlFile(buffer, map));
    return buffer.data();
}

bool readBack(const QByteArray& text, QMap<QString, QVariant>& map)
{
    QBuffer buffer;
    // The data must be set before open: QBuffer ignores setData while it is open.
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return kvlr_XmlFile::readXmlFile(buffer, map);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // A file that cannot be opened gives empty bytes, so a missing file shows up as a failed
    // comparison in the caller.
    return f.readAll();
}

TEST(XmlFile, ArrayDocumentThroughSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("points.xml"));
    {
        // The inner scope destroys the object before the bytes are read; nothing here asks for a
        // sync, so the file must be complete by then.
        kvlr_XmlFile file(path);
        file.beginWriteArray(QStringLiteral("points"));
        file.setArrayIndex(0);
        file.setValue(QStringLiteral("x"), 1.5);
        file.setArrayIndex(1);
        file.setValue(QStringLiteral("x"), 2);
        file.endArray();
    }
    EXPECT_EQ(fileBytes(path),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<points>\n"
                         "    <arrayElement_1>\n"
                         "        <x>1.5</x>\n"
                         "    </arrayElement_1>\n"
                         "    <arrayElement_2>\n"
                         "        <x>2</x>\n"
                         "    </arrayElement_2>\n"
                         "    <size>2</size>\n"
                         "</points>\n"));

    QMap<QString, QVariant> map;
    ASSERT_TRUE(readBack(fileBytes(path), map));
    // Two x values and the size entry. Indices count from 0 in the calls but from 1 in the keys,
    // so index 1 is "points/2/x".
    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.value(QStringLiteral("points/1/x")), QVariant(QStringLiteral("1.5")));
    EXPECT_EQ(map.value(QStringLiteral("points/2/x")), QVariant(QStringLiteral("2")));
    EXPECT_EQ(map.value(QStringLiteral("points/size")), QVariant(QStringLiteral("2")));

    kvlr_XmlFile file(path);
    EXPECT_EQ(file.status(), QSettings::NoError);
    ASSERT_EQ(file.beginReadArray(QStringLiteral("points")), 2);
    file.setArrayIndex(1);
    EXPECT_EQ(file.value(QStringLiteral("x")).toDouble(), 2.0);
    file.endArray();
    file.beginGroup(QStringLiteral("points"));
    EXPECT_EQ(file.group(), QStringLiteral("points"));
    file.endGroup();
}

struct RoundTripCase {
    const char* name;
    QMap<QString, QVariant> keys;
    // What the map holds after reading, also after a failed read: keys parsed before the error
    // stay, as "a/x" does when a second document element follows.
    QMap<QString, QVariant> back;
    bool ok;
};

TEST(XmlFile, RoundTrips)
{
    const auto s = [](const char* t) { return QVariant(QString::fromUtf8(t)); };
    const RoundTripCase cases[] = {
        {"empty and blank values vanish", {{"a/x", s("")}, {"a/y", s("  ")}, {"a/z", s("1")}}, {{"a/z", s("1")}},
         true},
        {"value beside children", {{"a/b", 1}, {"a/b/c", 2}}, {{"a/b", s("1")}, {"a/b/c", s("2")}}, true},
        {"two documents elements", {{"a/x", 1}, {"b/y", 2}}, {{"a/x", s("1")}}, false},
        {"integer-like part", {{"r/007", s("v")}}, {{"r/007", s("v")}}, true},
        {"escaped text", {{"r/t", s("a < b & \"c\"")}}, {{"r/t", s("a < b & \"c\"")}}, true},
        {"digit-led name", {{"r/0Curve", s("v")}}, {}, false},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QVariant> map;
        EXPECT_EQ(readBack(written(c.keys), map), c.ok);
        EXPECT_EQ(map, c.back);
    }
}

TEST(XmlFile, IntegerPartsBecomeArrayElements)
{
    // The digits are kept as text, not turned into a number, so the leading zeros survive and
    // "007" stays distinct from "7".
    EXPECT_TRUE(written({{"r/007", 1}}).contains("<arrayElement_007>1</arrayElement_007>"));
    EXPECT_TRUE(written({{"r/-2", 1}}).contains("<arrayElement_-2>1</arrayElement_-2>"));
}

TEST(XmlFile, HandWrittenArrayElement)
{
    QMap<QString, QVariant> map;
    // The reader strips the prefix even when no number follows it, and skips the comment before
    // the document element.
    ASSERT_TRUE(readBack("<?xml version=\"1.0\"?>\n<!-- c --><r><arrayElement_foo>v</arrayElement_foo></r>", map));
    EXPECT_EQ(map.value(QStringLiteral("r/foo")), QVariant(QStringLiteral("v")));
}

TEST(XmlFile, BrokenFileReportsFormatError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<a><x>1</x></a>\n<b><y>2</y></b>\n");
    // Closing flushes the buffered bytes to disk before the object below opens the same path.
    f.close();
    kvlr_XmlFile file(path);
    // XML allows one document element, so the second one makes the file ill-formed, and its key
    // must not be readable.
    EXPECT_EQ(file.status(), QSettings::FormatError);
    EXPECT_FALSE(file.value(QStringLiteral("b/y")).isValid());
}

} // namespace
