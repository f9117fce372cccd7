// The style document and its per-language fallback files, read by the
// framework and by XMLController; lookups in other files of the same shape.
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QSettings>

#include "FrameworkTestSupport.h"
#include "XMLController.h"
#include "kvlrFramework.h"
#include "kvlrStyleDocument.h"

using fwtest::styleXml;
using fwtest::writeFile;

namespace {

// Writes style documents and language fallback files into the test's folders and checks what is
// read from them, both by the kvlrStyleDocument functions and through XMLController and
// kvlrFramework. A test first writes its files and stored language, then builds the readers, which
// depend on both. Lookups go from the style document to the product's file for the language and
// then to the English one. Log messages are part of the expected result, so tests that compare
// them exactly clear the shared list first. The last tests follow the values into application
// names and preference files.
class StyleDocument : public fwtest::FrameworkFolders
{
protected:
    // Stores the product-scope language keys (null: not stored).
    void storeLanguage(const char* language, const char* languageCode)
    {
        // Opened under the product's name, the scope from which the readers take their language.
        QSettings prefs(QSettings::UserScope, QStringLiteral("Korvelmark.") + prefDomain(), QStringLiteral("OstrelRAW"));
        // Null and "" differ here: null leaves the key absent, while "" stores an empty value,
        // which the language choice treats as an answer.
        if (language)
            prefs.setValue(QStringLiteral("language"), QString::fromUtf8(language));
        if (languageCode)
            prefs.setValue(QStringLiteral("languageCode"), QString::fromUtf8(languageCode));
        // Written out before returning, so that a reader built next finds the keys.
        prefs.sync();
    }
};

TEST_F(StyleDocument, LookupTakesTheFirstNonEmptyDirectChildByExactTag)
{
    const QByteArray xml =
        "<?xml version=\"1.0\"?><otherroot>"
        "<product></product><product>OstrelRAW</product>"
        "<group><vendor>Nested</vendor></group>"
        "<Build>upper</Build><build>77</build>"
        "<copyright>A &amp; B <i>C</i></copyright>"
        "</otherroot>";
    QDomDocument doc;
    // The root element has an unusual name on purpose: the lookup depends on the children only,
    // not on what the root is called.
    ASSERT_TRUE(doc.setContent(xml));
    struct Case { const char* tag; const char* expected; };
    const Case cases[] = {
        { "product", "OstrelRAW" },    // an empty first match does not end the search
        { "vendor", "" },              // deeper elements are not read
        { "build", "77" },             // tags are case-sensitive
        { "Product", "" },
        { "copyright", "A & B C" },    // text of nested markup included
        { "missing", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // A missing tag, an empty one and one that is nested deeper all give an empty string, so a
        // caller cannot tell them apart.
        EXPECT_EQ(kvlrStyleDocument::childText(doc, QLatin1String(c.tag)), QString::fromUtf8(c.expected));
    }
}

TEST_F(StyleDocument, FallbackFilesPerLanguage)
{
    // vendor is missing from the style document; "support" is nested there.
    writeStyle({ { QStringLiteral("group"), QStringLiteral("<suppemail>nested@example.com</suppemail>") } });
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/OstrelRAW_de.xml"),
                          styleXml({ { QStringLiteral("suppemail"), QStringLiteral("de@example.com") },
                                     { QStringLiteral("copyright"), QString() } })));
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/OstrelRAW_en.xml"),
                          styleXml({ { QStringLiteral("suppemail"), QStringLiteral("en@example.com") },
                                     { QStringLiteral("copyright"), QStringLiteral("en copyright") } })));
    QDomDocument doc;
    // Only the style document is loaded here; the fallback files are read by find(), which builds
    // their names from the product and language passed to it.
    kvlrStyleDocument::load(&doc);
    struct Case { const char* language; const char* tag; const char* expected; };
    const Case cases[] = {
        { "de", "suppemail", "de@example.com" },
        { "de", "copyright", "en copyright" },  // empty in the "_de" file
        { "fr", "suppemail", "en@example.com" }, // no "_fr" file
        { "en", "suppemail", "en@example.com" },
        { "de", "suppphone", "" },
        { "de", "product", "OstrelRAW" },        // the style document wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.tag);
        EXPECT_EQ(kvlrStyleDocument::find(doc, QLatin1String(c.tag), QStringLiteral("OstrelRAW"),
                                          QLatin1String(c.language)),
                  QString::fromUtf8(c.expected));
    }
    // A missing fallback file is passed over without a message.
    EXPECT_TRUE(fwtest::messages().filter(QStringLiteral("failed")).isEmpty()) << fwtest::messages().join('\n').toStdString();

    // The readers take the language from the product preferences.
    storeLanguage("de", nullptr);
    XMLController reader;
    EXPECT_EQ(reader.language(), QStringLiteral("de"));
    // The address nested in the style document's group is skipped, so the answer comes from the
    // German file, as with find() above.
    EXPECT_EQ(reader.findStyleElement(QStringLiteral("suppemail")), QStringLiteral("de@example.com"));
    // The framework has its own lookup method, so it is checked separately to give the same
    // language and text as XMLController.
    kvlrFramework framework;
    EXPECT_EQ(framework.language, QStringLiteral("de"));
    EXPECT_EQ(framework.kvlrFindStyleElement(QStringLiteral("suppemail")), QStringLiteral("de@example.com"));
}

