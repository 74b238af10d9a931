/*
 * Runs rule texts through qxDriverDatabase and checks which values land in a qxRegistry, then
 * covers typed comparisons, copying and version formatting. A test sets properties, apply() loads
 * a text and runs it against the registry, and valueOf() reads the outcome back. A rule is a
 * condition on a property with SETTINGS blocks in braces; a block that names no section writes to
 * the default section passed by the fixture. Applying unloads the text, so it is loaded anew each
 * time, while properties and sub-properties stay set on the database.
 */
#include "engine/core/qxDriverDatabase.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/qxRegistry.h"
#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

typedef qxDriverDatabase DB;

class DriverDatabaseTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        database.adopt(qxDriverDatabase::_instantiateFromPool(nullptr));
        registry.adopt(qxRegistry::_instantiateFromPool(nullptr));
        section = registry->findSection("GFX", true);
    }
    void TearDown() override
    {
        // Both objects are released before the base class undoes its own set-up, the reverse of
        // the order in which they were made.
        database = nullptr;
        registry = nullptr;
        qxEngineTest::TearDown();
    }
    // The value of a key after the rules ran, or "-" when the key was not set.
    std::string valueOf(const char* sectionName, const char* key)
    {
        // Passing false keeps the lookup from creating what it looks for; a missing section then
        // gives a negative position, which must not reach findValue.
        int at = registry->findSection(sectionName, false);
        qxRegistryValue* value = at < 0 ? nullptr : registry->findValue(at, key, false);
        return value ? value->getValue() : "-";
    }
    bool apply(const char* rules)
    {
        // Loading succeeds even for text with broken syntax. Whether the rules parse shows only in
        // the result of applySettings.
        EXPECT_TRUE(database->loadFromMemory(rules, "rules"));
        return database->applySettings(registry.get(), section, true);
    }

    qxSmartPointer<qxDriverDatabase> database;
    qxSmartPointer<qxRegistry> registry;
    // Position of the default section within registry, -1 until SetUp has run. It has meaning only
    // together with the registry that gave it out.
    int section = -1;
};

} // namespace

TEST_F(DriverDatabaseTest, StartUpDetectsTheSystem)
{
    ASSERT_NE(DazCore->_driverDatabase, nullptr);
    EXPECT_STREQ(DazCore->_driverDatabase->getProperty(DB::OS), "linux");
    std::string vendor = DazCore->_driverDatabase->getProperty(DB::CPU_VENDOR);
    std::string type = DazCore->_driverDatabase->getProperty(DB::CPU_TYPE);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(vendor, "intel");
    EXPECT_EQ(type, "pentium_4");
#else
    EXPECT_EQ(vendor, "");
#endif
    // A new database already has a slot for each property type, but an empty one: detection filled
    // the core's database, not this one.
    EXPECT_EQ(database->_currentProperties->getCount(), (int)DB::NUM_PROPERTY_TYPES);
    EXPECT_STREQ(database->getProperty(DB::VENDOR), "");
}

