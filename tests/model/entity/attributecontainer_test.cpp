/*
 * Checks how attribute containers share, find, store and release reference-counted attributes. A
 * container adds one to an attribute's count when it takes it and subtracts one when it lets go,
 * and the attribute is erased when the count reaches 0. The archive tests write containers to
 * bytes and read them back, which must rebuild both the sharing and the counts. Damaged or
 * circular records have to fail without leaving objects behind. The file version is global state
 * that the storing tests set for their own scope.
 */
#include "model/entity/attributecontainer.h"

#include <gtest/gtest.h>

#include "foundation/cexception.h"
#include "model/entity/attribute.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"
#include "tests/support/archivetesting.h"
#include "tests/support/modeltesting.h"
#include "tests/support/record_helpers.h"

using namespace kvtest;

namespace
{

// A named attribute of the dictionary type code, as dictionaries answer name lookups.
class CNamedTestAttribute : public CAttribute
{
public:
    explicit CNamedTestAttribute(const char* name, bool bSave = true) : m_name(name), m_bSave(bSave) {}
    int GetEntityType() const override { return KVR_AttributeNamed; }
    // Compare is case-sensitive, so a lookup of "georeference" does not find an attribute named
    // "GeoReference".
    bool MatchesName(const CString& name) const override { return m_name.Compare(name) == 0; }
    bool ShouldSave() const override { return m_bSave; }

    CString m_name;
    bool m_bSave;
};

// Sets the global file version for one scope and puts the former one back on destruction, also
// when an ASSERT leaves the test early. The member initialiser reads the old version before the
// constructor body overwrites it.
struct FileVersion
{
    explicit FileVersion(int version) : m_saved(CVersionInfo::GetFileVersion())
    {
        CVersionInfo::SetFileVersion(version);
    }
    ~FileVersion() { CVersionInfo::SetFileVersion(m_saved); }
    int m_saved;
};

} // namespace

class AttributeContainer : public kvtest::CheckedModelTest
{
};

class Attribute : public kvtest::CheckedModelTest
{
};

TEST_F(AttributeContainer, SharedAttributesLiveUntilTheirLastHolderLetsGo)
{
    auto* pFirst = new CAttributeContainer;
    auto* pSecond = new CAttributeContainer;
    auto* pShared = new CAttribute;
    pFirst->AddAttribute(pShared);
    pSecond->AddAttribute(pShared);
    EXPECT_EQ(pShared->GetReferenceCount(), 2u);
    // The parent is the container that took the attribute last, while the count covers both
    // holders.
    EXPECT_EQ(pShared->GetParent(), pSecond);

    pSecond->RemoveAttribute(pShared);
    EXPECT_EQ(pShared->GetReferenceCount(), 1u);
    // Removal from the parent clears the link. It does not pass to pFirst, although pFirst still
    // holds the attribute with the remaining count of 1.
    EXPECT_EQ(pShared->GetParent(), nullptr);
    EXPECT_EQ(pSecond->GetCount(), 0);
    pSecond->RemoveAttribute(pShared); // not held: nothing happens
    pFirst->RemoveAttribute(pShared);  // the last holder: the attribute is gone (ASan would see a use)
    EXPECT_EQ(pFirst->GetCount(), 0);

    auto* pLoose = new CAttribute;
    EXPECT_EQ(pLoose->ReleaseReference(), 0u); // a count of 0 already: erased at once
    pFirst->Erase();
    pSecond->Erase();
}

TEST_F(AttributeContainer, ErasingReleasesEveryAttribute)
{
    auto* pContainer = new CAttributeContainer;
    auto* pKept = new CAttribute;
    // The test takes a reference of its own, so the count is 2 once the container has the
    // attribute too. Erasing the container brings it to 1, which is why pKept can still be read
    // afterwards; the final release erases it.
    pKept->AddReference();
    pContainer->AddAttribute(pKept);
    pContainer->AddAttribute(new CAttribute);
    pContainer->Erase();
    EXPECT_EQ(pKept->GetReferenceCount(), 1u);
    pKept->ReleaseReference();
}

TEST_F(AttributeContainer, GrowsLikeTheCompactArray)
{
    CAttributeContainer container;
    std::vector<CAttribute*> attributes;
    for (int i = 0; i < 41; ++i)
    {
        attributes.push_back(new CAttribute);
        container.AddAttribute(attributes.back());
        // Capacity is checked where it changes: the first element brings room for 4, and the
        // fifth, at i == 4, no longer fits and raises it to 8.
        if (i == 0)
        {
            EXPECT_EQ(container.GetCapacity(), 4);
        }
        if (i == 4)
        {
            EXPECT_EQ(container.GetCapacity(), 8);
        }
    }
    EXPECT_EQ(container.GetCount(), 41);
    // The container is on the stack, so its attributes are let go with ReleaseAll instead of
    // Erase, which the tests use for containers made with new.
    container.ReleaseAll();
    EXPECT_EQ(container.GetCount(), 0);
    EXPECT_EQ(container.GetCapacity(), 0);
}