TEST_F(StyleDocument, MissingProductIsLookedForInTheSystemLanguagesFallbackFiles)
{
    // The tests run under de_DE.
    const QString system = kvlrStyleDocument::systemLanguage();
    // Asserted because the expected results rest on it: under another system language a different
    // pair of files would be looked for.
    ASSERT_EQ(system, QStringLiteral("de"));
    // This document leaves out the product, without which the names of the fallback files are
    // incomplete.
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/style.xml"),
                          styleXml({ { QStringLiteral("vendor"), QStringLiteral("Korvelmark") },
                                     { QStringLiteral("prefdomain"), prefDomain() } })));
    // With an empty product the name shrinks to "_de.xml", and that is the file in which the
    // product is looked for.
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/_") + system + QStringLiteral(".xml"),
                          styleXml({ { QStringLiteral("product"), QStringLiteral("FromFallback") } })));
    // Can be reached only after the product is known. The address thus takes two steps: "_de.xml"
    // gives "FromFallback", and "FromFallback_de.xml" gives "found".
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/FromFallback_") + system + QStringLiteral(".xml"),
                          styleXml({ { QStringLiteral("suppemail"), QStringLiteral("found") } })));
    // Later lookups go to the files of the product found.
    XMLController reader;
    EXPECT_EQ(reader.findStyleElement(QStringLiteral("suppemail")), QStringLiteral("found"));
    kvlrFramework framework;
    EXPECT_EQ(framework.productName(), QStringLiteral("FromFallback"));
    EXPECT_EQ(framework.kvlrFindStyleElement(QStringLiteral("suppemail")), QStringLiteral("found"));
}

