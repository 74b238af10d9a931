/*
 * Exercises the builder's static decisions on small hand-made edges: whether an element is
 * visible, which material it shows, which grouping key it fills, how entities sort and when
 * display lists apply. Edges go into a component of the fixture's model, because the visibility
 * answer depends on the layer and on whether the owner is the root or a definition. Rejected input
 * is checked by capturing printed output and looking for the assertion text beside the returned
 * value. Options and layers are changed through shared objects, so a test sets what it relies on
 * before it asks.
 */
#include "render/builders/nodebuilder.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"
#include "engine/korvanta/ModelNodes.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/material.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{

namespace
{
using P = tavrel::geometry::CPoint3d;

class NodeBuilderTest : public PipelineTest
{
protected:
    // An edge of the given component (the root when null).
    CEdge* NewEdge(CComponent* component = nullptr)
    {
        // The component takes the edge into the model; the tests keep a raw pointer and never
        // delete it.
        auto* edge = new CEdge(new CVertex(P(0, 0, 0)), new CVertex(P(1, 0, 0)), false);
        (component ? component : m_pModel->GetRootComponent())->AddElement(edge);
        return edge;
    }
    // Edges placed in a definition are given layers from this same root manager.
    CLayerManager* Layers() { return m_pModel->GetRootComponent()->GetLayerManager(); }
    // Reached through a global rather than through the fixture, so a value written here is not
    // tied to one test's model.
    Qon::Core::qxRegistry* Registry() { return Qon::Core::DazCore->_registry; }
};

// Builds the text searched for in captured output: "x" becomes failed assertion `x', opened by a
// backtick and closed by an apostrophe. Callers pass the asserted expression exactly as it is
// spelled, spaces included, and search for it as a substring, so anything printed around it does
// not matter.
std::string Assertion(const char* expression)
{
    return std::string("failed assertion `") + expression + "'";
}
} // namespace

// Three things can hide an edge: its own flag, which DrawHidden overrides; a hidden layer, which
// DrawHidden does not override; and the default layer, which counts in the root but not inside a
// definition. A named hidden layer hides the edge in both places.
TEST_F(NodeBuilderTest, VisibilityFollowsHiddenFlagDrawHiddenAndTheDecidingLayer)
{
    CLayer* visible = Layers()->AddLayer(u"Visible");
    CLayer* hidden = Layers()->AddLayer(u"Hidden");
    hidden->SetHidden(true);
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"Box");
    struct Case
    {
        const char* what;
        CLayer* layer; // null: the default layer
        bool inDefinition;
        bool hiddenEdge;
        bool drawHidden;
        // Hides the default layer while this row is evaluated; it matters to rows whose layer is
        // null.
        bool hideDefaultLayer;
        bool expected;
    } cases[] = {
        {"plain edge", nullptr, false, false, false, false, true},
        {"hidden edge, DrawHidden off", visible, false, true, false, false, false},
        {"hidden edge, DrawHidden on", visible, false, true, true, false, true},
        {"on a hidden layer", hidden, false, false, false, false, false},
        {"hidden edge on a hidden layer, DrawHidden on", hidden, false, true, true, false, false},
        {"default layer hidden, in the root", nullptr, false, false, false, true, false},
        {"default layer hidden, in a definition", nullptr, true, false, false, true, true},
        {"hidden layer, in a definition", hidden, true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh edge for each row keeps the layer and hidden flag of the previous row from
        // carrying over.
        CEdge* edge = NewEdge(c.inDefinition ? definition : nullptr);
        if (c.layer)
            edge->SetLayer(c.layer);
        edge->SetHidden(c.hiddenEdge);
        // Written on each pass, true or false, because the options object is shared by all rows.
        options_->SetDrawHidden(c.drawHidden);
        Layers()->GetDefaultLayer()->SetHidden(c.hideDefaultLayer);
        EXPECT_EQ(NodeBuilder::IsElementVisible(edge, options_), c.expected);
        // Shows the default layer again before the next row creates its edge.
        Layers()->GetDefaultLayer()->SetHidden(false);
    }
}

