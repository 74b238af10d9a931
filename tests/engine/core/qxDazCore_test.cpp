#include "engine/core/qxDazCore.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/qxMallocMemoryPool.h"
#include "engine/core/qxMetaObject.h"

using namespace Qon::Core;

TEST(qxDazCore, StartsAndStopsByReferenceCount) {
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    EXPECT_EQ(DazCore, nullptr);
    Qon::qxRefVorthex(3200);
    ASSERT_NE(DazCore, nullptr);
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(qxGetVorthexRefCount(), 2);
    Qon::qxReleaseVorthex();
    EXPECT_NE(DazCore, nullptr);
    EXPECT_TRUE(DazCore->_preExitDone);
    Qon::qxReleaseVorthex();
    EXPECT_EQ(DazCore, nullptr);
    EXPECT_EQ(qxGetVorthexRefCount(), 0);
}

TEST(qxDazCore, FirstClassesOfTheClassList) {
    Qon::qxRefVorthex(3200);
    ASSERT_GE(DazCore->getNumObjectMetas(), 3);
    EXPECT_STREQ(DazCore->getObjectMeta(0)->getName(), "qxObject");
    EXPECT_STREQ(DazCore->getObjectMeta(1)->getName(), "qxMetaObject");
    EXPECT_STREQ(DazCore->getObjectMeta(2)->getName(), "qxMetaField");
    EXPECT_EQ(DazCore->getObjectMeta("qxObject"), qxObject::_Meta);
    Qon::qxReleaseVorthex();
}
