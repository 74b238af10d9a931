/*
 * Checks what the CEntityInherit template supplies to the entity classes built on it: the type
 * code, a Clone of the object's own class, a Swap that depends on both classes, and a
 * CheckValidity that guards the class's own check. A table of registered class names drives the
 * first test, which creates the objects through their runtime classes. CScriptedCheck plugs into
 * the template for the last test, so that the outcome of the own check, including a throw, can be
 * chosen and its runs counted.
 */
#include "model/entity/entityinherit.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "foundation/cexception.h"
#include "geometry/point3d.h"
#include "model/entity/drawingelement.h"
#include "model/topology/edge.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

namespace
{

using tavrel::geometry::CPoint3d;

// A drawing element whose own check answers what the test asks, or throws.
class CScriptedCheck : public CEntityInherit<CDrawingElement, CScriptedCheck, KVR_DrawingElement>
{
    // This macro and IMPLEMENT_DYNAMIC below give the class its runtime information but no
    // creation by name, so the test makes its objects with new.
    DECLARE_DYNAMIC(CScriptedCheck)
    friend CEntityInherit;

public:
    enum class EOwn
    {
        Answer,
        ThrowCException,
        ThrowOther
    };
    EOwn m_own = EOwn::Answer;
    int m_answer = 0;
    int m_ownChecks = 0;

private:
    // The template calls this from CheckValidity and needs the friend declaration above to reach
    // it, since it is private.
    int CheckOwnValidity(int, CValidityStatusMap*)
    {
        // Counted before the throws, so that a check that throws still shows up as one run.
        ++m_ownChecks;
        // One branch throws a CException and the other a type outside that family, so a handler
        // for CException alone would let the second through.
        if (m_own == EOwn::ThrowCException)
            AfxThrowNotSupportedException();
        if (m_own == EOwn::ThrowOther)
            throw std::runtime_error("own check");
        return m_answer;
    }
};

// The base named here is CDrawingElement and not the template between the two, so the runtime
// class chain holds entity classes only.
IMPLEMENT_DYNAMIC(CScriptedCheck, CDrawingElement)

using EntityInheritTest = ModelTest;

// Every entity class of the model answers its own type code from the template, and its snapshot is an
// object of its own class; the lists take none.
TEST_F(EntityInheritTest, EveryClassAnswersItsTypeAndSnapshot)
{
    struct Case
    {
        const char* name;
        EKvrEntityType type;
        bool bSnapshot;
    };
    // The name does not tell whether a class can be cloned: CPageList and CLayerManager can,
    // CDefinitionList and CFontManager cannot. Five rows expect a refusal.
    const Case cases[] = {
        {"CArcCurve", KVR_ArcCurve, true},
        {"CAttribute", KVR_Attribute, true},
        {"CAttributeContainer", KVR_AttributeContainer, true},
        {"CAttributeNamed", KVR_AttributeNamed, true},
        {"CBackgroundImage", KVR_BackgroundImage, true},
        {"CComponent", KVR_Component, true},
        {"CComponentBehavior", KVR_ComponentBehavior, true},
        {"CComponentDefinition", KVR_ComponentDefinition, true},
        {"CComponentInstance", KVR_ComponentInstance, true},
        {"CConstructionGeometry", KVR_ConstructionGeometry, true},
        {"CConstructionLine", KVR_ConstructionLine, true},
        {"CConstructionPoint", KVR_ConstructionPoint, true},
        {"CCurve", KVR_Curve, true},
        {"CDefinitionList", KVR_DefinitionList, false},
        {"CDimension", KVR_Dimension, true},
        {"CDimensionLinear", KVR_DimensionLinear, true},
        {"CDimensionRadial", KVR_DimensionRadial, true},
        {"CDimensionStyle", KVR_DimensionStyle, true},
        {"CDrawingElement", KVR_DrawingElement, true},
        {"CEdge", KVR_Edge, true},
        {"CEdgeUse", KVR_EdgeUse, true},
        {"CFace", KVR_Face, true},
        {"CFaceTextureCoords", KVR_FaceTextureCoords, true},
        {"CFontManager", KVR_FontManager, false},
        {"CGroup", KVR_Group, true},
        {"CImage", KVR_Image, true},
        {"CKorvantaPage", KVR_KorvantaPage, true},
        {"CKvFont", KVR_KvFont, true},
        {"CKvrStyle", KVR_KvrStyle, true},
        {"CKvrStyleManager", KVR_KvrStyleManager, true},
        {"CLayer", KVR_Layer, true},
        {"CLayerManager", KVR_LayerManager, true},
        {"CLoop", KVR_Loop, true},
        {"CMaterial", KVR_Material, true},
        {"CMaterialManager", KVR_MaterialManager, false},
        {"CPageList", KVR_PageList, true},
        {"CPolyline3d", KVR_Polyline3d, true},
        {"CRelationship", KVR_Relationship, true},
        {"CRelationshipMap", KVR_RelationshipMap, false},
        {"CRenderingOptions", KVR_RenderingOptions, true},
        {"CSectionPlane", KVR_SectionPlane, true},
        {"CShadowInfo", KVR_ShadowInfo, true},
        {"CSketchCS", KVR_SketchCS, true},
        {"CText", KVR_Text, true},
        {"CTextStyle", KVR_TextStyle, true},
        {"CTexture", KVR_Texture, true},
        {"CThumbnail", KVR_Thumbnail, true},
        {"CVertex", KVR_Vertex, true},
        {"CViewPage", KVR_ViewPage, true},
        {"CWatermark", KVR_Watermark, true},
        {"CWatermarkManager", KVR_WatermarkManager, false},
    };
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The lookup works by the registered name, so a row must spell it exactly. The assertion
        // stops the test before a missing class is used.
        const CRuntimeClass* pClass = CRuntimeClass::FromName(c.name);
        ASSERT_NE(pClass, nullptr);
        auto* pEntity = dynamic_cast<CEntity*>(pClass->CreateObject());
        ASSERT_NE(pEntity, nullptr);
        EXPECT_EQ(pEntity->GetEntityType(), c.type);
        CEntity* pSnapshot = nullptr;
        // The output is captured in both cases: a successful clone must print nothing, and a
        // refused one must report itself besides returning null.
        const std::string printed = CapturedOutput([&] { pSnapshot = pEntity->Clone(); });
        if (c.bSnapshot)
        {
            ASSERT_NE(pSnapshot, nullptr);
            // A class that merely inherited its base's Clone would hand back an object of the base
            // class, and this comparison would fail.
            EXPECT_EQ(pSnapshot->GetRuntimeClass(), pClass);
            EXPECT_EQ(pSnapshot->GetEntityType(), c.type);
            EXPECT_EQ(printed, "");
            // This is the exchange that undo relies on. The entity goes on with the copied fields,
            // the snapshot is deleted with the original ones, and the entity must still erase
            // properly.
            pSnapshot->Swap(*pEntity);
            delete pSnapshot;
        }
        else
        {
            EXPECT_EQ(pSnapshot, nullptr);
            EXPECT_NE(printed.find("failed assertion"), std::string::npos);
        }
        pEntity->Erase();
    }
}

