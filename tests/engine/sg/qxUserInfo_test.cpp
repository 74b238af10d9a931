// User information: the simple and the hashed carrier, their keys, the comparators of sorted name
// lists, and both carriers through a scene file.
#include "engine/sg/qxUserInfo.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/qxQXBFile.h"
#include "engine/core/qxStringObj.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxUserInfoTest : public qxSgEngineTest
{
protected:
    // A null text skips setValue and leaves a key without any text, which the tests use as a key
    // that cannot be ordered.
    qxSmartPointer<qxStringKey> key(const char* text)
    {
        auto k = qxMake<qxStringKey>();
        if (text)
            k->setValue(text);
        return k;
    }
    qxSmartPointer<qxProperty> property(const char* keyText, const char* valueText)
    {
        auto p = qxMake<qxProperty>();
        p->setKey(key(keyText));
        auto v = qxMake<qxStringValue>();
        v->setValue(valueText);
        p->setValue(v);
        return p;
    }
    static std::string keyOf(const qxUserInfo* info, unsigned int i)
    {
        const qxProperty* p = info->getProperty(i);
        return p ? static_cast<qxStringKey*>(p->_key)->getValue() : "<none>";
    }
    static std::string valueOf(const qxProperty* p)
    {
        return p ? static_cast<qxStringValue*>(p->_value)->getValue() : "<none>";
    }
};
} // namespace

TEST_F(qxUserInfoTest, NewCarriersAreEmptyAndFindNothing)
{
    auto simple = qxMake<qxSimpleUserInfo>();
    auto hashed = qxMake<qxHashedUserInfo>();
    // The casts give both carriers one type, so the same checks run through the shared base for
    // each of them.
    for (qxUserInfo* info : {(qxUserInfo*)simple.get(), (qxUserInfo*)hashed.get()})
    {
        EXPECT_EQ(info->getPropertyCount(), 0u);
        EXPECT_EQ(info->getProperty(key("a").get()), nullptr);
        EXPECT_EQ(info->removeProperty(key("a").get()), kFailure);
        // The u suffix matters: a plain 0 converts equally well to an index and to a null key
        // pointer, and the call would be ambiguous.
        EXPECT_EQ(info->getProperty(0u), nullptr) << "an index past the end answers nothing";
        EXPECT_EQ(info->removeProperty(0u), kFailure);
    }
    EXPECT_EQ(qxUserInfo::_instantiateFromPool(nullptr), nullptr) << "the carrier base is abstract";
}

TEST_F(qxUserInfoTest, SimpleCarrierKeepsEqualKeysAndMatchesCaseSensitively)
{
    auto info = qxMake<qxSimpleUserInfo>();
    EXPECT_EQ(info->insertProperty(property("a", "first")), kSuccess);
    EXPECT_EQ(info->insertProperty(property("a", "second")), kSuccess);
    ASSERT_EQ(info->getPropertyCount(), 2u);
    EXPECT_EQ(valueOf(info->getProperty(key("a").get())), "first");
    EXPECT_EQ(info->getProperty(key("A").get()), nullptr);
    // Removing by key takes out the first match only, so the second property with the same key
    // becomes the one that is found.
    EXPECT_EQ(info->removeProperty(key("a").get()), kSuccess);
    ASSERT_EQ(info->getPropertyCount(), 1u);
    EXPECT_EQ(valueOf(info->getProperty(key("a").get())), "second");

    // Index forms: beyond the list they refuse and change nothing.
    EXPECT_EQ(info->insertProperty(5u, property("x", "y")), kFailure);
    // With one property in the list, index 1 is already past the end for setProperty, which
    // replaces and does not append.
    EXPECT_EQ(info->setProperty(1u, property("x", "y")), kFailure);
    EXPECT_EQ(info->removeProperty(3u), kFailure);
    EXPECT_EQ(info->getPropertyCount(), 1u);
    // Inserting at 0 moves "a" to index 1. There setProperty replaces it with "b", leaving the
    // count at 2, and removing index 0 then drops "z", so one property is left.
    EXPECT_EQ(info->insertProperty(0u, property("z", "front")), kSuccess);
    EXPECT_EQ(keyOf(info, 0), "z");
    EXPECT_EQ(info->setProperty(1u, property("b", "set")), kSuccess);
    EXPECT_EQ(keyOf(info, 1), "b");
    EXPECT_EQ(info->removeProperty(0u), kSuccess);
    EXPECT_EQ(info->getPropertyCount(), 1u);
}

