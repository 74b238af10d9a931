/*
 * Checks the two maps that turn former namespace URIs into current ones, first as plain data and
 * then by reading documents through them. The Korvanta map has to contain the Tavrel map with the
 * same targets, and a current URI has to map to itself, so one map serves documents of any
 * generation. The reading tests write a small document under one URI, hand the map to the reader
 * before the first element is entered, and then ask for names under the target URI.
 */
#include "xml/xmlnamespaces.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/xml/xml_helpers.h"

using xmltest::Name;

namespace
{

std::string Host(const char* uri)
{
    std::string s(uri);
    return s.substr(0, s.find('/', 7));
}

TEST(NamespaceConversion, MapsHoldEveryGenerationAndOnlyCurrentTargets)
{
    const std::map<ustring, ustring>& tavrelMap = GetTavrelNamespaceConversionMap();
    const std::map<ustring, ustring>& korvantaMap = GetKorvantaNamespaceConversionMap();
    EXPECT_EQ(tavrelMap.size(), 14u);
    EXPECT_EQ(korvantaMap.size(), 27u);
    // Two calls return the same object, so the map is not rebuilt for each caller.
    EXPECT_EQ(&korvantaMap, &GetKorvantaNamespaceConversionMap());

    const char* const current[] = {
        tavrel::kXMLSchemaInstanceNamespace,  tavrel::kTypesNamespace,      tavrel::kPreferencesNamespace,
        tavrel::kDocumentPropertiesNamespace, tavrel::kReferencesNamespace, korvanta::kMetadataNamespace,
        korvanta::kWatermarkListNamespace,    korvanta::kStyleNamespace,    korvanta::kNPRNamespace,
        korvanta::kMaterialNamespace};
    std::set<std::string> targets;
    for (const char* uri : current)
        targets.insert(uri);
    std::set<std::string> hosts;
    for (const auto& entry : korvantaMap)
    {
        // Using a set makes this a membership test: a target that is not among the ten current
        // URIs counts 0 and is printed.
        EXPECT_EQ(targets.count(entry.second.utf8()), 1u) << entry.second.utf8();
        // Targets are current URIs, which map to themselves.
        EXPECT_EQ(korvantaMap.at(entry.second), entry.second);
        // The schema instance namespace belongs to the W3C and is left out, so that the three
        // hosts counted below are those of the remaining URIs.
        if (entry.first.utf8() != tavrel::kXMLSchemaInstanceNamespace)
            hosts.insert(Host(entry.first.utf8().c_str()));
    }
    EXPECT_EQ(hosts.size(), 3u);
    // The smaller map has to be a subset of the larger one, with equal targets; at() throws when a
    // key is absent, which also fails the test.
    for (const auto& entry : tavrelMap)
        EXPECT_EQ(korvantaMap.at(entry.first), entry.second);

    EXPECT_EQ(std::string(tavrel::kXMLSchemaInstanceNamespace), "http://www.w3.org/2001/XMLSchema-instance");
    EXPECT_NE(std::string(korvanta::kStyleNamespace).find("/schemas/korvanta/1.0/style"), std::string::npos);
    EXPECT_NE(std::string(tavrel::kTypesNamespace).find("/schemas/1.0/types"), std::string::npos);
}

// A part written under any namespace generation reads the same through the conversion map.
TEST(NamespaceConversion, DocumentsOfEveryGenerationReadTheSame)
{
    const std::map<ustring, ustring>& map = GetKorvantaNamespaceConversionMap();
    int converted = 0;
    for (const auto& entry : map)
    {
        const std::string source = entry.first.utf8();
        const std::string target = entry.second.utf8();
        // The document is written entirely under the map's key, for root, children and attribute
        // alike, while the reads below use only the map's value.
        std::string xml = xmltest::Write("part", source.c_str(),
                                         [&](tavrel::IXMLOutput& out)
                                         {
                                             out.DeclareNamespace(ustring(source.c_str()), ustring("p"));
                                             out.WriteElement(Name(source.c_str(), "title"), ustring("T"));
                                             out.BeginElement(Name(source.c_str(), "item"));
                                             out.SetAttribute(Name(source.c_str(), "count"), 3);
                                             out.EndElement(Name(source.c_str(), "item"));
                                         });
        xmltest::Reader in(xml);
        // Has to come before the root is entered, since the root's own name is already looked up
        // under the target URI.
        in->AddNamespaceConversions(map);
        ASSERT_TRUE(in->BeginElement(Name(target.c_str(), "part"))) << source;
        ustring text;
        EXPECT_TRUE(in->GetElementText(Name(target.c_str(), "title"), text)) << source;
        EXPECT_EQ(text.utf8(), "T");
        ASSERT_TRUE(in->BeginElement(Name(target.c_str(), "item"))) << source;
        int count = 0;
        // Attribute names are converted as well as element names, so a qualified attribute is
        // found under the target URI.
        EXPECT_TRUE(in->GetAttribute(Name(target.c_str(), "count"), count)) << source;
        EXPECT_EQ(count, 3);
        ustring name;
        in->GetElementName(name);
        // The reader reports a name as URI, colon and local part, here with the target URI even
        // though the text holds the source.
        EXPECT_EQ(name.utf8(), target + ":item");
        if (source != target)
            ++converted;
    }
    // The map's 27 entries less the 10 current URIs that map to themselves. Adding a generation
    // changes this number together with the sizes checked in the first test.
    EXPECT_EQ(converted, 17); // nine former shared URIs, eight former application URIs
}

TEST(NamespaceConversion, AUriDifferingInCaseIsNotConverted)
{
    const std::map<ustring, ustring>& map = GetKorvantaNamespaceConversionMap();
    std::string former;
    for (const auto& entry : map)
        if (entry.first.utf8().find("/schemas/tavrel/style") != std::string::npos)
            former = entry.first.utf8();
    // If no key matched, an empty string would be tested below and prove nothing, so the test
    // stops here.
    ASSERT_FALSE(former.empty());
    std::string shouted = former;
    // toupper is undefined for negative values, hence the detour through unsigned char.
    for (char& c : shouted)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string xml = xmltest::Write("style", shouted.c_str(), [](tavrel::IXMLOutput&) {});
    xmltest::Reader in(xml);
    in->AddNamespaceConversions(map);
    // Enters the root whatever it is called, so the test can ask for the name afterwards.
    ASSERT_TRUE(in->BeginFirstElement());
    ustring name;
    in->GetElementName(name);
    // Only the URI was put in capitals; the local name stays "style". Getting the URI back in
    // capitals shows that the lookup compares case exactly.
    EXPECT_EQ(name.utf8(), shouted + ":style");
}

} // namespace