TEST_F(AttributeContainer, LookupsByTypeAndExactName)
{
    CAttributeContainer container;
    auto* pPlain = new CAttribute;
    auto* pNamed = new CNamedTestAttribute("GeoReference");
    container.AddAttribute(pPlain);
    container.AddAttribute(pNamed);
    EXPECT_EQ(container.FindAttribute(KVR_AttributeNamed, CString("GeoReference")), pNamed);
    EXPECT_EQ(container.FindAttribute(KVR_AttributeNamed, CString("georeference")), nullptr);
    // Type and name must both match: pPlain has this type but not the name, and pNamed has the
    // name but another type.
    EXPECT_EQ(container.FindAttribute(KVR_Attribute, CString("GeoReference")), nullptr);
    EXPECT_EQ(container.FindAttributeOfType(KVR_Attribute), pPlain);
    EXPECT_EQ(container.GetAt(1), pNamed);
    // With two attributes, index 2 is one past the end. An index out of range gives null and
    // reports a failed assertion on stderr, which is captured here to be checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(container.GetAt(2), nullptr);
    EXPECT_EQ(container.GetAt(-1), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion"), std::string::npos);
    container.ReleaseAll();
}

TEST_F(AttributeContainer, UnsavedAttributesLeaveOnlyTheEndOfTheList)
{
    FileVersion version(KORVANTA7_0);
    CAttributeContainer container;
    container.AddAttribute(new CNamedTestAttribute("scratch", false));
    // The entity part (no attribute link of its own) and the ending null reference.
    EXPECT_EQ(Store([&](CArchive& ar) { container.Serialize(ar); }), (Bytes{0, 0, 0, 0}));
    container.ReleaseAll();
}

TEST_F(AttributeContainer, SharedAttributesAreReadOnceAndSharedAgain)
{
    FileVersion version(KORVANTA7_0);
    auto* pA = new CAttributeContainer;
    auto* pB = new CAttributeContainer;
    auto* pShared = new CAttribute;
    pShared->m_nStoredWord = 0xA1B2C3D4;
    pA->AddAttribute(pShared);
    pA->AddAttribute(new CAttribute);
    pB->AddAttribute(pShared);
    // Both containers go into one archive, so the second mention of pShared can refer to the
    // object already written. Two separate archives would give two copies on reading.
    Bytes bytes = Store(
        [&](CArchive& ar)
        {
            ar.WriteObject(pA);
            ar.WriteObject(pB);
        });
    pA->Erase();
    pB->Erase();

    CAttributeContainer* pReadA = nullptr;
    CAttributeContainer* pReadB = nullptr;
    Load(bytes, [&](CArchive& ar) { ar >> pReadA >> pReadB; });
    ASSERT_NE(pReadA, nullptr);
    ASSERT_NE(pReadB, nullptr);
    ASSERT_EQ(pReadA->GetCount(), 2);
    ASSERT_EQ(pReadB->GetCount(), 1);
    EXPECT_EQ(pReadA->GetAt(0), pReadB->GetAt(0));
    // The count is not taken over from the writer: it comes to 2 because two containers that were
    // read hold the attribute.
    EXPECT_EQ(pReadA->GetAt(0)->GetReferenceCount(), 2u);
    EXPECT_EQ(pReadA->GetAt(0)->m_nStoredWord, 0xA1B2C3D4u);
    pReadA->Erase();
    pReadB->Erase();

    // Cut short inside the list: the read fails and leaves nothing behind.
    bytes.resize(30);
    EXPECT_TRUE(LoadFails(bytes, [&](CArchive& ar) { ar >> pReadA; }));
}

TEST_F(AttributeContainer, ContainersHeldTwiceOrInARingAreRefused)
{
    // Each would be erased twice, or never, once its holders go: the read fails and what it made goes.
    const struct
    {
        const char* m_name;
        int m_survivors; // entities read before the refused one
    } cases[] = {
        {"model_record_container_holds_itself.bin", 0},
        {"model_record_attribute_holds_its_container.bin", 0},
        {"model_record_attribute_in_its_own_container.bin", 0},
        {"model_record_container_of_two_entities.bin", 2}, // the first vertex and its container
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        const std::vector<uint8_t> input = ReadInvalidInput(c.m_name);
        ASSERT_GT(input.size(), 2u);
        const RecordReading reading = ReadRecordInput(input);
        EXPECT_TRUE(reading.m_bRefused);
        // The cause matters as well as the failure: a generic error tells a refused structure from
        // data that merely ran out.
        EXPECT_EQ(reading.m_cause, CArchiveException::generic);
        EXPECT_EQ(reading.m_entities, c.m_survivors);
    }
}

TEST_F(AttributeContainer, ValidityOfAttributesAndTheirContainer)
{
    CAttributeContainer container;
    container.AddAttribute(new CAttribute);
    CValidityStatusMap statuses;
    EXPECT_EQ(container.CheckValidity(0, &statuses), 0);
    // The status map is optional; without one the check still returns its result, 0 when nothing
    // is wrong.
    EXPECT_EQ(container.CheckValidity(0, nullptr), 0);
    CKorvantaModel::s_bSuspendValidityChecks = true;
    EXPECT_EQ(container.CheckValidity(0, &statuses), 0);
    container.ReleaseAll();
}

TEST_F(Attribute, CopiesKeepTheWordButNotTheHolders)
{
    CAttribute original;
    original.m_nStoredWord = 7;
    // Gives the original a count of 1, so that the copy's count of 0 shows that holders are not
    // copied. The later swap exchanges the counts as well: 1 moves to the copy and 0 to the
    // original.
    original.AddReference();
    CAttribute* pCopy = original.Duplicate();
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->m_nStoredWord, 7u);
    EXPECT_EQ(pCopy->GetReferenceCount(), 0u);
    EXPECT_NE(pCopy->GetId(), original.GetId());
    pCopy->Swap(original);
    EXPECT_EQ(pCopy->GetReferenceCount(), 1u);
    EXPECT_EQ(original.GetReferenceCount(), 0u);
    delete pCopy;
}