TEST_F(qxUserInfoTest, HashedCarrierSortsRefusesEqualKeysAndRemoves)
{
    auto info = qxMake<qxHashedUserInfo>();
    // Inserted as b, a, c and read back as a, b, c: the position comes from the key, not from the
    // order of the calls. The second "b" is refused and does not overwrite, so the lookup below
    // still finds "vb".
    EXPECT_EQ(info->insertProperty(property("b", "vb")), kSuccess);
    EXPECT_EQ(info->insertProperty(property("a", "va")), kSuccess);
    EXPECT_EQ(info->insertProperty(property("c", "vc")), kSuccess);
    EXPECT_EQ(info->insertProperty(property("b", "again")), kFailure);
    ASSERT_EQ(info->getPropertyCount(), 3u);
    EXPECT_EQ(keyOf(info, 0) + keyOf(info, 1) + keyOf(info, 2), "abc");
    EXPECT_EQ(valueOf(info->getProperty(key("b").get())), "vb");
    EXPECT_EQ(info->getProperty(key("B").get()), nullptr);
    EXPECT_EQ(info->removeProperty(key("b").get()), kSuccess);
    EXPECT_EQ(info->getProperty(key("b").get()), nullptr);
    EXPECT_EQ(info->getPropertyCount(), 2u);
    EXPECT_NE(info->getSearchProperty(), nullptr);
    EXPECT_EQ(info->getSearchProperty(), info->getSearchProperty()) << "made once, then reused";
}

TEST_F(qxUserInfoTest, HashedCarrierRefusesKeysItCannotOrder)
{
    auto info = qxMake<qxHashedUserInfo>();
    // Three ways to have nothing to sort by: a key without text, a property without a key, and no
    // property at all. All are refused with a result code and leave the list empty.
    EXPECT_EQ(info->insertProperty(property(nullptr, "no text")), kFailure);
    auto noKey = qxMake<qxProperty>();
    EXPECT_EQ(info->insertProperty(noKey), kFailure);
    EXPECT_EQ(info->insertProperty(nullptr), kFailure);
    EXPECT_EQ(info->getPropertyCount(), 0u);
    EXPECT_EQ(info->getProperty(key(nullptr).get()), nullptr);
    EXPECT_FALSE(key("a")->isHashableWith(nullptr));
    EXPECT_TRUE(key("a")->isHashableWith(key("b")));
}

TEST_F(qxUserInfoTest, ComparatorsOfNameLists)
{
    const char* a = "Segment";
    const char* b = "sEGMENT";
    // The comparators take the address of each element, as qsort passes it, so for a list of
    // pointers the arguments are pointers to pointers.
    EXPECT_EQ(caseInsensitiveStringCompare(&a, &b), 0);
    const char* c = "segments";
    // Apart from case, a is the beginning of c, and the shorter name sorts first.
    EXPECT_LT(caseInsensitiveStringCompare(&a, &c), 0);

    auto none = qxMake<Core::qxStringObj>();
    auto empty = qxMake<Core::qxStringObj>();
    empty->set("");
    auto text = qxMake<Core::qxStringObj>();
    text->set("x");
    Core::qxStringObj* pn = none.get();
    Core::qxStringObj* pe = empty.get();
    Core::qxStringObj* pt = text.get();
    // pn was never given a text; the comparator still accepts it and ranks it level with pe.
    EXPECT_EQ(qxCompareStringObjs(&pn, &pe), 0);
    EXPECT_LT(qxCompareStringObjs(&pe, &pt), 0);

    auto p1 = property("a", "1");
    auto p2 = property("b", "2");
    qxProperty* q1 = p1.get();
    qxProperty* q2 = p2.get();
    // Checked in both directions, because sorting needs the sign to flip when the arguments are
    // swapped.
    EXPECT_LT(hashedFunction(&q1, &q2), 0);
    EXPECT_GT(hashedFunction(&q2, &q1), 0);
}