// A swap with an object of another class exchanges what their common bases hold and leaves the class's
// own fields alone; with a snapshot of its class it exchanges them too.
TEST_F(EntityInheritTest, SwapWithAnotherClassLeavesTheOwnFields)
{
    CUndoSuspend suspend(true);
    auto* pVertex = new CVertex(CPoint3d(1.0, 2.0, 3.0));
    auto* pOtherVertex = new CVertex(CPoint3d(4.0, 5.0, 6.0));
    auto* pLoop = new CLoop;
    auto* pEdge = new CEdge;
    for (CEntity* pOther : {static_cast<CEntity*>(pLoop), static_cast<CEntity*>(pEdge)})
    {
        // Vertex and loop, like vertex and edge, share base classes but not the position. The swap
        // is done once from either side, which also puts the shared base data back where it was.
        pVertex->Swap(*pOther);
        EXPECT_TRUE(pVertex->GetPosition().IsEqual(CPoint3d(1.0, 2.0, 3.0), 1e-9));
        pOther->Swap(*pVertex);
        EXPECT_TRUE(pVertex->GetPosition().IsEqual(CPoint3d(1.0, 2.0, 3.0), 1e-9));
    }
    // Both are vertices, so the own fields are exchanged too: (1, 2, 3) and (4, 5, 6) change
    // places.
    pVertex->Swap(*pOtherVertex);
    EXPECT_TRUE(pVertex->GetPosition().IsEqual(CPoint3d(4.0, 5.0, 6.0), 1e-9));
    EXPECT_TRUE(pOtherVertex->GetPosition().IsEqual(CPoint3d(1.0, 2.0, 3.0), 1e-9));
    for (CEntity* pEntity : {static_cast<CEntity*>(pVertex), static_cast<CEntity*>(pOtherVertex),
                             static_cast<CEntity*>(pLoop), static_cast<CEntity*>(pEdge)})
        pEntity->Erase();
}