TEST_F(DriverDatabaseTest, RulesAgainstProperties)
{
    struct Case
    {
        DB::DRIVER_PROPERTY_TYPE property;
        const char* current;
        const char* rules;
        // False when the text has a syntax error. Settings completed before the error stay
        // applied: "first" is written although the <= after it is rejected. A rule that lacks its
        // outer closing brace writes nothing.
        bool parses;
        const char* expected; // value of GFX/key after the rules, "-" for unset
    };
    // On text, >= is a prefix test that ignores case. Capabilities compare as numbers, so 16
    // equals 0x10 and 15 fails >= 16. A property that is empty or not a number fails its test,
    // even with !=. A value runs to the end of the line, a semicolon or the closing brace: "a  b"
    // keeps its inner spaces, and "one other = two" is a single value. When a key is repeated, the
    // last value wins.
    const Case cases[] = {
        {DB::CPU_TYPE, "pentium_4", "CPU_TYPE = pentium_4 { SETTINGS(GFX) { key = true } }", true, "true"},
        {DB::CPU_TYPE, "powerpc", "CPU_TYPE = pentium_4 { SETTINGS(GFX) { key = true } }", true, "-"},
        {DB::VENDOR, "NVIDIA Corporation", "VENDOR >= nvidia { SETTINGS { key = prefix } }", true, "prefix"},
        {DB::VENDOR, "ATI", "VENDOR != nvidia { SETTINGS { key = other } }", true, "other"},
        {DB::VENDOR, "", "VENDOR != nvidia { SETTINGS { key = empty } }", true, "-"},
        {DB::GFX_CAPABILITY, "16", "GFX_CAPABILITY = 0x10 { SETTINGS { key = hex } }", true, "hex"},
        {DB::GFX_CAPABILITY, "15", "GFX_CAPABILITY >= 16 { SETTINGS { key = more } }", true, "-"},
        {DB::GFX_CAPABILITY, "many", "GFX_CAPABILITY != 16 { SETTINGS { key = x } }", true, "-"},
        {DB::USER_FLOAT, "1.5", "USER_FLOAT >= 1.25 { SETTINGS { key = float } }", true, "float"},
        {DB::OS, "linux", "OS == linux { SETTINGS { key = never } }", false, "-"},
        {DB::OS, "linux", "SETTINGS { key = first } OS <= linux { SETTINGS { key = second } }", false,
         "first"},
        {DB::OS, "linux", "OS = linux { SETTINGS { key = a  b ; a comment\n other = c } }", true, "a  b"},
        {DB::OS, "linux", "OS = linux { SETTINGS { key = unfinished }", false, "-"},
        {DB::OS, "linux", "OS = linux\r\n{\r\nSETTINGS\r\n{\r\nkey = crlf\r\n}\r\n}\r\n", true, "crlf"},
        {DB::OS, "linux", "SETTINGS {\n key = one\n key = two\n}", true, "two"},
        {DB::OS, "linux", "SETTINGS { key = one other = two }", true, "one other = two"},
        {DB::OS, "linux", "NOTAPROPERTY = x { }", false, "-"},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new database and registry, so no key survives from the one before.
        // These calls nest inside the framework's own pair, so SetUp and TearDown, the base
        // class's included, must bear being run twice in a row.
        SetUp();
        database->setProperty(c.property, c.current);
        EXPECT_EQ(apply(c.rules), c.parses) << c.rules;
        EXPECT_EQ(valueOf("GFX", "key"), c.expected) << c.rules;
        EXPECT_STREQ(database->getRawDatabase(), "") << "the rules are unloaded after applying";
        TearDown();
    }
}

TEST_F(DriverDatabaseTest, SubPropertiesAndSectionOverrides)
{
    database->setSubProperty(DB::USER_BOOL, "fast", "true");
    database->setSubProperty(DB::USER_STRING, "mode", "a");
    database->setSubProperty(DB::USER_STRING, "mode", "b");
    EXPECT_STREQ(database->getSubProperty(DB::USER_STRING, "mode"), "b");
    EXPECT_EQ(database->getSubProperty(DB::USER_STRING, "absent"), nullptr);
    // Sub-properties are kept per property type: "mode" exists under USER_STRING and is unknown
    // under USER_INT.
    EXPECT_EQ(database->getSubProperty(DB::USER_INT, "mode"), nullptr);

    // All four rules parse, but two hold. A bool has no order, so >= fails even for true against
    // true; B matches the stored b because case is ignored; a missing sub-property fails its test,
    // even with !=.
    EXPECT_TRUE(
        apply("USER_BOOL(fast) >= true { SETTINGS { key = never } }"
              "USER_BOOL(fast) = true { SETTINGS(Other) { key = yes } }"
              "USER_STRING (mode) = B { SETTINGS(Renamed) { key = mapped } SETTINGS(Kept) { key = kept } }"
              "USER_INT(missing) != 3 { SETTINGS { key = missing } }"));
    EXPECT_EQ(valueOf("GFX", "key"), "-");
    EXPECT_EQ(valueOf("Other", "key"), "yes");

    // Section names go through the override registry; unnamed ones are kept or dropped by mode.
    qxSmartPointer<qxRegistry> overrides;
    overrides.adopt(qxRegistry::_instantiateFromPool(nullptr));
    int map = overrides->findSection("MAP", true);
    // In the override section the key is the section name used in the rules and the value is the
    // section written instead.
    overrides->setValue(map, "Renamed", "Target");
    // A fresh registry drops what the first run wrote, so the checks below see the second run
    // alone.
    registry.adopt(qxRegistry::_instantiateFromPool(nullptr));
    // In this mode settings without a mapped section are dropped: Kept has no entry in MAP, and
    // the last block names no section at all.
    database->setSectionOverrideSource(overrides.get(), map, DB::IGNORE_SETTING);
    EXPECT_TRUE(
        apply("USER_STRING(mode) = b { SETTINGS(Renamed) { key = mapped } SETTINGS(Kept) { key = kept } "
              "SETTINGS { key = plain } }"));
    EXPECT_EQ(valueOf("Target", "key"), "mapped");
    EXPECT_EQ(valueOf("Kept", "key"), "-");
    EXPECT_EQ(valueOf("GFX", "key"), "-");
    // Without a source the other two arguments are disregarded: the section goes back to -1 and
    // the mode to the default, whatever was passed.
    database->setSectionOverrideSource(nullptr, map, DB::IGNORE_SETTING);
    EXPECT_EQ(database->_overrideSourceSection, -1);
    EXPECT_EQ(database->_overrideMode, (int)DB::USE_DEFAULT_SECTION);
}