TEST_F(NodeBuilderTest, DefaultLayerElementWithoutModelIsReportedAndVisible)
{
    // This edge sits on the stack and is added to no component, so no model can be reached from it
    // to decide about the default layer. The check prints its assertion and still answers visible.
    CEdge edge;
    std::string printed =
        CapturedOutput([&] { EXPECT_TRUE(NodeBuilder::IsElementVisible(&edge, options_)); });
    EXPECT_NE(printed.find(Assertion("model != NULL")), std::string::npos) << printed;
}

// With colour by layer off, an element shows its own material whatever its layer. With it on, the
// layer's material replaces the own one, and the default layer yields null even though the edge
// has a material.
TEST_F(NodeBuilderTest, DisplayMaterialByLayerOrOwnMaterial)
{
    CMaterial* own = NewMaterial(tavrel::utils::CColor(255, 0, 0, 255));
    CLayer* layer = Layers()->AddLayer(u"Coloured");
    layer->SetColor(tavrel::utils::CColor(0, 255, 0, 255));
    CMaterial* layerColour = layer->GetMaterial();
    // Must hold before the comparisons below: with a null here, a null result for the layered edge
    // would pass as a match.
    ASSERT_NE(layerColour, nullptr);
    CEdge* onLayer = NewEdge();
    onLayer->SetMaterial(own);
    onLayer->SetLayer(layer);
    CEdge* onDefault = NewEdge();
    onDefault->SetMaterial(own);

    options_->SetDisplayColorByLayer(false);
    EXPECT_EQ(NodeBuilder::GetDisplayMaterial(onLayer, options_), own);
    EXPECT_EQ(NodeBuilder::GetDisplayMaterial(onDefault, options_), own);
    options_->SetDisplayColorByLayer(true);
    EXPECT_EQ(NodeBuilder::GetDisplayMaterial(onLayer, options_), layerColour);
    EXPECT_EQ(NodeBuilder::GetDisplayMaterial(onDefault, options_), nullptr);
}

// The key is filled twice from one edge, first in its initial state and then with everything set,
// so each of the four fields is seen to change.
TEST_F(NodeBuilderTest, ElementKeyTakesMaterialLayerHiddenAndSelection)
{
    CMaterial* material = NewMaterial(tavrel::utils::CColor(1, 2, 3, 255));
    CLayer* layer = Layers()->AddLayer(u"L");
    CEdge* edge = NewEdge();
    Qon::korvanta::EdgeProperty key;
    NodeBuilder::GetElementProperty(edge, &key);
    EXPECT_EQ(key.material, nullptr);
    EXPECT_EQ(key.layer, nullptr);
    EXPECT_FALSE(key.hidden);
    EXPECT_FALSE(key.highlighted);

    edge->SetMaterial(material);
    edge->SetLayer(layer);
    edge->SetHidden(true);
    edge->SetSelectedFlag(true);
    // Set by hand before the second call; finding it still true afterwards shows that the call
    // leaves this field alone.
    key.soft = true;
    NodeBuilder::GetElementProperty(edge, &key);
    EXPECT_EQ(key.material, material);
    EXPECT_EQ(key.layer, layer);
    EXPECT_TRUE(key.hidden);
    EXPECT_TRUE(key.highlighted);
    EXPECT_TRUE(key.soft) << "the fifth field is not the element key's";

    // A separate key, so that its null material is not confused with the values already written to
    // the first one.
    Qon::korvanta::EdgeProperty untouched;
    std::string printed = CapturedOutput(
        [&]
        {
            // Each call passes one null argument, covering both halves of the asserted condition.
            NodeBuilder::GetElementProperty(nullptr, &untouched);
            NodeBuilder::GetElementProperty(edge, nullptr);
        });
    EXPECT_NE(printed.find(Assertion("(element != NULL) && (element_property != NULL)")), std::string::npos);
    EXPECT_EQ(untouched.material, nullptr);
}