// The class's own check runs only after its bases found the entity sound, and a check that throws,
// whatever it throws, leaves the entity reported corrupt and its status stored.
TEST_F(EntityInheritTest, OwnCheckFollowsTheBasesAndAThrowIsCorruption)
{
    struct Case
    {
        const char* what;
        CScriptedCheck::EOwn own;
        int answer;
        bool bNegativeId;
        int expected;
        int ownChecks;
        bool bCorruptMessage;
    };
    // In the third row the negative id makes the bases answer 2, so the own check runs zero times
    // and its 0 is not used. In the last two rows it runs once, throws, and the result becomes 3
    // with the corruption message.
    const Case cases[] = {
        {"sound", CScriptedCheck::EOwn::Answer, 0, false, 0, 1, false},
        {"own answer stands", CScriptedCheck::EOwn::Answer, 1, false, 1, 1, false},
        {"bases fail first", CScriptedCheck::EOwn::Answer, 0, true, 2, 0, false},
        {"throws an exception object", CScriptedCheck::EOwn::ThrowCException, 0, false, 3, 1, true},
        {"throws anything else", CScriptedCheck::EOwn::ThrowOther, 0, false, 3, 1, true},
    };
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* pEntity = new CScriptedCheck;
        pEntity->m_own = c.own;
        pEntity->m_answer = c.answer;
        if (c.bNegativeId)
            pEntity->NegateId();
        // The description may contain the id, so the text is built after the sign has been set and
        // before the check can write to the log.
        const CString corrupt = MessageText(21714u, static_cast<LPCTSTR>(GetEntityDescription(pEntity)));
        CValidityStatusMap statuses;
        EXPECT_EQ(pEntity->CheckValidity(0, &statuses), c.expected);
        EXPECT_EQ(pEntity->m_ownChecks, c.ownChecks);
        if (c.bCorruptMessage)
        {
            // at() throws when there is no entry, so this also fails if the status was returned
            // but not stored.
            EXPECT_EQ(statuses.at(pEntity), 3);
            EXPECT_EQ(GetMessageLog(), corrupt);
        }
        // Emptied for each case, so that the comparison above sees the message of one entity
        // alone.
        ClearMessageLog();
        // A stored answer is given again without a second check.
        if (c.expected >= 2)
        {
            // The repeat covers the results 2 and 3. For a throwing case the count stays at 1,
            // which shows that the stored status spared a second throw.
            EXPECT_EQ(pEntity->CheckValidity(0, &statuses), c.expected);
            EXPECT_EQ(pEntity->m_ownChecks, c.ownChecks);
        }
        // The positive id is restored before the entity is erased.
        if (c.bNegativeId)
            pEntity->NegateId();
        pEntity->Erase();
    }
}

} // namespace
