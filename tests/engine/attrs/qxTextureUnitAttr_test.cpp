#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxMultiTextureExt.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

namespace
{

// `adopt` takes over the reference a new object starts with and adds none, so the returned pointer
// is the sole owner.
template <class C> qxSmartPointer<C> make()
{
    qxSmartPointer<C> attr;
    attr.adopt(C::_instantiateFromPool(nullptr));
    return attr;
}

// Makes the same object but holds it by its base class, so that attributes of different classes
// fit in one list.
template <class C> qxSmartPointer<qxAttr> any()
{
    qxSmartPointer<qxAttr> attr;
    attr.adopt(C::_instantiateFromPool(nullptr));
    return attr;
}

// A capability manager that reports a fixed number for every code.
class qxFixedCapabilities : public Gfx::qxCapabilityManager
{
public:
    explicit qxFixedCapabilities(int value) : _value(value) {}
    int getIntegerCapability(int code) const override
    {
        _codes.push_back(code);
        return _value;
    }
    int _value;
    // Mutable because the query is const; the log lets a test check which code was asked for and
    // how often.
    mutable std::vector<int> _codes;
};

// An extension that writes down what it is asked.
class qxRecordingMultiTextureExt : public Gfx::qxMultiTextureExt
{
public:
    // Writes the call as one string, for example "stage(2, 2, 2)". Order and arguments can then be
    // checked by comparing a single vector.
    void setStageType(int unit, int functionType, int type) override
    {
        calls.push_back("stage(" + std::to_string(unit) + ", " + std::to_string(functionType) + ", " +
                        std::to_string(type) + ")");
    }
    void setArgument(int unit, int functionType, int number, int argument, int modifier) override
    {
        calls.push_back("argument(" + std::to_string(unit) + ", " + std::to_string(functionType) + ", " +
                        std::to_string(number) + ", " + std::to_string(argument) + ", " +
                        std::to_string(modifier) + ")");
    }
    void setFunction(int unit, int functionType, int function) override
    {
        calls.push_back("function(" + std::to_string(unit) + ", " + std::to_string(functionType) + ", " +
                        std::to_string(function) + ")");
    }
    std::vector<std::string> calls;
};

} // namespace

using qxTextureUnitAttrTest = qxAttrsEngineTest;
using qxTextureUnitDrawTest = qxAttrsGfxTest;

TEST_F(qxTextureUnitAttrTest, TextureFunctionStartsAndMarksChanges)
{
    qxSmartPointer<qxTextureFunctionAttr> f = make<qxTextureFunctionAttr>();
    EXPECT_EQ(f->_mode, 1);
    EXPECT_EQ(f->_arg0, 3);
    EXPECT_EQ(f->_arg1, 0);
    EXPECT_EQ(f->_type, 2);
    EXPECT_EQ(f->_functionType, 2);
    // The call state starts at 2, goes to 1 when an argument is set and to 0 when the stage type
    // is set.
    EXPECT_EQ(f->_call_state, 2);

    f->setArgument(0, 1);
    EXPECT_EQ(f->_arg0, 1);
    EXPECT_EQ(f->_call_state, 1);
    // Argument number 5 is not refused: its value lands in `_arg1`, and `_arg0` is the place for
    // number 0.
    f->setArgument(5, 2);
    EXPECT_EQ(f->_arg1, 2);
    f->setStageType(4);
    EXPECT_EQ(f->getStageType(), 4);
    EXPECT_EQ(f->_call_state, 0);
    // From state 0 a new argument does not bring the mark back, unlike the first `setArgument`
    // above, which started from 2.
    f->setArgument(0, 3);
    EXPECT_EQ(f->_call_state, 0); // applied or retyped: no longer marked
    f->setFunctionType(1);
    EXPECT_EQ(f->getFunctionType(), 1);
    // The mode is named by the stage-function enumeration once the class is registered.
    auto* mode = reinterpret_cast<Core::qxEnumMetaField*>(qxTextureFunctionAttr::k_mode);
    // ASSERT rather than EXPECT, because the next line calls through this pointer.
    ASSERT_NE(mode->_getMetaEnumFunction, nullptr);
    EXPECT_EQ(mode->_getMetaEnumFunction(), Gfx::getQX_GFX_TEXTURE_STAGE_FUNCTIONMetaEnum());
}

