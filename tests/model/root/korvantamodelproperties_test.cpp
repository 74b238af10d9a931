// The model's "ModelProperties" dictionary, terrain snapshots and credits forwarding.
#include <gtest/gtest.h>

#include <vector>

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/entityset.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CTypedValue;

using ModelPropertiesTest = ModelTest;

// Each setter is fed the same text and read back through its getter. The match ignores case but
// needs the whole word, so "NuLl" reads as empty while "NULLS" comes back unchanged.
TEST_F(ModelPropertiesTest, PropertiesReadTheWordNullAsEmpty)
{
    struct Case
    {
        const char16_t* stored;
        const char16_t* read;
    };
    const Case cases[] = {
        {u"NULL", u""}, {u"null", u""}, {u"NuLl", u""}, {u"NULLS", u"NULLS"}, {u"Shed", u"Shed"}};
    for (const Case& c : cases)
    {
        m_pModel->SetName(CString(c.stored));
        m_pModel->SetDescription(CString(c.stored));
        m_pModel->SetTags(CString(c.stored));
        EXPECT_EQ(m_pModel->GetName(), CString(c.read));
        EXPECT_EQ(m_pModel->GetDescription(), CString(c.read));
        EXPECT_EQ(m_pModel->GetTags(), CString(c.read));
    }
    // A key that was not stored reads as an empty string, so callers can't tell it from a stored
    // "NULL".
    EXPECT_EQ(m_pModel->GetModelProperty(CString(u"Missing")), CString());
}

TEST_F(ModelPropertiesTest, DictionaryIsMadeOnceAndAnEmptiedContainerGoes)
{
    // These lookups must come before GetModelProperties(), which creates the dictionary on first
    // use. They show that reading alone creates neither the dictionary nor the attribute
    // container.
    EXPECT_EQ(m_pModel->FindModelProperties(), nullptr);
    EXPECT_EQ(m_pModel->GetModelProperty(CString(u"Name")), CString());
    EXPECT_EQ(m_pModel->GetAttributes(), nullptr);
    CAttributeNamed* pProperties = m_pModel->GetModelProperties();
    ASSERT_NE(pProperties, nullptr);
    // A second call has to hand back the same object, and the count of 1 below confirms that no
    // duplicate was attached.
    EXPECT_EQ(m_pModel->GetModelProperties(), pProperties);
    EXPECT_EQ(m_pModel->GetAttributes()->GetCount(), 1);

    CUndoSuspend suspend(true);
    // The dictionary was the sole attribute, so removing it takes the count from 1 to 0 and the
    // container goes with it. GetAttributes() then returns null, and callers must check for that.
    m_pModel->RemoveAttribute(pProperties);
    EXPECT_EQ(m_pModel->GetAttributes(), nullptr);
    auto* pOther = new CAttributeNamed(u"Other");
    m_pModel->AddAttribute(pOther);
    ASSERT_NE(m_pModel->GetAttributes(), nullptr);
    // A count of 1 means the new container holds just "Other"; the removed dictionary has not come
    // back.
    EXPECT_EQ(m_pModel->GetAttributes()->GetCount(), 1);
}

TEST_F(ModelPropertiesTest, DynamicFlagAndContributorNicknames)
{
    m_pModel->UpdateIsDynamic();
    // Starts as true, the opposite of the expected result, so the false below can only come from
    // GetBool() writing to it. The return value separately reports that the conversion worked.
    bool bDynamic = true;
    EXPECT_TRUE(m_pModel->FindModelProperties()->GetValue(CString(u"IsDynamic")).GetBool(bDynamic));
    EXPECT_FALSE(bDynamic);
    // Without an array the nicknames are asked for in vain.
    const std::string said =
        CapturedOutput([this] { EXPECT_EQ(m_pModel->GetContributorNicknames().GetType(), 0); });
    // The failed check prints its own condition, and the call still returns a value, of type 0,
    // instead of stopping.
    EXPECT_NE(said.find("nicknames.GetType() == kVtArray"), std::string::npos);
    std::vector<CTypedValue> names{CTypedValue(u"first"), CTypedValue(u"second")};
    {
        // As a file read it: no undo step.
        CUndoSuspend suspend(true);
        m_pModel->FindModelProperties()->SetValue(CString(u"Contributors"), CTypedValue(names));
    }
    const CTypedValue stored = m_pModel->GetContributorNicknames();
    ASSERT_EQ(stored.GetType(), tavrel::utils::kVtArray);
    EXPECT_EQ(stored.AsArray().size(), 2u);
}

