/*
 * Checks how a resource bundle parses its string tables, picks languages, and finds named
 * resources and plug-ins. The parser is tested on a literal, and the lookups run against real test
 * folders through the bundle that main() returns by reference. That bundle and the LANGUAGE
 * variable outlive a single test, so each lookup test sets both for itself before it asks for
 * anything.
 */
#include "platform/base/bundle.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

TEST(BundleTest, ParsesStringTables)
{
    // A leading byte order mark does not hide the comment after it, and a line without '=' or with
    // an empty key is dropped, so three entries remain. The first '=' splits the line: "2=two = 2"
    // keeps "two = 2".
    auto entries = platform::parseStringTable(
        "\xEF\xBB\xBF# comment\n1 = one\n2=two = 2\r\n\n  3  =  x\\ty\\n\\\\\nbad line\n= nokey\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first.utf8(), "1");
    EXPECT_EQ(entries[0].second.utf8(), "one");
    EXPECT_EQ(entries[1].second.utf8(), "two = 2");
    EXPECT_EQ(entries[2].first.utf8(), "3");
    // Keys are trimmed on both sides, but a value loses just one leading space: two stand after
    // the '=', one stays. Escapes are decoded afterwards into a tab, a newline and a single
    // backslash.
    EXPECT_EQ(entries[2].second.utf8(), " x\ty\n\\");
}

TEST(BundleTest, MissingKeyAnswersTheKeyOrTheDefault)
{
    setenv("LANGUAGE", "en", 1);
    platform::Bundle& bundle = platform::Bundle::main();
    bundle.setResourcePath(KV_TEST_DATA "/platform/Resources");
    EXPECT_EQ(bundle.localizedString(platform::String(u"1234")).utf8(), "Resource text 1234");
    EXPECT_EQ(bundle.localizedString(platform::String(u"424242")).utf8(), "424242");
    EXPECT_EQ(bundle.localizedString(platform::String(u"424242"), platform::String(u"fallback")).utf8(),
              "fallback");
    EXPECT_FALSE(bundle.findLocalizedString(platform::String(u"424242")).has_value());
    EXPECT_EQ(bundle.pathForResource("en", "strings").filename(), "en.strings");
    // This path would lead back to the en.strings found above, so the empty answer comes from the
    // name's form, not from a missing file.
    EXPECT_TRUE(bundle.pathForResource("../Resources/en", "strings").empty());
    EXPECT_TRUE(bundle.pathForResource("absent").empty());
}

TEST(BundleTest, LanguagesComeFromTheEnvironmentWithEnglishLast)
{
    setenv("LANGUAGE", "fr_FR:de", 1);
    platform::Bundle& bundle = platform::Bundle::main();
    bundle.setResourcePath(KV_TEST_DATA "/platform/Resources");
    // The region is cut from fr_FR, and en is appended though the variable does not name it.
    EXPECT_EQ(bundle.languages(), (std::vector<std::string>{"fr", "de", "en"}));
    EXPECT_EQ(bundle.localizedString(platform::String(u"Cancel")).utf8(), "Abbrechen");
    setenv("LANGUAGE", "en", 1);
    bundle.setResourcePath(KV_TEST_DATA "/platform/Resources");
}

// A named table is its own files, by language; a key of another table is not found in it.
TEST(BundleTest, NamedTablesAreLookedUpByLanguage)
{
    using platform::String;
    platform::Bundle& bundle = platform::Bundle::main();
    setenv("LANGUAGE", "de", 1);
    bundle.setResourcePath(KV_TEST_DATA "/platform/Resources");
    EXPECT_EQ(bundle.localizedString(String(u"Brick"), String(), "Material").utf8(), "Ziegel");
    // German has no Wood, so the search falls through to English; Stone is in neither and ends as
    // the key or the given default.
    EXPECT_EQ(bundle.localizedString(String(u"Wood"), String(), "Material").utf8(), "Wood (en)");
    EXPECT_EQ(bundle.localizedString(String(u"Stone"), String(), "Material").utf8(), "Stone");
    EXPECT_EQ(bundle.localizedString(String(u"Stone"), String(u"Rock"), "Material").utf8(), "Rock");
    EXPECT_FALSE(bundle.findLocalizedString(String(u"Cancel"), "Material").has_value());
    EXPECT_FALSE(bundle.findLocalizedString(String(u"Brick")).has_value());
    EXPECT_EQ(bundle.findLocalizedString(String(u"Cancel"), "").value().utf8(), "Abbrechen");
    EXPECT_FALSE(bundle.findLocalizedString(String(u"Brick"), "Absent").has_value());
    // A table name never reaches outside the resources folder.
    EXPECT_FALSE(bundle.findLocalizedString(String(u"Brick"), "../Resources/Material").has_value());
    // Another resources folder forgets the tables read from the first.
    setenv("LANGUAGE", "en", 1);
    bundle.setResourcePath(KV_TEST_DATA "/platform");
    EXPECT_FALSE(bundle.findLocalizedString(String(u"Brick"), "Material").has_value());
    bundle.setResourcePath(KV_TEST_DATA "/platform/Resources");
    // A German table kept from before would still answer "Ziegel" here.
    EXPECT_EQ(bundle.localizedString(String(u"Brick"), String(), "Material").utf8(), "Brick (en)");
}

TEST(BundleTest, BuiltInPlugInsLieBesideTheResources)
{
    // With a trailing slash, std::filesystem's parent_path() strips only the slash, which would
    // put PlugIns inside Resources. A bare relative name has an empty parent and must not gain a
    // leading slash.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/k/bin/Resources", "/opt/k/bin/PlugIns"},
        {"/opt/k/bin/Resources/", "/opt/k/bin/PlugIns"},
        {"/usr/share/korvanta", "/usr/share/PlugIns"},
        {"Resources", "PlugIns"},
    };
    for (const auto& [resources, plugIns] : cases)
    {
        const platform::Bundle bundle(resources, "com.korvanta.test");
        EXPECT_EQ(bundle.builtInPlugInsPath(), std::filesystem::path(plugIns)) << resources;
    }
}

} // namespace
