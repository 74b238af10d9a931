// A program of the core alone links the drawing stubs: a call that reaches a drawing member ends it
// at once, naming the member.
#include "model/drawstubs/drawlayerstubs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model/components/component.h"
#include "model/entity/selectioncommands.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/npredge.h"
#include "model/topology/edge.h"
#include "tests/support/model_helpers.h"

namespace
{

using DrawLayerStubsDeathTest = ModelTest;

} // namespace

TEST_F(DrawLayerStubsDeathTest, ADrawingMemberEndsTheProgramNamingItself)
{
    struct Case
    {
        const char* member; // as the message names it
        std::function<void()> call;
    };
    const Case cases[] = {
        // A virtual member through the base class, as a frame would reach it.
        {"void CEdge::Draw\\(IModelView\\*\\)",
         []
         {
             CDrawingElement* pEdge = new CEdge;
             pEdge->Draw(nullptr);
         }},
        {"CViewDefinition::LoadGLMatrices", [] { CViewDefinition().LoadGLMatrices(); }},
        {"CComponent::IsHiddenByColorMode", [] { CComponent::IsHiddenByColorMode(nullptr); }},
        {"IsFaceFrontFacing", [] { IsFaceFrontFacing(nullptr, nullptr); }},
        {"ComputeGLTextureSize",
         []
         {
             int width = 3, height = 5;
             ComputeGLTextureSize(width, height);
         }},
    };
    for (const Case& c : cases)
        EXPECT_DEATH(c.call(), std::string("the model's drawing layer is not linked: .*") + c.member)
            << c.member;
}
