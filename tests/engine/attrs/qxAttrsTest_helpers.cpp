/*
 * Provides the attribute class and the two fixtures that the attribute tests share. The test
 * attribute moves a single integer to and from the context's stencil reference value, which is
 * enough to observe apply and synchronizeDefault. The engine fixture starts and releases the
 * engine. The graphics fixture adds a headless OpenGL context whose calls are recorded as text, so
 * that tests can compare either the calls or the pixels. The context is made after the engine
 * starts and released before the engine goes.
 */
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

#include <cstdlib>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxImage.h"
#include "platform/gl/glcontext.h"

namespace Qon::Attrs
{

namespace
{
// Tiny surfaces: drawing on the calling thread keeps each test process quick.
const bool kDrawOnCallingThread = setenv("LP_NUM_THREADS", "0", 0) == 0;
} // namespace

Core::qxMetaField* qxTestUnitAttr::k_unitID = nullptr;
Core::qxMetaField* qxTestUnitAttr::k_value = nullptr;
QX_IMPLEMENT_ATTRS_CLASS(qxTestUnitAttr, qxVisualAttribute, &qxTestUnitAttr::dazRegisterInitialize, nullptr,
                         nullptr)

void qxTestUnitAttr::dazRegisterInitialize()
{
    using namespace Core;
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxTestUnitAttr, _unitID, qxShortMetaField),
                                                QX_FIELD(qxTestUnitAttr, _value, qxIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    // The index refers to the position in the fields array, so 1 means _value. Reordering the
    // array without changing the index would aim the default at _unitID.
    declared.as<qxIntMetaField>(1)->setDefault(7);
    declared.complete();
}

void qxTestUnitAttr::apply(Gfx::qxVisualContext* ctx)
{
    // The qualified call goes straight to the OpenGL context's own version without virtual
    // dispatch. If oglContext gives null, nothing is sent.
    if (Gfx::qxOglVisualContext* gl = oglContext(ctx))
        gl->qxOglVisualContext::setStencilRefVal((unsigned int)_value);
}

void qxTestUnitAttr::synchronizeDefault(Gfx::qxVisualContext* ctx)
{
    if (ctx)
        _value = (int)ctx->getStencilRefVal();
}

void qxAttrsEngineTest::SetUp()
{
    ::qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    Qon::qxRefVorthex(3200);
}

void qxAttrsEngineTest::TearDown()
{
    // TearDown also runs after a skipped SetUp. When no display exists the engine was never
    // started, and there is nothing to release.
    if (Core::DazCore)
        Qon::qxReleaseVorthex();
}

void qxAttrsGfxTest::SetUp()
{
    (void)kDrawOnCallingThread;
    std::string why;
    // The check comes before the engine starts, so a skipped test leaves neither an engine nor a
    // context behind.
    if (!platform::gl::displayAvailable(&why))
        GTEST_SKIP() << "no EGL display for headless OpenGL: " << why;
    qxAttrsEngineTest::SetUp();
    context = Gfx::qxOglVisualContext::_instantiateFromPool(nullptr);
    ASSERT_NE(context, nullptr);
    // The trace takes a plain function pointer, so the lambda captures nothing and gets the vector
    // through the user pointer.
    context->setCallTrace([](void* user, const char* call)
                          { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                          &calls);
    Gfx::qxRenderDestinationFormat format;
    format._width = kWidth;
    format._height = kHeight;
    ASSERT_GT(context->createRenderDestination(&format), 0);
    ASSERT_EQ(context->realize(), Qon::kSuccess);
    // Setting up the context makes calls of its own. Dropping them lets a test compare `calls`
    // with exactly what it caused.
    calls.clear();
}

void qxAttrsGfxTest::TearDown()
{
    if (context)
        context->release();
    context = nullptr;
    qxAttrsEngineTest::TearDown();
}

std::vector<unsigned int> qxAttrsGfxTest::readPixels()
{
    Gfx::qxImage* image = Gfx::qxImage::_instantiateFromPool(nullptr);
    std::vector<unsigned int> pixels;
    // If the copy fails the result is an empty vector, so callers should check the size before
    // using a pixel.
    if (context->copyRenderDestinationToMemory(-1, image, 0, 0, kWidth, kHeight) == Qon::kSuccess)
    {
        const unsigned char* p = image->getPixels();
        // Four bytes make one pixel, and the bound i + 3 keeps an incomplete group at the end from
        // being read. The bytes FF 00 00 FF become 0xFF0000FF. Alpha is made unsigned first
        // because shifting 0xFF by 24 does not fit a signed int.
        for (int i = 0; i + 3 < (int)image->getImageSize(); i += 4)
            pixels.push_back(p[i] | p[i + 1] << 8 | p[i + 2] << 16 | (unsigned)p[i + 3] << 24);
    }
    image->release();
    return pixels;
}

std::vector<std::string> qxAttrsGfxTest::recorded(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}

std::vector<std::string> qxAttrsGfxTest::names() const
{
    std::vector<std::string> out;
    // "setClearDepth(1)" gives "setClearDepth". A call without a parenthesis is kept whole, since
    // find then returns npos.
    for (const std::string& call : calls)
        out.push_back(call.substr(0, call.find('(')));
    return out;
}

} // namespace Qon::Attrs
