/*
 * Gives one of two instances of a shared definition its own copy, then checks what was copied,
 * what stayed shared and which references moved. Each test draws a face in the root, takes it out
 * again, puts it in a definition with two instances, and calls MakeInstanceUnique on the second.
 * The first instance and the original definition serve as the control that must not change.
 */
#include "model/components/componentcontroller.h"

#include <gtest/gtest.h>

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/attributenamed.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/text/dimensionlinear.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "tests/support/merge_helpers.h"

using namespace tavrel::geometry;

namespace
{

using ComponentControllerTest = TopologyTest;

TEST_F(ComponentControllerTest, MakeUniqueCopiesTheSharedDefinition)
{
    // Polygon adds to the root's element list, so the old count marks where the new elements
    // begin.
    const size_t before = Root()->GetElements().size();
    CFace* pFace = Polygon({CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 1, 0), CPoint3d(0, 1, 0)});
    CMaterial* pMaterial =
        Root()->GetMaterialManager()->GetColorMaterial(tavrel::utils::CColor(10, 20, 30, 255));
    pFace->SetMaterial(pMaterial);
    // A copy of the pointers is needed, since RemoveEntity changes the list they come from. Taking
    // the elements out of the root frees the face to be added to the definition.
    const std::vector<CDrawingElement*> drawn(Root()->GetElements().begin() + static_cast<long>(before),
                                              Root()->GetElements().end());
    for (CDrawingElement* pElement : drawn)
        Root()->RemoveEntity(pElement);
    CString name(u"Image");
    CComponentDefinition* pShared = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    Root()->GetDefinitions()->AddDefinition(pShared, false);
    std::vector<CEntity*> entities{pFace};
    pShared->AddEntities(entities);
    // Set so that the copy's empty model ID below shows it was not carried over.
    pShared->SetModelID(u"abc");
    CComponentInstance* pFirst = pShared->CreateInstance();
    CComponentInstance* pSecond = pShared->CreateInstance();
    Root()->AddEntity(pFirst);
    Root()->AddEntity(pSecond);

    ASSERT_TRUE(CComponentController::MakeInstanceUnique(m_pModel, pSecond));
    CComponentDefinition* pCopy = pSecond->GetDefinition();
    ASSERT_NE(pCopy, pShared);
    // The copy needs a name of its own beside the original, so Image becomes Image#1.
    EXPECT_EQ(pCopy->GetName(), CString(u"Image#1"));
    EXPECT_NE(pCopy->GetGuid(), pShared->GetGuid());
    EXPECT_TRUE(pCopy->GetModelID().IsEmpty());
    EXPECT_EQ(pShared->GetModelID(), CString(u"abc"));
    // The second instance has left the old definition's list and stands alone in the new one, so
    // the two lists together still hold each instance once.
    EXPECT_EQ(pShared->GetInstances(), std::vector<CComponentInstance*>{pFirst});
    EXPECT_EQ(pCopy->GetInstances(), std::vector<CComponentInstance*>{pSecond});
    EXPECT_EQ(pCopy->GetParent(), Root()->GetDefinitions());
    // The contents are new; materials and layers stay shared.
    CFace* pCopiedFace = nullptr;
    for (CDrawingElement* pElement : pCopy->GetElements())
        if (auto* p = dynamic_cast<CFace*>(pElement))
            pCopiedFace = p;
    ASSERT_NE(pCopiedFace, nullptr);
    EXPECT_NE(pCopiedFace, pFace);
    EXPECT_EQ(pCopiedFace->GetMaterial(), pMaterial);
    EXPECT_EQ(pCopiedFace->GetLayer(), pFace->GetLayer());
    // Still one material: the copied face points to the same object, not to a duplicate.
    EXPECT_EQ(Root()->GetMaterialManager()->GetCount(), 1);

    // The only instance of its definition needs no copy.
    EXPECT_FALSE(CComponentController::MakeInstanceUnique(m_pModel, pSecond));
    // The original and its copy; the refused call added no third definition.
    EXPECT_EQ(Root()->GetDefinitions()->GetCount(), 2);
}

// A dimension attached through the second instance must follow it to the copied face, because the
// old face no longer lies in the definition that instance shows. The dimension on the first
// instance must keep the old face.
TEST_F(ComponentControllerTest, MakeUniqueRepointsDimensionsAttachedInsideTheInstance)
{
    const size_t before = Root()->GetElements().size();
    CFace* pFace = Polygon({CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 1, 0), CPoint3d(0, 1, 0)});
    const std::vector<CDrawingElement*> drawn(Root()->GetElements().begin() + static_cast<long>(before),
                                              Root()->GetElements().end());
    for (CDrawingElement* pElement : drawn)
        Root()->RemoveEntity(pElement);
    CString name(u"Part");
    CComponentDefinition* pShared = CComponentDefinition::Create(&name, CComponentDefinition::kComponent);
    Root()->GetDefinitions()->AddDefinition(pShared, false);
    std::vector<CEntity*> entities{pFace};
    pShared->AddEntities(entities);
    CComponentInstance* pFirst = pShared->CreateInstance();
    CComponentInstance* pSecond = pShared->CreateInstance();
    Root()->AddEntity(pFirst);
    Root()->AddEntity(pSecond);
    // One dimension from a point of the face seen through each instance.
    auto attached = [&](CComponentInstance* pInstance)
    {
        // Both dimensions refer to the same face and the same point, the middle of the unit
        // square. Only the path, holding one instance, tells them apart.
        CPointRef onFace(pFace, CPoint3d(0.5, 0.5, 0));
        CInstancePath path;
        path.Push(pInstance);
        onFace.SetPath(path);
        // The other end is a bare point with no entity, so only the first end can need repointing.
        auto* pDimension = new CDimensionLinear(onFace, CPointRef(CPoint3d(5, 5, 0)));
        Root()->AddEntity(pDimension);
        return pDimension;
    };
    CDimensionLinear* pOnFirst = attached(pFirst);
    CDimensionLinear* pOnSecond = attached(pSecond);

    ASSERT_TRUE(CComponentController::MakeInstanceUnique(m_pModel, pSecond));
    CFace* pCopiedFace = nullptr;
    for (CDrawingElement* pElement : pSecond->GetDefinition()->GetElements())
        if (auto* p = dynamic_cast<CFace*>(pElement))
            pCopiedFace = p;
    ASSERT_NE(pCopiedFace, nullptr);
    EXPECT_EQ(pOnSecond->GetFirstPointRef().GetEntity(), pCopiedFace);
    EXPECT_EQ(pOnFirst->GetFirstPointRef().GetEntity(), pFace);
    // Both dimensions must still be valid after the change, the repointed one and the untouched
    // one.
    EXPECT_TRUE(pOnSecond->ValidateReferences(false, 0));
    EXPECT_TRUE(pOnFirst->ValidateReferences(false, 0));
}

} // namespace
