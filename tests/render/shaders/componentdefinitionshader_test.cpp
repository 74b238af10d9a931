/*
 * Tests how component shaders choose a drawing state and whether to descend into a definition, and
 * what they do when given null arguments or no frame information. The fixture imitates the
 * instance groups by pushing instance markers onto the traversal's attribute stack, so a decision
 * can be checked without drawing. Each path pushed with Through must be taken off with Leave
 * before the next one starts, because the markers add up.
 */
#include "render/shaders/componentdefinitionshader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/attrs/qxAttrList.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "render/attributefactory.h"
#include "render/shaders/componentinstancegroupshader.h"
#include "render/shaders/rootcomponentshader.h"
#include "tests/render/pipeline_helpers.h"

namespace korvanta::graphics
{
namespace
{

// A traversal with the fixture's frame information and nothing drawn: the shaders' decisions read
// back from the attribute stacks.
class ComponentShaderTest : public PipelineFrameTest
{
protected:
    // Pushes an instance marker for each instance, outermost first, as the instance groups do.
    void Through(std::initializer_list<CComponentInstance*> instances)
    {
        for (CComponentInstance* instance : instances)
        {
            Qon::qxSmartPointer<Qon::korvanta::ComponentInstanceAttr> attr;
            attr.adopt(Qon::korvanta::ComponentInstanceAttr::_instantiateFromPool(nullptr));
            attr->_instance = instance;
            traversal_->getAttrStackManager()->fastPushAttr(attr.get());
            // The list shares ownership of the marker, so the raw pointer handed to the stack
            // stays valid after the local smart pointer goes out of scope, and Leave can pop that
            // same attribute.
            markers_.push_back(attr);
        }
    }
    void Leave()
    {
        // Pops run innermost first, the reverse of the pushes, as a stack requires.
        for (auto it = markers_.rbegin(); it != markers_.rend(); ++it)
            traversal_->getAttrStackManager()->fastPopAttr(it->get());
        // Without this, the next Leave would pop markers that are already off the stack.
        markers_.clear();
    }

    std::vector<Qon::qxSmartPointer<Qon::korvanta::ComponentInstanceAttr>> markers_;
};

TEST_F(ComponentShaderTest, ComponentStateFollowsTheEditedInstancePath)
{
    CComponentDefinition* outer = m_pModel->CreateDefinition(u"Outer");
    CComponentDefinition* inner = m_pModel->CreateDefinition(u"Inner");
    CComponentInstance* a = outer->CreateInstance();
    m_pModel->GetRootComponent()->AddElement(a);
    CComponentInstance* b = outer->CreateInstance();
    m_pModel->GetRootComponent()->AddElement(b);
    CComponentInstance* x = inner->CreateInstance();
    // Since x belongs to the definition of outer, it appears under both a and b. That is what lets
    // the same instance be reached by an edited and an unedited path.
    outer->AddElement(x);
    traversal_->reset();

    // Nothing edited: everything is inactive (the root's state, not pushed while the root is active).
    Through({a});
    EXPECT_EQ(ComponentDefinitionShader::GetComponentState(traversal_.get(), outer), kComponentStateInactive);
    Leave();

    m_pModel->PushEditingPath(a);
    m_pModel->PushEditingPath(x);
    struct Case
    {
        std::vector<CComponentInstance*> path;
        CComponentDefinition* definition;
        int state;
    };
    // With a then x being edited, only the full path a, x is normal. Path b, x ends in the same
    // instance but goes through the sibling, and x alone lacks its outer instance, so both count
    // as another instance. Path a stops short of the edited component and is inactive.
    const Case cases[] = {
        {{a, x}, inner, kComponentStateNormal},
        {{b, x}, inner, kComponentStateOtherInstance},
        {{x}, inner, kComponentStateOtherInstance},
        {{a}, outer, kComponentStateInactive},
    };
    for (const Case& c : cases)
    {
        // Through takes an initializer list, so a vector is pushed one instance at a time; the
        // markers accumulate and a single Leave removes the whole path.
        for (CComponentInstance* instance : c.path)
            Through({instance});
        EXPECT_EQ(ComponentDefinitionShader::GetComponentState(traversal_.get(), c.definition), c.state)
            << c.path.size();
        // InstanceHidden hides only siblings.
        options_->SetInstanceHidden(true);
        // An inactive definition must still be traversed: a, in the last case, contains the edited
        // x, which would vanish with it.
        EXPECT_EQ(ComponentDefinitionShader::ShouldTraverse(c.definition, traversal_.get()),
                  c.state != kComponentStateOtherInstance);
        options_->SetInstanceHidden(false);
        EXPECT_TRUE(ComponentDefinitionShader::ShouldTraverse(c.definition, traversal_.get()));
        Leave();
    }
    m_pModel->ClearEditingPath();
}

TEST_F(ComponentShaderTest, MissingNodesTraversalsAndFrameInformationAreReportedWithoutDrawing)
{
    RootComponentShader root(factory_.get());
    ComponentDefinitionShader definition(factory_.get());
    ComponentInstanceGroupShader group(factory_.get());
    std::string printed = CapturedOutput(
        [&]
        {
            EXPECT_EQ(root.Shade(nullptr, traversal_.get()), Qon::Sg::QX_TRAVERSAL_CONTINUE);
            EXPECT_EQ(definition.Shade(nullptr, traversal_.get()), Qon::Sg::QX_TRAVERSAL_CONTINUE);
            EXPECT_EQ(group.Shade(nullptr, traversal_.get()), Qon::Sg::QX_TRAVERSAL_CONTINUE);
        });
    EXPECT_NE(printed.find("(root_comp != NULL) && (traversal != NULL)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("(comp_defn != NULL) && (traversal != NULL)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("(comp_inst_group != NULL) && (traversal != NULL)"), std::string::npos) << printed;

    // Without frame information the attributes that need it are left out.
    Qon::korvanta::FrameInfo::SetFrameInfo(nullptr, traversal_.get());
    Qon::qxSmartPointer<Qon::Attrs::qxNonRefCountedAttrList> list;
    list.adopt(Qon::Attrs::qxNonRefCountedAttrList::_instantiateFromPool(nullptr));
    CComponentDefinition* defined = m_pModel->CreateDefinition(u"D");
    Qon::korvanta::ComponentInstanceProperty key;
    key.mirrored = true;
    // The assignment replaces the earlier capture, so the search below sees only messages from the
    // GetAttributes calls.
    printed = CapturedOutput(
        [&]
        {
            root.GetAttributes(m_pModel->GetRootComponent(), traversal_.get(), list.get());
            definition.GetAttributes(defined, list.get(), traversal_.get());
            group.GetAttributes(key, traversal_.get(), list.get(), list.get());
        });
    // All three shaders were given this one list, the group for both of its list arguments, so a
    // single count covers them all.
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_NE(printed.find("frame_info != NULL"), std::string::npos) << printed;
    Qon::korvanta::FrameInfo::SetFrameInfo(&frame_info_, traversal_.get());
}

} // namespace
} // namespace korvanta::graphics
