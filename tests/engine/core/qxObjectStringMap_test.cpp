/*
 * Follows one map through adding, finding and removing entries, and checks the reference counts of
 * the stored objects. Names need not be unique, and positions change on removal.
 */
#include "engine/core/qxObjectStringMap.h"

#include <gtest/gtest.h>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

TEST_F(qxEngineTest, ObjectStringMapEntries)
{
    qxSmartPointer<qxObjectStringMap> map;
    map.adopt(qxObjectStringMap::_instantiateFromPool(nullptr));
    qxSmartPointer<qxObject> a, b, c;
    a.adopt(qxNamedObject::_instantiateFromPool(nullptr));
    b.adopt(qxNamedObject::_instantiateFromPool(nullptr));
    c.adopt(qxNamedObject::_instantiateFromPool(nullptr));
    map->addObject("first", a);
    map->addObject("second", b);
    map->addObject("third", c);
    map->addObject("first", c);
    // The second "first" became a fourth entry and did not replace a, which keeps its own
    // reference and the map's. Lookup returns the earlier entry.
    EXPECT_EQ(a->getRefCount(), 2u);
    EXPECT_EQ(map->findObject("first"), a.get());
    EXPECT_EQ(map->find("missing"), -1);
    // The last entry moves into the gap: [first a, second b, third c, first c] becomes [first c,
    // second b, third c].
    map->removeByIndex(0);
    EXPECT_EQ(map->getCount(), 3);
    EXPECT_STREQ(map->getObjectName(0), "first");
    EXPECT_EQ(map->getObject(0), c.get());
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_EQ(map->removeByName("second"), Qon::kSuccess);
    EXPECT_EQ(map->removeByName("second"), Qon::kFailure);
    // Removing "second" at index 1 again brings the last entry, "third", into its place.
    EXPECT_STREQ(map->getObjectName(1), "third");
    map->removeAll();
    EXPECT_EQ(map->getCount(), 0);
    EXPECT_EQ(c->getRefCount(), 1u);
}

} // namespace Qon::Core