TEST_F(qxTextureUnitAttrTest, UnitsAreTextureUnitsExceptForTheGenerationMatrix)
{
    // 6 differs from 1, so a count taken from the manager can be told from a fixed count of one.
    qxFixedCapabilities capabilities(6);
    std::vector<qxSmartPointer<qxAttr>> unitClasses = {
        any<qxTextureBindAttr>(),        any<qxSubTextureBindAttr>(),     any<qxTextureUnloadAttr>(),
        any<qxTextureStateAttr>(),       any<qxTextureMatrixStateAttr>(), any<qxTextureMatrixAttr>(),
        any<qxTextureCoordSourceAttr>(), any<qxTextureFunctionAttr>()};
    for (qxSmartPointer<qxAttr>& attr : unitClasses)
    {
        EXPECT_EQ(attr->getUnitCount(&capabilities), 6) << attr->getMeta()->getName();
        // A negative unit is stored as given: `setUnitID` makes no range check in these classes.
        attr->setUnitID(-3);
        EXPECT_EQ(attr->getUnitID(), -3) << attr->getMeta()->getName();
    }
    // Eight classes were asked once each, so the log must hold eight entries, all with code 8. The
    // check stands before the later `getUnitCount` calls, which could add to the log.
    EXPECT_EQ(capabilities._codes, std::vector<int>(unitClasses.size(), 8));
    qxSmartPointer<qxTexGenMatrixAttr> gen = make<qxTexGenMatrixAttr>();
    // This class keeps its unit number but reports a single unit, although the manager would
    // answer 6.
    EXPECT_EQ(gen->getUnitCount(&capabilities), 1);
    gen->setUnitID(2);
    EXPECT_EQ(gen->getUnitID(), 2);
    EXPECT_STREQ(qxTexGenMatrixAttr::k_m->getFieldName(), "m");
    // These three have no unit of their own: 4 is written, yet 0 is read back and the count stays
    // 1.
    for (qxSmartPointer<qxAttr> attr :
         {any<qxTextureAddressModeAttr>(), any<qxMipMapAttr>(), any<qxMacroTextureRegionAttr>()})
    {
        attr->setUnitID(4);
        EXPECT_EQ(attr->getUnitID(), 0);
        EXPECT_EQ(attr->getUnitCount(&capabilities), 1);
    }
    EXPECT_FLOAT_EQ(make<qxMipMapAttr>()->_k, -4.0f);
    EXPECT_TRUE(make<qxTextureAddressModeAttr>()->_enabled);
    EXPECT_EQ(make<qxTextureMatrixAttr>()->_outputElementCount, -1);
}

