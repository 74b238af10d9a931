/*
 * Checks the typed helpers that read and write registry values, for vectors, numbers, flags and
 * strings. Each test gets a fresh registry from the fixture, and raw shows the stored text without
 * going through the getters. A getter returns true when the key exists and its text parses. When
 * the key is missing, vector getters leave the caller's variable alone, while the scalar and
 * string forms write the default into it.
 */
#include "engine/utils/qxRegistryShortcuts.h"

#include "engine/core/qxRegistry.h"
#include "engine/core/qxStringObj.h"
#include "engine/core/qxStringRefList.h"
#include "tests/engine/utils/qxUtilsTest_helpers.h"

using namespace Qon;
using namespace Qon::Utils;
using Qon::Math::qxVec2f;
using Qon::Math::qxVec3f;
using Qon::Math::qxVec4f;

namespace
{
// Setters, getters and raw all pass this same number, so they look at the same set of keys.
const int kUtils = 9;

class qxRegistryShortcutsTest : public qxUtilsEngineTest
{
protected:
    // The registry is created after the base set-up and released before the base tear-down, so it
    // exists only while the base fixture is up.
    void SetUp() override
    {
        qxUtilsEngineTest::SetUp();
        _registry.adopt(Core::qxRegistry::_instantiateFromPool(nullptr));
        ASSERT_FALSE(_registry.isNull());
    }
    void TearDown() override
    {
        _registry = nullptr;
        qxUtilsEngineTest::TearDown();
    }

    // Returns null for a missing key, which lets a test tell an absent key from a stored one. The
    // lookup itself does not create the key.
    const char* raw(const char* key)
    {
        Core::qxRegistryValue* v = _registry->findValue(kUtils, key, false);
        return v ? v->getValue() : nullptr;
    }

    qxSmartPointer<Core::qxRegistry> _registry;
};
} // namespace

TEST_F(qxRegistryShortcutsTest, VectorsAreStoredAsTextAndReadBack)
{
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "position", qxVec3f(1, 2, 3)));
    EXPECT_STREQ(raw("position"), "<1.000000,2.000000,3.000000>");
    qxVec3f v;
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "position", v, qxVec3f(), false));
    EXPECT_EQ(v, qxVec3f(1, 2, 3));

    // Stored through the string form, as text edited by hand might look. The parser has to skip
    // blanks around the brackets, numbers and commas.
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "edited", "  < 4, 5 ,6 > "));
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "edited", v, qxVec3f(), false));
    EXPECT_EQ(v, qxVec3f(4, 5, 6));

    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "short", "<1,2>"));
    qxVec3f partial(9, 9, 9);
    EXPECT_FALSE(qxGetRegistryValue(_registry, kUtils, "short", partial, qxVec3f(), false));
    // Components are written as they are parsed: 1 and 2 arrive, then the text ends and z keeps
    // its 9. After a false return the vector may thus be partly changed.
    EXPECT_EQ(partial, qxVec3f(1, 2, 9));

    qxVec2f two;
    qxVec4f four;
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "size", qxVec2f(0.5f, 2)));
    EXPECT_STREQ(raw("size"), "<0.500000,2.000000>");
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "size", two, qxVec2f(), false));
    EXPECT_EQ(two, qxVec2f(0.5f, 2));
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "colour", qxVec4f(1, 0, 0, 1)));
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "colour", four, qxVec4f(), false));
    EXPECT_EQ(four, qxVec4f(1, 0, 0, 1));
}

TEST_F(qxRegistryShortcutsTest, MissingVectorKeysLeaveTheValueAndMayBeCreated)
{
    qxVec3f v(7, 8, 9);
    EXPECT_FALSE(qxGetRegistryValue(_registry, kUtils, "absent", v, qxVec3f(1, 1, 1), false));
    EXPECT_EQ(v, qxVec3f(7, 8, 9));
    EXPECT_EQ(raw("absent"), nullptr);
    // With the last argument true the default is stored under the key, but the call still returns
    // false and v keeps (7, 8, 9).
    EXPECT_FALSE(qxGetRegistryValue(_registry, kUtils, "absent", v, qxVec3f(1, 1, 1), true));
    EXPECT_EQ(v, qxVec3f(7, 8, 9));
    EXPECT_STREQ(raw("absent"), "<1.000000,1.000000,1.000000>");
    // The default passed now differs from (1, 1, 1), so that value can only have come from the
    // registry.
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "absent", v, qxVec3f(), false));
    EXPECT_EQ(v, qxVec3f(1, 1, 1));
}

TEST_F(qxRegistryShortcutsTest, ScalarFormsPassStraightThrough)
{
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "count", 12));
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "ratio", 0.25f));
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "enabled", true));
    // A string literal converts to bool more readily than to a class type, so this call depends on
    // an overload that takes const char*.
    EXPECT_TRUE(qxSetRegistryValue(_registry, kUtils, "name", "hull"));
    int i = 0;
    float f = 0;
    bool b = false;
    Core::qxStringRef s;
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "count", i, 3, false));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "ratio", f, 1.0f, false));
    EXPECT_EQ(f, 0.25f);
    // The default is false, so a true result must come from the stored value.
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "enabled", b, false, false));
    EXPECT_TRUE(b);
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "name", s, "none", false));
    EXPECT_STREQ(s.c_str(), "hull");

    qxSmartPointer<Core::qxStringObj> text;
    // The smart pointer starts out null, and the getter supplies the string object.
    EXPECT_TRUE(qxGetRegistryValue(_registry, kUtils, "name", text, "none", false));
    ASSERT_FALSE(text.isNull());
    EXPECT_STREQ(text->c_str(), "hull");
    Core::qxStringObj* held = text;
    EXPECT_FALSE(qxGetRegistryValue(_registry, kUtils, "unnamed", text, "none", false));
    // An object already held is reused and its text overwritten in place, here with the default.
    // Other holders of the same object would see the change.
    EXPECT_EQ(text.get(), held);
    EXPECT_STREQ(text->c_str(), "none");

    // Unlike the vector form, a missing key sets i to the default 3; the true flag also creates
    // the key.
    EXPECT_FALSE(qxGetRegistryValue(_registry, kUtils, "missing", i, 3, true));
    EXPECT_EQ(i, 3);
    EXPECT_NE(raw("missing"), nullptr);
    // The key exists but holds "hull", which is no integer, so the result is the same as for a
    // missing key: false, with the default written.
    EXPECT_FALSE(qxGetRegistryValue(_registry, kUtils, "name", i, 5, false)); // does not parse
    EXPECT_EQ(i, 5);

    // A null registry is tolerated: the getter still hands out the default even when asked to
    // create the key, and the setter just returns false.
    EXPECT_FALSE(qxGetRegistryValue(nullptr, kUtils, "count", i, 4, true));
    EXPECT_EQ(i, 4);
    EXPECT_FALSE(qxSetRegistryValue(nullptr, kUtils, "count", 1));
}