TEST_F(qxUserInfoTest, BothCarriersComeBackFromASceneFile)
{
    Core::qxQXBFile::dazRegister();
    // The process id keeps test runs that happen at the same time from using one another's file.
    const std::string file = ::testing::TempDir() + "kv_userinfo_" + std::to_string(getpid()) + ".qxb";
    {
        // The written objects live in this inner scope and are released before reading starts, so
        // the checks below look at objects built from the file.
        auto simple = qxMake<qxSimpleUserInfo>();
        simple->insertProperty(property("a", "1"));
        simple->insertProperty(property("a", "2"));
        auto hashed = qxMake<qxHashedUserInfo>();
        hashed->insertProperty(property("m", "3"));
        hashed->insertProperty(property("k", "4"));
        // Creates the scratch property before writing. Without this call _searchProperty would be
        // null anyway, and the check after reading would prove nothing.
        hashed->getSearchProperty();
        // The simple carrier is stored as a child of the hashed one, so a single addObject call
        // writes both.
        hashed->appendChild(simple);
        auto out = qxMake<Core::qxQXBFile>();
        out->addObject(hashed, "hashed", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    auto in = qxMake<Core::qxQXBFile>();
    ASSERT_GT(in->readFile(file.c_str()), 0);
    // Deleted before the checks below, since a failing ASSERT leaves the test at once and would
    // skip a later clean-up.
    std::remove(file.c_str());
    // The cast gives null for a missing entry as well as for an object of another class, so one
    // check covers both.
    auto* hashed = dynamic_cast<qxHashedUserInfo*>(in->findObjectRefByEntryName("hashed"));
    ASSERT_NE(hashed, nullptr);
    EXPECT_EQ(hashed->_searchProperty, nullptr) << "the scratch property is not stored";
    ASSERT_EQ(hashed->getPropertyCount(), 2u);
    EXPECT_EQ(keyOf(hashed, 0) + keyOf(hashed, 1), "km");
    EXPECT_EQ(valueOf(hashed->getProperty(key("m").get())), "3");
    ASSERT_EQ(hashed->getChildCount(), 1);
    auto* simple = dynamic_cast<qxSimpleUserInfo*>(hashed->getChild(0));
    ASSERT_NE(simple, nullptr);
    // Both properties with key "a" survive, in their old order: the lookup by key finds "1" and
    // index 1 holds "2".
    ASSERT_EQ(simple->getPropertyCount(), 2u);
    EXPECT_EQ(valueOf(simple->getProperty(key("a").get())), "1");
    EXPECT_EQ(valueOf(simple->getProperty(1u)), "2");
}

TEST_F(qxUserInfoTest, HashedCarrierFromAFileIsPutBackInKeyOrder)
{
    // A file's list may be out of order or hold keys that cannot be ordered.
    auto info = qxMake<qxHashedUserInfo>();
    // Appending straight to the list goes round the checks in insertProperty, which would refuse
    // some of these entries and sort the others.
    info->_propertyList->append(property("c", "3"));
    info->_propertyList->append(property("a", "1"));
    info->_propertyList->append(property(nullptr, "x"));
    info->_propertyList->append(property("a", "dup"));
    info->_propertyList->append(nullptr);
    // Of the five entries, the one without key text, the second "a" and the null are dropped, and
    // the other two are sorted. Between equal keys the earlier one stays, so "a" keeps the value
    // "1".
    info->postFileRead();
    ASSERT_EQ(info->getPropertyCount(), 2u);
    EXPECT_EQ(keyOf(info, 0) + keyOf(info, 1), "ac");
    EXPECT_EQ(valueOf(info->getProperty(key("a").get())), "1");
}
