/*
 * Checks that shader and shader-constant attributes create programs and custom-state tables on
 * demand, share them where they should and give them back through the right context. The fixture
 * makes a test context whose overrides write program and table traffic to `log`, while the
 * engine's own call trace fills `calls`; the tests apply attributes to it and compare both lists
 * with exact sequences. Constant attributes keep their table handle in class-wide statics, so
 * objects of one class affect each other and the order of apply, reset and destruction matters. A
 * handle of -1 means that nothing is created or registered.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxShaderAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxCustomState.h"
#include "engine/gfx/qxShaderLists.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

// A context whose programs are made from any text but "broken", and that can refuse custom-state
// tables; it records program and table traffic.
class qxTestProgramContext : public Gfx::qxOglVisualContext
{
    QX_DECLARE_CLASS(qxTestProgramContext)
public:
    qxTestProgramContext() {}

    int createVertexProgram(const char* text, Core::qxObject* inputs, Core::qxObject* states,
                            const char* entry, const char* profile, Core::qxObject* defines) override
    {
        // A null argument is logged as "-", and " lists" is added only when inputs, states and
        // defines are all non-null. A shader with the text "v" and no profile gives "vertex v main
        // - lists".
        log().push_back(std::string("vertex ") + (text ? text : "-") + " " + (entry ? entry : "-") + " " +
                        (profile ? profile : "-") + (inputs && states && defines ? " lists" : ""));
        // The counter moves only on success, so a refused text uses up no number: after two failed
        // tries the next good program still gets 5. Vertex and pixel programs draw from the same
        // counter.
        return text && std::strcmp(text, "broken") != 0 ? nextProgram++ : -1;
    }
    void releaseVertexProgram(int program) override
    {
        log().push_back("release vertex " + std::to_string(program));
    }
    int createPixelProgram(const char* text, Core::qxObject*, Core::qxObject*, const char*, const char*,
                           Core::qxObject*) override
    {
        log().push_back(std::string("pixel ") + (text ? text : "-"));
        return text && std::strcmp(text, "broken") != 0 ? nextProgram++ : -1;
    }
    void releasePixelProgram(int program) override
    {
        log().push_back("release pixel " + std::to_string(program));
    }
    // Not passed on to the base class, so selecting a pixel program shows in `log`. Selecting a
    // vertex program is not overridden here and shows in the call trace instead.
    void setPixelProgram(int program) override { log().push_back("select pixel " + std::to_string(program)); }
    int registerCustomStates(Core::qxObject* const* states, int count, const char* root) override
    {
        // Logged before the refusal is decided, so refused attempts can be counted as well. `root`
        // is appended as it is and must not be null.
        log().push_back(std::string("register ") + root + " " + std::to_string(count));
        return refuseTables ? -1 : Gfx::qxOglVisualContext::registerCustomStates(states, count, root);
    }
    void releaseCustomStates(int handle) override
    {
        // Recorded and then forwarded: accepted tables were registered with the base class, which
        // has to drop them too.
        log().push_back("unregister " + std::to_string(handle));
        Gfx::qxOglVisualContext::releaseCustomStates(handle);
    }

    void userDestruct() override
    {
        // A context may go before a log was assigned to it, and log() would then dereference null.
        if (_log)
            log().push_back("destroyed");
        Gfx::qxOglVisualContext::userDestruct();
    }

    // Engine objects are not destroyed as C++ objects: the log lives with the test.
    std::vector<std::string>& log() { return *_log; }
    // Borrowed, not owned. It must be set before the first program or table call and must outlive
    // the context, which still writes "destroyed" to it at the end.
    std::vector<std::string>* _log = nullptr;
    // The first program made in a context is 5 and the next 6; the expected strings in the tests
    // depend on this start value.
    int nextProgram = 5;
    bool refuseTables = false;
};

QX_IMPLEMENT_CLASS(qxTestProgramContext, Gfx::qxOglVisualContext, nullptr, nullptr, nullptr)

namespace
{

// The smart pointer adopts the new object's reference instead of adding one, so it is the sole
// owner and clearing it destroys the object. The tests rely on this to choose the moment of
// destruction.
template <class T> qxSmartPointer<T> make()
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(nullptr));
    return object;
}

} // namespace

class qxShaderAttrTest : public qxAttrsEngineTest
{
protected:
    void SetUp() override
    {
        qxAttrsEngineTest::SetUp();
        ctx = make<qxTestProgramContext>();
        ASSERT_TRUE(ctx);
        ctx->_log = &log;
        // The lambda captures nothing and gets the vector through the user pointer, so `calls` has
        // to stay alive as long as the context can make calls.
        ctx->setCallTrace([](void* user, const char* call)
                          { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                          &calls);
    }
    void TearDown() override
    {
        // Dropped by hand because members are destroyed in reverse order of declaration: `log` and
        // `calls` would go before `ctx`, and the context would write its last entry into a dead
        // vector.
        ctx = nullptr;
        qxAttrsEngineTest::TearDown();
    }

    qxSmartPointer<qxTestProgramContext> ctx;
    std::vector<std::string> calls;
    std::vector<std::string> log;
};

// Two applies leave one log entry because the first one's handle is reused. The attribute also
// remembers the context, since reset takes no argument and has to release program 5 through it.
TEST_F(qxShaderAttrTest, VertexProgramIsCreatedOnceAndReleasedThroughItsContext)
{
    auto shader = make<qxVertexShaderAttr>();
    EXPECT_STREQ(shader->_entryPoint.c_str(), "main");
    EXPECT_EQ(shader->_vertexShaderHandle, -1);
    shader->_textDefinition = "void main() {}";
    shader->_profile = "arbvp1";
    shader->apply(ctx);
    shader->apply(ctx);
    EXPECT_EQ(log, std::vector<std::string>{"vertex void main() {} main arbvp1 lists"});
    EXPECT_EQ(shader->_vertexShaderHandle, 5);
    EXPECT_EQ(shader->_visualContext, ctx.get());
    EXPECT_TRUE(calls.empty()) << "apply does not select the program";

    // A copy creates its own program.
    qxSmartPointer<qxVertexShaderAttr> copy;
    copy.adopt(static_cast<qxVertexShaderAttr*>(shader->createCopy(Core::qxObject::kCopyDeep)));
    ASSERT_TRUE(copy);
    // If the copy took over handle 5, both objects would release the same program.
    EXPECT_EQ(copy->_vertexShaderHandle, -1);
    EXPECT_EQ(copy->_visualContext, nullptr);
    EXPECT_STREQ(copy->_textDefinition.c_str(), "void main() {}");

    shader->reset();
    EXPECT_EQ(log.back(), "release vertex 5");
    EXPECT_EQ(shader->_vertexShaderHandle, -1);
    EXPECT_EQ(shader->_visualContext, nullptr);
    shader->reset();
    EXPECT_EQ(log.size(), 2u) << "nothing left to release";
}

// Both attributes live in the inner block and are destroyed in reverse order of declaration, so
// pixel program 6 is released before vertex program 5.
TEST_F(qxShaderAttrTest, ProgramsAreReleasedWhenTheAttributeGoes)
{
    {
        auto vertex = make<qxVertexShaderAttr>();
        vertex->_textDefinition = "v";
        vertex->apply(ctx);
        auto pixel = make<qxPixelShaderAttr>();
        pixel->_textDefinition = "p";
        pixel->apply(ctx);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"vertex v main - lists", "pixel p", "release pixel 6",
                                             "release vertex 5"}));
}

TEST_F(qxShaderAttrTest, BindAttributesSelectOnlyProgramsThatExist)
{
    // A vertex program that does not compile selects nothing and is tried at every apply.
    auto broken = make<qxVertexShaderAttr>();
    broken->_textDefinition = "broken";
    auto bind = make<qxVertexShaderBindAttr>();
    bind->apply(ctx);
    EXPECT_TRUE(log.empty()) << "no shader: nothing happens";
    qxSetReference(bind, qxVertexShaderBindAttr::k_vertexShader, broken);
    bind->apply(ctx);
    bind->apply(ctx);
    // The two entries are the two attempts to create the program; releasing the failed handle
    // would have added more.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(calls.empty());

    auto good = make<qxVertexShaderAttr>();
    good->_textDefinition = "ok";
    qxSetReference(bind, qxVertexShaderBindAttr::k_vertexShader, good);
    bind->apply(ctx);
    bind->apply(ctx);
    // The program is selected at every apply, even when it is already the current one, although it
    // is created only once.
    EXPECT_EQ(calls, (std::vector<std::string>{"setVertexShader_OGL(5)", "setVertexShader_OGL(5)"}));

    // A pixel shader without text is never created.
    auto pixel = make<qxPixelShaderAttr>();
    auto pixelBind = make<qxPixelShaderBindAttr>();
    qxSetReference(pixelBind, qxPixelShaderBindAttr::k_pixelShader, pixel);
    log.clear();
    pixelBind->apply(ctx);
    EXPECT_TRUE(log.empty());
    pixel->_textDefinition = "p";
    pixelBind->apply(ctx);
    // Creation has to come before selection within the same apply. The number is 6 because the
    // good vertex shader took 5.
    EXPECT_EQ(log, (std::vector<std::string>{"pixel p", "select pixel 6"}));
}

TEST_F(qxShaderAttrTest, PixelShaderDataIsCopiedAndDiscarded)
{
    auto pixel = make<qxPixelShaderAttr>();
    const unsigned char bytes[5] = {1, 2, 3, 4, 5};
    pixel->setShaderData(bytes, 5);
    ASSERT_NE(pixel->_pData, nullptr);
    // The attribute keeps its own block, so the caller's array may go or change after the call.
    EXPECT_NE(pixel->_pData, static_cast<const void*>(bytes));
    EXPECT_EQ(pixel->_iBytes, 5);
    EXPECT_EQ(std::memcmp(pixel->_pData, bytes, 5), 0);

    // A copy never shares the block (both would give it back).
    qxSmartPointer<qxPixelShaderAttr> copy;
    copy.adopt(static_cast<qxPixelShaderAttr*>(pixel->createCopy(Core::qxObject::kCopyDeep)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->_pData, nullptr);

    // A size of zero discards the block even when the source pointer is valid. The null source
    // below must do the same to a freshly stored block, with pointer and size cleared together.
    pixel->setShaderData(bytes, 0);
    EXPECT_EQ(pixel->_pData, nullptr);
    EXPECT_EQ(pixel->_iBytes, 0);
    pixel->setShaderData(bytes, 3);
    pixel->setShaderData(nullptr, 0);
    EXPECT_EQ(pixel->_pData, nullptr);
    EXPECT_EQ(pixel->_iBytes, 0);
}

TEST_F(qxShaderAttrTest, FloatConstantFillsAVectorStateAndReadsItBack)
{
    auto constant = make<qxFloatConstantAttr>();
    EXPECT_EQ(constant->getUnitCount(nullptr), 128);
    constant->setUnitID(3);
    constant->_value = 0.5f;
    constant->apply(ctx);
    ASSERT_NE(qxFloatConstantAttr::_vectorCollectionHandle, -1);
    const int handle = qxFloatConstantAttr::_vectorCollectionHandle;
    EXPECT_EQ(log, std::vector<std::string>{"register generic.floats 128"});
    auto* state = static_cast<Gfx::qxCustomVectorState*>(ctx->getCustomState(handle, 3));
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->isChanged());
    // The scalar is spread over the vector: 0.5 set on unit 3 is found in both x and w of slot 3.
    EXPECT_EQ(state->getValue().x, 0.5f);
    EXPECT_EQ(state->getValue().w, 0.5f);

    // Only x differs from 9, so reading back 0.25 shows that the scalar is taken from x.
    state->setValue(Math::qxVec4f(0.25f, 9.0f, 9.0f, 9.0f));
    auto other = make<qxFloatConstantAttr>();
    other->setUnitID(3);
    other->synchronizeDefault(ctx);
    EXPECT_EQ(other->_value, 0.25f);
    EXPECT_EQ(log.size(), 1u) << "one registration shared by the class";
    EXPECT_EQ(qxVectorConstantAttr::_vectorCollectionHandle, -1) << "the vector class has its own table";
}

TEST_F(qxShaderAttrTest, AConstantTableDiesWithItsContextAndIsMadeAgainInTheNext)
{
    auto constant = make<qxVectorConstantAttr>();
    constant->setUnitID(1);
    constant->apply(ctx);
    ASSERT_NE(qxVectorConstantAttr::_vectorCollectionHandle, -1);
    // The context goes first: the class-wide table must not reach back into it.
    ctx = nullptr;
    std::vector<std::string> second;
    auto next = make<qxTestProgramContext>();
    next->_log = &second;
    // The handle belongs to the first context and means nothing in this one, so applying here has
    // to register a new table.
    constant->apply(next);
    EXPECT_EQ(second, std::vector<std::string>{"register generic.vectors 128"});
    constant->reset();
    // Handles are counted per context: the first table of a fresh one has handle 0.
    EXPECT_EQ(second.back(), "unregister " + std::to_string(0));
    next = nullptr;
    auto later = make<qxVectorConstantAttr>();
    later->reset(); // nothing left to release, and no context to reach
}

// The table holds a reference to its context. Clearing `ctx` therefore logs no "destroyed" until
// reset gives the table up.
TEST_F(qxShaderAttrTest, AConstantTableKeepsItsContextUntilItIsReleasedThroughIt)
{
    auto constant = make<qxFloatConstantAttr>();
    constant->apply(ctx);
    const int handle = qxFloatConstantAttr::_vectorCollectionHandle;
    ASSERT_NE(handle, -1);
    // The caller lets the context go while the class-wide table still lives in it.
    ctx = nullptr;
    EXPECT_EQ(log, std::vector<std::string>{"register generic.floats 128"});
    constant->synchronizeDefault(static_cast<Gfx::qxVisualContext*>(nullptr));
    EXPECT_EQ(qxFloatConstantAttr::_vectorCollectionHandle, handle)
        << "no context asked for: the table stays";
    constant->reset();
    // The order is the point: the table is unregistered while the context is still alive, and only
    // then does the last reference go.
    EXPECT_EQ(log, (std::vector<std::string>{"register generic.floats 128",
                                             "unregister " + std::to_string(handle), "destroyed"}));
    EXPECT_EQ(constant->getVisualContext(), nullptr);
}

TEST_F(qxShaderAttrTest, MatrixConstantsShareOneTableUntilOneIsReset)
{
    auto first = make<qxMatrixConstantAttr>();
    auto last = make<qxMatrixConstantAttr>();
    EXPECT_EQ(first->getUnitCount(nullptr), 32);
    EXPECT_EQ(first->_value, Math::qxMatrix44f::identityMatrix);
    // Units count from 0, so 31 is the last slot of a table of 32.
    last->setUnitID(31);
    last->_value[12] = 7.0f;
    first->apply(ctx);
    last->apply(ctx);
    const int handle = qxMatrixConstantAttr::_matrixCollectionHandle;
    EXPECT_EQ(log, std::vector<std::string>{"register generic.matrices 32"});
    EXPECT_EQ(ctx->getCustomStateCount(handle), 32);
    auto* state = static_cast<Gfx::qxCustomMatrixState*>(ctx->getCustomState(handle, 31));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getValue()[12], 7.0f);

    // reset gives up the class-wide table, not just this object's slot, so `last` loses its state
    // as well and has to register again at its next apply.
    first->reset();
    EXPECT_EQ(log.back(), "unregister " + std::to_string(handle));
    EXPECT_EQ(qxMatrixConstantAttr::_matrixCollectionHandle, -1);
    EXPECT_FALSE(qxMatrixConstantAttr::_matrices);
    last->apply(ctx);
    EXPECT_EQ(log.back(), "register generic.matrices 32") << "registered again with fresh states";
    EXPECT_EQ(log.size(), 3u);
}

// A refusal leaves the handle at -1, so apply, synchronizeDefault and the second apply each try
// again, which gives three log entries. With no state to read, synchronising must leave the value
// as it was.
TEST_F(qxShaderAttrTest, RefusedTableLeavesTheValueUnwrittenAndIsTriedAgain)
{
    ctx->refuseTables = true;
    auto constant = make<qxVectorConstantAttr>();
    constant->_value = Math::qxVec4f(1, 2, 3, 4);
    constant->apply(ctx);
    EXPECT_EQ(qxVectorConstantAttr::_vectorCollectionHandle, -1);
    EXPECT_FALSE(qxVectorConstantAttr::_vectors) << "the states made for it are released";
    constant->synchronizeDefault(ctx);
    EXPECT_EQ(constant->_value, Math::qxVec4f(1, 2, 3, 4));
    ctx->refuseTables = false;
    constant->apply(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"register generic.vectors 128", "register generic.vectors 128",
                                             "register generic.vectors 128"}));
    // The unit was never set, so the value lands in slot 0.
    auto* state = static_cast<Gfx::qxCustomVectorState*>(
        ctx->getCustomState(qxVectorConstantAttr::_vectorCollectionHandle, 0));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getValue(), Math::qxVec4f(1, 2, 3, 4));
}

// The table lives as long as any attribute of its class: losing `b` changes nothing, and losing
// `a` at the end of the block unregisters it.
TEST_F(qxShaderAttrTest, LastConstantOfAClassUnregistersItsTable)
{
    {
        auto a = make<qxVectorConstantAttr>();
        auto b = make<qxVectorConstantAttr>();
        a->apply(ctx);
        b = nullptr;
        EXPECT_NE(qxVectorConstantAttr::_vectorCollectionHandle, -1) << "another one still lives";
    }
    EXPECT_EQ(qxVectorConstantAttr::_vectorCollectionHandle, -1);
    // rfind with position 0 is a prefix test; the handle after the prefix is left open.
    EXPECT_EQ(log.back().rfind("unregister ", 0), 0u);
}

TEST_F(qxShaderAttrTest, ShadersComeBackFromASceneFileWithoutTheirPrograms)
{
    Core::qxQXBFile::dazRegister();
    // The process id keeps test processes that run side by side from overwriting each other's
    // file.
    const std::string file = ::testing::TempDir() + "kv_shader_" + std::to_string(getpid()) + ".qxb";
    {
        auto vertex = make<qxVertexShaderAttr>();
        vertex->_textDefinition = "void main() {}";
        vertex->_entryPoint = "vs";
        vertex->_usageFlags = 3;
        // Applied before writing, so the attribute holds a live program when it is saved. The
        // loaded one must still come back with -1 and no context, as a program handle has no
        // meaning outside the context that made it.
        vertex->apply(ctx);
        auto pixel = make<qxPixelShaderAttr>();
        pixel->_textDefinition = "p";
        const unsigned char bytes[3] = {7, 8, 9};
        pixel->setShaderData(bytes, 3);
        auto constant = make<qxFloatConstantAttr>();
        constant->_value = 0.75f;
        constant->setUnitID(5);
        qxSmartPointer<Core::qxQXBFile> out;
        out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(vertex, "vertex", 0);
        out->addObject(pixel, "pixel", 0);
        out->addObject(constant, "constant", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);
    std::remove(file.c_str());

    auto* vertex = qxVertexShaderAttr::dynamicCast(in->findObjectRefByEntryName("vertex"));
    ASSERT_NE(vertex, nullptr);
    EXPECT_STREQ(vertex->_textDefinition.c_str(), "void main() {}");
    EXPECT_STREQ(vertex->_entryPoint.c_str(), "vs");
    EXPECT_EQ(vertex->_usageFlags, 3u);
    EXPECT_EQ(vertex->_vertexShaderHandle, -1);
    EXPECT_EQ(vertex->_visualContext, nullptr);
    auto* pixel = qxPixelShaderAttr::dynamicCast(in->findObjectRefByEntryName("pixel"));
    ASSERT_NE(pixel, nullptr);
    EXPECT_STREQ(pixel->_textDefinition.c_str(), "p");
    // The three bytes set before writing do not come back, and pointer and size have to agree on
    // that.
    EXPECT_EQ(pixel->_pData, nullptr);
    EXPECT_EQ(pixel->_iBytes, 0);
    EXPECT_EQ(pixel->_iHandle, -1);
    auto* constant = qxFloatConstantAttr::dynamicCast(in->findObjectRefByEntryName("constant"));
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->_value, 0.75f);
    EXPECT_EQ(constant->getUnitID(), 5);
}

TEST_F(qxShaderAttrTest, AbstractClassesYieldNoInstance)
{
    // Asking an abstract class for an instance gives null, while its class description still
    // exists.
    EXPECT_EQ(qxCustomStateCollectionAttr::_instantiateFromPool(nullptr), nullptr);
    EXPECT_NE(qxCustomStateCollectionAttr::getClassMeta(), nullptr);
}

} // namespace Qon::Attrs