TEST_F(qxTextureUnitDrawTest, UnitStateReachesTheContextAndReadsBack)
{
    Math::qxMatrix44f shift;
    shift.setTranslation(0.5f, 0.25f, 0);
    struct Case
    {
        const char* what;
        qxSmartPointer<qxAttr> attr;
        std::vector<std::string> calls;
    };
    qxSmartPointer<qxTextureStateAttr> state = make<qxTextureStateAttr>();
    state->setState(true);
    state->setUnitID(1);
    qxSmartPointer<qxTextureMatrixStateAttr> matrixState = make<qxTextureMatrixStateAttr>();
    matrixState->setState(true);
    qxSmartPointer<qxTextureMatrixAttr> matrix = make<qxTextureMatrixAttr>();
    matrix->setUnitID(3);
    matrix->setMatrix(shift);
    matrix->_isProjective = true;
    qxSmartPointer<qxTextureCoordSourceAttr> source = make<qxTextureCoordSourceAttr>();
    source->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP);
    source->setCoordIndex(1);
    source->setUnitID(2);
    qxSmartPointer<qxTextureFunctionAttr> function = make<qxTextureFunctionAttr>();
    function->setMode(2);
    function->setUnitID(1);
    qxSmartPointer<qxTextureFunctionAttr> dot3 = make<qxTextureFunctionAttr>();
    dot3->setMode(6);
    // The strings carry the unit first: unit 2, sphere map (3) and index 1 give "(2, 3, 1)". Mode
    // 6 takes five calls on unit 0: the function and two arguments for function type 0, where 3
    // and 0 are the starting arguments, then a function and one argument for type 1. An empty list
    // means that applying the attribute makes no context call. The entries share the objects made
    // above, so their fields can still be examined after the loop.
    const Case cases[] = {
        {"texturing on unit 1", qxSmartPointer<qxAttr>(state.get()), {"setTextureStageState(1, true)"}},
        {"texture matrix on", qxSmartPointer<qxAttr>(matrixState.get()), {"setTextureMatrixState(0, true)"}},
        {"coordinate source", qxSmartPointer<qxAttr>(source.get()), {"setTextureStageCoordSource(2, 3, 1)"}},
        {"stage function without the extension",
         qxSmartPointer<qxAttr>(function.get()),
         {"setTextureStageFunc(1, 2)"}},
        {"dot-product combiner",
         qxSmartPointer<qxAttr>(dot3.get()),
         {"setTextureStageFunc_Ogl(0, 0, 6)", "setTextureStageArgument_Ogl(0, 0, 0, 3, 0)",
          "setTextureStageArgument_Ogl(0, 0, 1, 0, 0)", "setTextureStageFunc_Ogl(0, 1, 0)",
          "setTextureStageArgument_Ogl(0, 1, 0, 0, 0)"}},
        {"carried only", any<qxTexGenMatrixAttr>(), {}},
        {"carried only", any<qxTextureAddressModeAttr>(), {}},
        {"carried only", any<qxMipMapAttr>(), {}},
        {"carried only", any<qxMacroTextureRegionAttr>(), {}},
    };
    for (const Case& c : cases)
    {
        // The trace only appends, so without this each case would also see the calls of the cases
        // before it.
        calls.clear();
        c.attr->apply(context);
        EXPECT_EQ(calls, c.calls) << c.what;
    }
    // Applying leaves the call state at 0, the same value that retyping gives.
    EXPECT_EQ(function->_call_state, 0);

    // A texture matrix goes to stack 2 + unit, after its projective switch.
    calls.clear();
    matrix->apply(context);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "setTextureMatrixProjectiveState_OGL(3, true)");
    // `rfind` with start 0 can match only at the beginning, so this is a prefix test: 2 + 3 names
    // stack 5, and the matrix values after it are not compared.
    EXPECT_EQ(calls[1].rfind("setMatrix(5, ", 0), 0u) << calls[1];

    // Fresh attributes of the same units read the state back.
    qxSmartPointer<qxTextureStateAttr> readState = make<qxTextureStateAttr>();
    // The unit has to be set before synchronizing, since it selects which unit of the context is
    // read.
    readState->setUnitID(1);
    readState->synchronizeDefault(context);
    EXPECT_TRUE(readState->_enabled);
    qxSmartPointer<qxTextureMatrixAttr> readMatrix = make<qxTextureMatrixAttr>();
    readMatrix->setUnitID(3);
    readMatrix->synchronizeDefault(context);
    EXPECT_EQ(readMatrix->_m, shift);
    EXPECT_TRUE(readMatrix->_isProjective);
    // Reading back fills the matrix and the projective switch but leaves the element count at its
    // starting -1.
    EXPECT_EQ(readMatrix->_outputElementCount, -1);
    qxSmartPointer<qxTextureCoordSourceAttr> readSource = make<qxTextureCoordSourceAttr>();
    readSource->setUnitID(2);
    readSource->synchronizeDefault(context);
    EXPECT_EQ(readSource->_mode, Gfx::QX_GFX_TEXTURE_COORD_SOURCE_SPHERE_MAP);
    EXPECT_EQ(readSource->_texCoordIndex, 1);
    qxSmartPointer<qxTextureFunctionAttr> readFunction = make<qxTextureFunctionAttr>();
    readFunction->setUnitID(1);
    readFunction->synchronizeDefault(context);
    EXPECT_EQ(readFunction->_mode, 2);
    EXPECT_EQ(qxTextureFunctionAttr::_extension, nullptr); // this context offers none
}

TEST_F(qxTextureUnitDrawTest, ExtensionDrivesTheStageUnlessTheCombinerIsNamed)
{
    qxRecordingMultiTextureExt extension;
    // The destructor runs however the test is left. `forget` is declared after `extension` and so
    // is destroyed before it, which clears the static pointer while its target still exists.
    struct Forget
    {
        ~Forget() { qxTextureFunctionAttr::_extension = nullptr; }
    } forget; // never leave the class pointing at this stack object
    qxSmartPointer<qxTextureFunctionAttr> function = make<qxTextureFunctionAttr>();
    function->setUnitID(2);
    function->setMode(4);
    function->setArgument(1, 1);
    qxTextureFunctionAttr::_extension = &extension;
    function->apply(context);
    EXPECT_TRUE(calls.empty());
    // The function comes last, after the stage type and both arguments. Argument 0 still has its
    // starting value 3, argument 1 has the 1 set above, and the final 4 is the mode.
    EXPECT_EQ(extension.calls, (std::vector<std::string>{"stage(2, 2, 2)", "argument(2, 2, 0, 3, 0)",
                                                         "argument(2, 2, 1, 1, 0)", "function(2, 2, 4)"}));
    // The dot-product mode programs the context's combiner even with an extension.
    extension.calls.clear();
    function->setMode(6);
    function->apply(context);
    EXPECT_TRUE(extension.calls.empty());
    // `calls` was empty before this apply, so all five come from it, as many as in the dot-product
    // case without an extension.
    EXPECT_EQ(recorded("setTextureStage").size(), 5u);
    // The last texture function that goes takes the extension with it.
    qxSmartPointer<qxTextureFunctionAttr> other = make<qxTextureFunctionAttr>();
    function.adopt(nullptr);
    EXPECT_EQ(qxTextureFunctionAttr::_extension, &extension);
    other.adopt(nullptr);
    EXPECT_EQ(qxTextureFunctionAttr::_extension, nullptr);
}

} // namespace Qon::Attrs