TEST_F(DriverDatabaseTest, TypedTestsAndNoText)
{
    EXPECT_FALSE(DB::testExpression(true, DB::OP_AT_LEAST, true));
    EXPECT_TRUE(DB::testExpression(false, DB::OP_NOT_EQUAL, true));
    EXPECT_TRUE(DB::testExpression(3, DB::OP_AT_LEAST, 3));
    EXPECT_TRUE(DB::testExpression("Mesa DRI", DB::OP_AT_LEAST, "mesa"));
    // "maybe" is not a bool, so the test fails instead of counting as false.
    EXPECT_FALSE(database->testExpression(DB::DATA_BOOL, "maybe", DB::OP_EQUAL, "true"));
    EXPECT_FALSE(database->loadFromMemory(nullptr, "none"));
    EXPECT_FALSE(database->load("no-such-drivers.ini", "/nonexistent-folder"));
    EXPECT_TRUE(database->loadFromMemory("SETTINGS { a = 1 } ; comment only\n", "mem"));
    EXPECT_STREQ(database->getDatabaseFileName(), "mem");
    // Comments are cut while loading, from the semicolon up to the line end. The newline stays,
    // and so does the space before the semicolon.
    EXPECT_STREQ(database->getRawDatabase(), "SETTINGS { a = 1 } \n");
}

TEST_F(DriverDatabaseTest, CopiesKeepPropertiesButNotTheRules)
{
    database->setProperty(DB::VENDOR, "Mesa");
    database->loadFromMemory("SETTINGS { a = 1 }", "mem");
    qxSmartPointer<qxDriverDatabase> copy;
    copy.adopt(static_cast<qxDriverDatabase*>(database->createCopy(qxObject::kCopyDeep)));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_STREQ(copy->getProperty(DB::VENDOR), "Mesa");
    EXPECT_STREQ(copy->getRawDatabase(), "");
    // Changing the copy and then reading the original shows that the two do not share their
    // property list.
    copy->setProperty(DB::VENDOR, "Other");
    EXPECT_STREQ(database->getProperty(DB::VENDOR), "Mesa");
}

TEST(qxDriverVersion, PartsPackedAndFormatted)
{
    // No fixture is used here, so the test brings the engine up and releases it by itself. The
    // inner scope lets the smart pointers go before that release.
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
    {
        qxSmartPointer<qxDriverVersion> version;
        version.adopt(qxDriverVersion::_instantiateFromPool(nullptr));
        qxSmartPointer<qxStringObj> text;
        text.adopt(qxStringObj::_instantiateFromPool(nullptr));
        version->set(1, 2, 3, 4);
        // The flag selects the format: false gives five decimal digits for each part, true gives
        // four hexadecimal ones.
        version->formatString(text.get(), false);
        EXPECT_STREQ(text->c_str(), "00001.00002.00003.00004");
        // The packed form has 16 bits for each part with the first part on top, so this value
        // holds the same 1, 2, 3, 4 as the call above.
        version->set(0x0001000200030004ull);
        version->formatString(text.get(), true);
        EXPECT_STREQ(text->c_str(), "0001.0002.0003.0004");
        // Filling only the outer parts shows that no bits spill into their neighbours and that a
        // set top bit is not taken as a sign.
        version->set(0xFFFF00000000ABCDull);
        version->formatString(text.get(), true);
        EXPECT_STREQ(text->c_str(), "FFFF.0000.0000.ABCD");
    }
    Qon::qxReleaseVorthex();
}

TEST_F(DriverDatabaseTest, DefaultSettingsReachAnAddedSection)
{
    // An added section's number means nothing in another registry: the settings must still land in it.
    registry->findSection("first", true);
    // This replaces the GFX default with a section added after another one, so settings written to
    // the wrong position could turn up in "first", which the last check rules out.
    section = registry->findSection("configuration", true);
    EXPECT_TRUE(apply("SETTINGS { implementation = two }"));
    EXPECT_EQ(valueOf("configuration", "implementation"), "two");
    EXPECT_EQ(valueOf("first", "implementation"), "-");
}

} // namespace Qon::Core