TEST_F(NodeBuilderTest, EntityOrderPutsNullFirstThenIdsWithoutSign)
{
    CMaterial* first = NewMaterial(tavrel::utils::CColor(1, 1, 1, 255));
    CMaterial* second = NewMaterial(tavrel::utils::CColor(2, 2, 2, 255));
    // The signs expected below rest on the first material having the smaller id.
    ASSERT_LT(first->GetId(), second->GetId());
    EXPECT_EQ(CompareEntityOrder(nullptr, nullptr), 0);
    EXPECT_EQ(CompareEntityOrder(nullptr, first), -1);
    EXPECT_EQ(CompareEntityOrder(first, nullptr), 1);
    EXPECT_EQ(CompareEntityOrder(first, second), -1);
    EXPECT_EQ(CompareEntityOrder(second, first), 1);
    EXPECT_EQ(CompareEntityOrder(first, first), 0);
    // An erased entity's id is negated: it keeps its place.
    second->NegateId();
    // For example, ids 5 and 6 become 5 and -6. A signed comparison would now put the second one
    // first; ignoring the sign still compares 5 with 6 and gives -1.
    EXPECT_EQ(CompareEntityOrder(first, second), -1);
    // Negating again restores the original id before the fixture is torn down.
    second->NegateId();
}

// The answer needs both the registry value and a suitable component. The steps run in order: key
// absent, default written by the first query, then the value switched on.
TEST_F(NodeBuilderTest, DisplayListsOnlyWhenAskedAndNotForTheEditedComponent)
{
    CComponent* root = m_pModel->GetRootComponent();
    CComponentDefinition* definition = m_pModel->CreateDefinition(u"D");
    int gfx = Registry()->findSection("GFX", true);
    // The key has to be missing at this point, or the next query would read a stored value instead
    // of falling back to the default.
    ASSERT_EQ(Registry()->findValue(gfx, "useDisplayList", false), nullptr);
    EXPECT_FALSE(NodeBuilder::UseDisplayList(definition));
    // The absent key is written with its default.
    ASSERT_NE(Registry()->findValue(gfx, "useDisplayList", false), nullptr);
    // Starts as true so that the false seen below must have come from the registry.
    bool stored = true;
    Registry()->getValue(gfx, "useDisplayList", stored, true, false);
    EXPECT_FALSE(stored);

    Registry()->setValue(gfx, "useDisplayList", true);
    EXPECT_TRUE(NodeBuilder::UseDisplayList(definition));
    // The option is still on, so this false is due to the component and not to the setting.
    EXPECT_FALSE(NodeBuilder::UseDisplayList(root));
    std::string printed = CapturedOutput([&] { EXPECT_FALSE(NodeBuilder::UseDisplayList(nullptr)); });
    EXPECT_NE(printed.find(Assertion("parent_component != NULL")), std::string::npos);
    // Switches the option off again, as the registry is shared through the global.
    Registry()->setValue(gfx, "useDisplayList", false);
}

TEST_F(NodeBuilderTest, ConstructionGeometryHidesWithItsOptionAndRebuildsOnItsChange)
{
    CEdge* edge = NewEdge();
    options_->SetHideConstructionGeometry(false);
    EXPECT_TRUE(ConstructionGeometryBuilder::IsVisible(edge, options_));
    options_->SetHideConstructionGeometry(true);
    EXPECT_FALSE(ConstructionGeometryBuilder::IsVisible(edge, options_));

    // Both notifications carry the same options and differ in their number alone, so the differing
    // answers below depend on that number.
    RenderingOptionsChange hide{44, options_};
    RenderingOptionsChange other{43, options_};
    EXPECT_TRUE(ConstructionGeometryBuilder::IsRelevantNotification(&hide));
    EXPECT_FALSE(ConstructionGeometryBuilder::IsRelevantNotification(&other));
    std::string printed =
        CapturedOutput([] { EXPECT_FALSE(ConstructionGeometryBuilder::IsRelevantNotification(nullptr)); });
    EXPECT_NE(printed.find(Assertion("notification != NULL")), std::string::npos);
}

} // namespace korvanta::graphics