TEST_F(StyleDocument, WhereTheDocumentIsFound)
{
    const QString inResources = resources() + QStringLiteral("/style.xml");
    const QString besideProgram = executableDir() + QStringLiteral("/style.xml");
    struct Case
    {
        const char* name;
        const char* resources;  // null: no file
        const char* beside;
        const char* product;
        // The full list in order, not just a part: an additional message fails the row too.
        QStringList messages;
    };
    // With no file in either place, opening and then parsing are both reported for the path beside
    // the program, the last one tried. A malformed file in the resources folder is reported for
    // parsing only, as it could be opened.
    const Case cases[] = {
        { "resources first", "<s><product>R</product></s>", "<s><product>B</product></s>", "R", {} },
        { "beside the program", nullptr, "<s><product>B</product></s>", "B", {} },
        { "none", nullptr, nullptr, "",
          { QStringLiteral("failed to open ") + besideProgram, QStringLiteral("failed to parse ") + besideProgram } },
        { "malformed", "<s><product>R</s>", nullptr, "", { QStringLiteral("failed to parse ") + inResources } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed for each row, since one left by the row before would be found
        // instead. Removing a file that is not there does no harm.
        QFile::remove(inResources);
        QFile::remove(besideProgram);
        if (c.resources) {
            ASSERT_TRUE(writeFile(inResources, c.resources));
        }
        if (c.beside) {
            ASSERT_TRUE(writeFile(besideProgram, c.beside));
        }
        // Cleared right before loading, so that the comparison sees the messages of this row
        // alone.
        fwtest::clearMessages();
        QDomDocument doc;
        kvlrStyleDocument::load(&doc);
        // A document that was not found or not parsed gives an empty product; the lookup copes
        // with a document that has no root.
        EXPECT_EQ(kvlrStyleDocument::childText(doc, QStringLiteral("product")), QString::fromUtf8(c.product));
        EXPECT_EQ(fwtest::messages(), c.messages);
    }
}

TEST_F(StyleDocument, CustomElementFiles)
{
    // Named after the test's own domain to keep it apart from the folders of other tests.
    const QString cwd = fwtest::rootPath() + QStringLiteral("/cwd-") + prefDomain();
    ASSERT_TRUE(writeFile(cwd + QStringLiteral("/sub/custom.xml"), styleXml({ { QStringLiteral("tag"), QStringLiteral("relative") } })));
    // The text of each file names the place it lies in, so the result shows which folder was
    // searched.
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/custom.xml"), styleXml({ { QStringLiteral("tag"), QStringLiteral("resources") } })));
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/broken.xml"), "<root><tag>x</root>"));
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd));
    struct Case { const char* file; const char* expected; const char* message; };
    // A missing file and a broken one both give an empty string; only the message tells them
    // apart.
    const Case cases[] = {
        { "custom.xml", "resources", nullptr },      // a bare name lies in the resources folder
        { "sub/custom.xml", "relative", nullptr },   // a folder part: relative to the current folder
        { "missing.xml", "", nullptr },              // missing: no message
        { "broken.xml", "", "failed to parse " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fwtest::clearMessages();
        EXPECT_EQ(kvlrStyleDocument::findInFile(QStringLiteral("tag"), QLatin1String(c.file)), QString::fromUtf8(c.expected));
        if (c.message) {
            // value(0) gives an empty string for an empty list, so a missing message fails the
            // comparison instead of reading past the end.
            EXPECT_EQ(fwtest::messages().value(0), QLatin1String(c.message) + resources() + QStringLiteral("/broken.xml"));
        } else {
            EXPECT_TRUE(fwtest::messages().isEmpty());
        }
    }
    // Reached because the loop has only EXPECT checks. An ASSERT in there would return early and
    // leave the process in the test's folder.
    QDir::setCurrent(previous);
}

