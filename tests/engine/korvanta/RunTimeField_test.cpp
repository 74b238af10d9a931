/*
 * Checks the fields that are added to traversal classes while the program runs: the pointers to
 * the shader library and the frame info, and a component counter. Their storage lies in front of
 * the object and is set aside when the object is made, so registerTraversalFields has to run
 * before a traversal is created. On an earlier object the setters do nothing and the getters
 * return null or 0.
 */
#include "engine/korvanta/RunTimeField.h"

#include <cstdint>

#include "engine/core/qxMetaObject.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using RunTimeFieldTest = KorvantaEngineTest;

TEST_F(RunTimeFieldTest, TraversalMadeBeforeRegistrationHasNoSlots)
{
    auto early = make<Sg::qxFrustCullTraversal>();
    ShaderLibrary library;
    FrameInfo frame;
    // Nothing registered yet: nothing read, nothing stored.
    EXPECT_EQ(ShaderLibrary::GetShaderLibrary(early), nullptr);
    ShaderLibrary::SetShaderLibrary(&library, early);
    EXPECT_EQ(ShaderLibrary::GetShaderLibrary(early), nullptr);

    registerTraversalFields();
    // The class has the fields now, the early object still has no room for them.
    EXPECT_NE(Sg::qxFrustCullTraversal::_Meta->getMetaField("_shaderLibrary"), nullptr);
    // By now the class knows an offset for this field, but the early object has no storage there.
    // Writing through it would hit memory in front of the object that is not its own.
    ShaderLibrary::SetShaderLibrary(&library, early);
    FrameInfo::SetFrameInfo(&frame, early);
    EXPECT_EQ(ShaderLibrary::GetShaderLibrary(early), nullptr);
    EXPECT_EQ(FrameInfo::GetFrameInfo(early), nullptr);
    // The counter follows the same rule: with no room for it, generating has no effect and reading
    // gives 0.
    ComponentIDField::GenerateComponentID(early);
    EXPECT_EQ(ComponentIDField::GetCurrentID(early), 0);
    early = static_cast<Sg::qxFrustCullTraversal*>(nullptr); // freed from where it was made
}

TEST_F(RunTimeFieldTest, FieldsRoundTripOnEveryRenderTraversal)
{
    registerTraversalFields();
    auto common = make<Sg::qxCommonTraversal>();
    auto culling = make<Sg::qxFrustCullTraversal>();
    auto plain = make<Sg::qxTraversal>();
    // The casts bring the three pointer types to one base type, which the list of the loop needs.
    for (Sg::qxTraversal* traversal :
         {(Sg::qxTraversal*)common.get(), (Sg::qxTraversal*)culling.get(), plain.get()})
    {
        // Never given a library: the field's default.
        EXPECT_EQ(ShaderLibrary::GetShaderLibrary(traversal), nullptr);
        EXPECT_EQ(FrameInfo::GetFrameInfo(traversal), nullptr);
        ShaderLibrary library;
        FrameInfo frame;
        ShaderLibrary::SetShaderLibrary(&library, traversal);
        FrameInfo::SetFrameInfo(&frame, traversal);
        EXPECT_EQ(ShaderLibrary::GetShaderLibrary(traversal), &library);
        EXPECT_EQ(FrameInfo::GetFrameInfo(traversal), &frame);
        // The library and the frame end with each round but the traversals do not, so the raw
        // pointers are cleared first.
        ShaderLibrary::SetShaderLibrary(nullptr, traversal);
        FrameInfo::SetFrameInfo(nullptr, traversal);
    }
    // The pointer slots are pointer-sized and pointer-aligned, in front of the object, and the
    // object behind them stays aligned.
    Core::qxMetaField* field = Sg::qxFrustCullTraversal::_Meta->getMetaField("_shaderLibrary");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isRunTime());
    EXPECT_FALSE(field->isPersistent());
    EXPECT_EQ(field->_size, sizeof(void*));
    // A negative offset means that the field lies before the address of the object.
    EXPECT_LT(field->_offset, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(field->fieldAddress(culling)) % alignof(void*), 0u);
    // The object begins right after this block, so a size that is not a multiple of the pointer
    // alignment would misalign the object itself.
    EXPECT_EQ(Sg::qxFrustCullTraversal::_Meta->_runTimeSize % (int)alignof(void*), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(culling.get()) % alignof(void*), 0u);
}

TEST_F(RunTimeFieldTest, ComponentIdentifierCountsFromZeroPerTraversal)
{
    registerTraversalFields();
    auto culling = make<Sg::qxFrustCullTraversal>();
    EXPECT_EQ(ComponentIDField::GetCurrentID(culling), 0);
    // Generating adds one, so the first identifier is 1, and 0 means that none has been generated
    // yet.
    for (int expected : {1, 2, 3})
    {
        ComponentIDField::GenerateComponentID(culling);
        EXPECT_EQ(ComponentIDField::GetCurrentID(culling), expected);
    }
    auto fresh = make<Sg::qxCommonTraversal>();
    // The counter belongs to the object: culling has reached 3, yet a new traversal begins at 0.
    EXPECT_EQ(ComponentIDField::GetCurrentID(fresh), 0);
    // Null is accepted by both calls: nothing is counted and the current identifier reads as 0.
    ComponentIDField::GenerateComponentID(nullptr);
    EXPECT_EQ(ComponentIDField::GetCurrentID(nullptr), 0);
    Core::qxMetaField* field = Sg::qxCommonTraversal::_Meta->getMetaField(kComponentIDFieldName);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isPersistent());
    // The counter is registered from qxCommonTraversal on and not on the base class, unlike the
    // two pointers, which a plain qxTraversal also carries.
    EXPECT_EQ(Sg::qxTraversal::_Meta->getMetaField(kComponentIDFieldName), nullptr);
}

TEST_F(RunTimeFieldTest, RunTimeFieldIsARawNonPersistentPointerDefaultingToNull)
{
    qxSmartPointer<Core::qxRawRefMetaField> field = MetaField<FrameInfo*>::Create("_probe");
    ASSERT_FALSE(field.isNull());
    EXPECT_STREQ(field->getFieldName(), "_probe");
    EXPECT_FALSE(field->isPersistent());
    // Starts as a non-null value, so the null found afterwards must have come from the field's
    // default.
    void* initial = reinterpret_cast<void*>(1);
    std::memcpy(&initial, field->getDefault(), sizeof initial);
    EXPECT_EQ(initial, nullptr);
}

} // namespace Qon::korvanta