TEST_F(ModelPropertiesTest, TerrainLayersAndSnapshotGroups)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    std::vector<CLayer*> layers;
    m_pModel->GetOrviniaLayers(layers);
    EXPECT_TRUE(layers.empty());
    CLayer* pSnapshot = pRoot->GetLayerManager()->AddLayer(u"Orvinia Snapshot");
    CLayer* pTerrain = pRoot->GetLayerManager()->AddLayer(u"Orvinia Terrain");
    m_pModel->GetOrviniaLayers(layers);
    // Vector equality also checks order: terrain comes first although the snapshot layer was added
    // first, so the result does not follow creation order.
    EXPECT_EQ(layers, (std::vector<CLayer*>{pTerrain, pSnapshot}));

    // A group marked with any value that converts to a bool, false too, is a snapshot; one placed inside
    // a definition is found through its instance.
    const auto markedGroup = [](const CTypedValue& marker)
    {
        // Create() takes the name by address, hence the local variable. Instances of a definition
        // made with 1 here report KVR_Group, which is asserted further down.
        CString name(u"Snapshot");
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 1);
        // The lambda captures nothing, so it reaches the model through GetActiveModel() and not
        // through m_pModel.
        CKorvantaModel::GetActiveModel()->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition,
                                                                                              false);
        CComponentInstance* pGroup = pDefinition->CreateInstance();
        auto* pSource = new CAttributeNamed(u"Source");
        pSource->SetValue(CString(u"Orvinia Snapshot"), marker);
        pGroup->AddAttribute(pSource);
        return pGroup;
    };
    CComponentInstance* pMarked = markedGroup(CTypedValue(false));
    pRoot->AddEntity(pMarked);
    // This group does carry the "Orvinia Snapshot" key, but an empty value has no bool conversion,
    // so the key's presence alone is not enough.
    CComponentInstance* pUnmarked = markedGroup(CTypedValue());
    pRoot->AddEntity(pUnmarked);
    CString outerName(u"Outer");
    CComponentDefinition* pOuter = CComponentDefinition::Create(&outerName, 0);
    pRoot->GetDefinitions()->AddDefinition(pOuter, false);
    CComponentInstance* pNested = markedGroup(CTypedValue(u"yes"));
    // The nested group sits in the outer definition, not directly under the root, so the search
    // reaches it only by following the outer instance added next.
    pOuter->AddEntity(pNested);
    pRoot->AddEntity(pOuter->CreateInstance());

    CEntitySet found;
    CollectOrviniaSnapshotGroups(nullptr, m_pModel, found);
    ASSERT_EQ(pMarked->GetEntityType(), KVR_Group);
    EXPECT_TRUE(found.Contains(pMarked));
    EXPECT_FALSE(found.Contains(pUnmarked));
    EXPECT_TRUE(found.Contains(pNested));
    // Of the three groups, the false and "yes" ones count and the empty one doesn't, giving 2. The
    // outer instance that leads to the nested group is not collected itself.
    EXPECT_EQ(found.size(), 2);
    // Locking follows the same marker rule: the group marked false gets locked, while the one with
    // the empty value stays as it was.
    m_pModel->SetOrviniaSnapshotsLocked(true);
    EXPECT_TRUE(pMarked->IsLocked());
    EXPECT_FALSE(pUnmarked->IsLocked());
}