TEST_F(StyleDocument, FrameworkChoosesItsLanguage)
{
    struct Case
    {
        const char* name;
        const char* language;     // stored keys; null: not stored
        const char* languageCode;
        const char* styleLanguage;
        const char* expected;
    };
    // The first source that exists decides, even if its value is unusable: an empty "language"
    // does not pass on to the "de" in languageCode but ends at "en". Values that are not two
    // letters end there as well, which keeps text such as "../x" out of the file names.
    const Case cases[] = {
        { "language wins", "fr", "de", "it", "fr" },
        { "then languageCode", nullptr, "de", "it", "de" },
        { "then the style document", nullptr, nullptr, "it", "it" },
        { "then the system (de_DE)", nullptr, nullptr, nullptr, "de" },
        { "stored but empty", "", "de", "it", "en" },
        { "not two letters", "deutsch", nullptr, nullptr, "en" },
        { "a path is no language", "../x", nullptr, nullptr, "en" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new domain the keys stored by one row would still be there for the next, and
        // the rows that expect none would fail.
        SetUp(); // a fresh preference domain for each row
        std::vector<std::pair<QString, QString>> extra;
        if (c.styleLanguage)
            extra.push_back({ QStringLiteral("language"), QLatin1String(c.styleLanguage) });
        writeStyle(extra);
        // Has to come before the framework is built, as its choice of language is checked straight
        // after construction.
        storeLanguage(c.language, c.languageCode);
        kvlrFramework framework;
        EXPECT_EQ(framework.language, QLatin1String(c.expected));
        // Checks for one message among others, because the framework logs more than this when it
        // starts.
        EXPECT_TRUE(fwtest::messages().contains(QStringLiteral("Setting language to ") + QLatin1String(c.expected)));
        XMLController reader;
        // The reader does not consult the style document's language.
        const bool stored = c.language || c.languageCode;
        // In the third row the framework takes "it" from the style document, while the reader goes
        // straight to the system's "de". Once a key is stored, both give the same answer.
        EXPECT_EQ(reader.language(), stored ? QLatin1String(c.expected) : QLatin1String("de"));
    }
}

TEST_F(StyleDocument, FrameworkNamesTheApplicationAfterTheStyleDocument)
{
    writeStyle({ { QStringLiteral("version"), QStringLiteral("5.2.2") } });
    // Constructing the framework is all it takes to set the names checked below, which belong to
    // the whole application.
    kvlrFramework framework;
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("OstrelRAW"));
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Korvelmark"));
    EXPECT_EQ(QCoreApplication::organizationDomain(), QStringLiteral("Korvelmark.") + prefDomain());
    EXPECT_TRUE(fwtest::messages().contains(QStringLiteral("OstrelRAW uses Qt version ") + QLatin1String(qVersion())));

    // Without vendor: the default name, in the preference organisation too.
    SetUp();
    // Here vendor is left out, while prefdomain is still given and becomes the second half of the
    // organisation.
    ASSERT_TRUE(writeFile(resources() + QStringLiteral("/style.xml"),
                          styleXml({ { QStringLiteral("product"), QStringLiteral("OstrelRAW") },
                                     { QStringLiteral("prefdomain"), prefDomain() } })));
    // The names are process-wide, so this second framework replaces those set by the first, which
    // still exists.
    kvlrFramework noVendor;
    EXPECT_EQ(noVendor.vendorName(), QStringLiteral("Korvelmark"));
    EXPECT_EQ(QCoreApplication::organizationDomain(), QStringLiteral("Korvelmark.") + prefDomain());
    // The last argument picks the scope: false stores under the product's name, true under
    // "kvlrFramework". The two files read below show one value in each.
    noVendor.kvlrSetPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("1"), false);
    noVendor.kvlrSetPrefsValue(QStringLiteral("phost"), QStringLiteral("proxy.example"), true);
    // QSettings objects for the same file share their data within a process, so syncing this
    // temporary one writes out the value set through the framework.
    QSettings(QSettings::UserScope, QStringLiteral("Korvelmark.") + prefDomain(), QStringLiteral("OstrelRAW")).sync();
    // Read by path, to prove that the value lies in the file named after the default vendor and
    // not merely that the framework can read it back.
    EXPECT_EQ(QSettings(prefsFile(QStringLiteral("OstrelRAW")), QSettings::IniFormat).value("checkUpdate").toString(),
              QStringLiteral("1"));
    EXPECT_EQ(QSettings(prefsFile(QStringLiteral("kvlrFramework")), QSettings::IniFormat).value("phost").toString(),
              QStringLiteral("proxy.example"));
}

TEST_F(StyleDocument, FrameworkPreferences)
{
    writeStyle();
    kvlrFramework framework;
    // A key that was never stored gives an empty string and not an error.
    EXPECT_EQ(framework.kvlrGetPrefsValue(QStringLiteral("checkUpdate"), false), QString());
    framework.kvlrSetPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("0"), false);
    // The same key gets a different value in the other scope; reading both back shows that neither
    // overwrites the other.
    framework.kvlrSetPrefsValue(QStringLiteral("checkUpdate"), QStringLiteral("scoped"), true);
    EXPECT_EQ(framework.kvlrGetPrefsValue(QStringLiteral("checkUpdate"), false), QStringLiteral("0"));
    EXPECT_EQ(framework.kvlrGetPrefsValue(QStringLiteral("checkUpdate"), true), QStringLiteral("scoped"));
    // A reader of its own sees the same product scope.
    QSettings product(QSettings::UserScope, QStringLiteral("Korvelmark.") + prefDomain(), QStringLiteral("OstrelRAW"));
    // No sync is needed before this read, since changes are visible at once to other QSettings
    // objects of the same process.
    EXPECT_EQ(product.value(QStringLiteral("checkUpdate")).toString(), QStringLiteral("0"));
}

} // namespace
