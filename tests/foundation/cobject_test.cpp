#include "foundation/cobject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "tests/foundation/archive_classes.h"

// A small hierarchy for the kind tests: a chain of three and a sibling. Outside the anonymous namespace,
// as the model's classes: the serial macros define archive readers that no test here calls.
class CKindBase : public CObject
{
    DECLARE_SERIAL(CKindBase)
public:
    void Serialize(CArchive&) override {}
};
class CKindMiddle : public CKindBase
{
    DECLARE_SERIAL(CKindMiddle)
};
class CKindLeaf : public CKindMiddle
{
    DECLARE_SERIAL(CKindLeaf)
};
class CKindSibling : public CKindBase
{
    DECLARE_SERIAL(CKindSibling)
};

IMPLEMENT_SERIAL(CKindBase, CObject, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_SERIAL(CKindMiddle, CKindBase, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKindLeaf, CKindMiddle, 0)
IMPLEMENT_SERIAL(CKindSibling, CKindBase, 2)

TEST(RuntimeClassTest, RegistryFindsRegisteredNamesExactly)
{
    // Registered as a layer's registration registers its classes; again, as a second call of it would.
    for (int i = 0; i < 2; ++i)
        for (CRuntimeClass* pClass : {RUNTIME_CLASS(CKindBase), RUNTIME_CLASS(CKindMiddle),
                                      RUNTIME_CLASS(CKindLeaf), RUNTIME_CLASS(CKindSibling)})
            AfxClassInit(pClass);
    EXPECT_EQ(CRuntimeClass::FromName("CKindLeaf"), RUNTIME_CLASS(CKindLeaf));
    EXPECT_EQ(CRuntimeClass::FromName("ckindleaf"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), nullptr) << "not registered";
    EXPECT_EQ(CRuntimeClass::FromName("CFile"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    int nFound = 0;
    for (CRuntimeClass* pClass = CRuntimeClass::GetFirstClass(); pClass != nullptr;
         pClass = pClass->m_pNextClass)
        nFound += std::strcmp(pClass->m_lpszClassName, "CKindSibling") == 0;
    EXPECT_EQ(nFound, 1);

    const CRuntimeClass* pLeaf = RUNTIME_CLASS(CKindLeaf);
    EXPECT_EQ(pLeaf->m_nObjectSize, int(sizeof(CKindLeaf)));
    EXPECT_EQ(pLeaf->m_pBaseClass, RUNTIME_CLASS(CKindMiddle));
    EXPECT_EQ(RUNTIME_CLASS(CKindMiddle)->m_wSchema, VERSIONABLE_SCHEMA | 1);
}

TEST(RuntimeClassTest, KindTestsFollowTheBaseChain)
{
    CKindLeaf leaf;
    for (const CRuntimeClass* pClass : {RUNTIME_CLASS(CKindLeaf), RUNTIME_CLASS(CKindMiddle),
                                        RUNTIME_CLASS(CKindBase), RUNTIME_CLASS(CObject)})
        EXPECT_TRUE(leaf.IsKindOf(pClass)) << pClass->m_lpszClassName;
    EXPECT_FALSE(leaf.IsKindOf(RUNTIME_CLASS(CKindSibling)));
    // No class to derive from is a caller's slip the test says so of, each time.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RUNTIME_CLASS(CKindLeaf)->IsDerivedFrom(nullptr));
    // The root's missing base is no class to derive from, and a base knows nothing of its subclasses.
    EXPECT_FALSE(RUNTIME_CLASS(CObject)->IsDerivedFrom(nullptr));
    const std::string printed = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = printed.find("failed assertion `pBaseClass != NULL'"); at != std::string::npos;
         at = printed.find("failed assertion `pBaseClass != NULL'", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << printed;
    EXPECT_FALSE(RUNTIME_CLASS(CKindBase)->IsDerivedFrom(RUNTIME_CLASS(CKindMiddle)));
    EXPECT_FALSE(RUNTIME_CLASS(CObject)->IsDerivedFrom(RUNTIME_CLASS(CKindBase)));

    CObject* pObject = &leaf;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CKindMiddle, pObject), &leaf);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CKindSibling, pObject), nullptr);
    EXPECT_EQ(AfxDynamicDownCast(RUNTIME_CLASS(CKindBase), nullptr), nullptr);
}

TEST(RuntimeClassTest, CreationAndSerializability)
{
    CObject* pCreated = RUNTIME_CLASS(CKindSibling)->CreateObject();
    ASSERT_NE(pCreated, nullptr);
    EXPECT_EQ(pCreated->GetRuntimeClass(), RUNTIME_CLASS(CKindSibling));
    EXPECT_TRUE(pCreated->IsSerializable());
    delete pCreated;

    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CArcTestUncreatable)->CreateObject(), nullptr)
        << "a CException while constructing";

    CFileException fileError;
    CMemFile memFile;
    EXPECT_FALSE(fileError.IsSerializable());
    EXPECT_FALSE(memFile.IsSerializable());
    EXPECT_TRUE(memFile.IsKindOf(RUNTIME_CLASS(CFile)));
    EXPECT_FALSE(memFile.IsKindOf(RUNTIME_CLASS(CStdioFile)));
    EXPECT_EQ(RUNTIME_CLASS(CSharedFile)->m_pBaseClass, RUNTIME_CLASS(CMemFile));
}
