/*
 * Brings the scene graph engine up and down for the process and wraps one engine visual context as
 * a drawing surface. Start-up takes an engine reference and registers the attribute, traversal and
 * field classes; shutdown gives that reference back, and a shared flag keeps the two calls in
 * strict alternation. A surface can be created only between them. Creation builds a context and
 * its render destination, attaches whatever view, window or GL context the caller supplies, and
 * stores the result only once it has been realized. Until then the surface's other calls do
 * nothing, or report null or false.
 */
#include "render/renderengine.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/core/qxSystemMemory.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxGfxTypes.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/Ray.h"
#include "engine/korvanta/RunTimeField.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "foundation/cexception.h"
#include "platform/base/heap.h"

namespace korvanta::graphics
{

namespace
{
// The source these start-up assertions are reported from.
const char* const kSource = "render/renderengine.cpp";
} // namespace

bool RenderEngine::initialized_ = false;

void RenderEngine::Initialize()
{
    if (initialized_)
    {
        // A repeated call stops here, before it takes a second engine reference that the single
        // release in Shutdown would not balance.
        AfxAssertFailedLine(kSource, 24, "!initialized_");
        return;
    }
    qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
    // A model's vertex arrays are fresh memory, filled as fast as the system's pages allow.
    Qon::Core::qxSystemMemory::setLargePageAdvice(LargePagesFillFaster());
    Qon::qxRefVorthex(3200);

    using namespace Qon::Attrs;
    // The attribute classes the pipeline makes by name, so every attribute stack knows them.
    qxAlphaFunctionAttr::dazRegister();
    qxAlphaStateAttr::dazRegister();
    qxBlendStateAttr::dazRegister();
    qxClipPlaneAttr::dazRegister();
    qxClipPlaneStateAttr::dazRegister();
    qxCullFaceAttr::dazRegister();
    qxDepthWriteStateAttr::dazRegister();
    qxFrontFaceWindingOrderAttr::dazRegister();
    qxLightingStateAttr::dazRegister();
    qxLineStippleAttr::dazRegister();
    qxLineStippleStateAttr::dazRegister();
    qxLineWidthAttr::dazRegister();
    qxMaterialAttr::dazRegister();
    qxPolygonModeAttr::dazRegister();
    qxPolygonOffsetAttr::dazRegister();
    qxPolygonOffsetStateAttr::dazRegister();
    qxStencilStateAttr::dazRegister();
    qxTextureAttr::dazRegister();
    qxTextureBindAttr::dazRegister();
    qxTextureMatrixStateAttr::dazRegister();
    qxTextureStateAttr::dazRegister();
    Qon::Sg::qxFrustCullTraversal::dazRegister();

    using namespace Qon::korvanta;
    ComponentInstanceAttr::dazRegister();
    FaceGeometryAttr::dazRegister();
    GeometryStateAttr::dazRegister();
    LayerAttr::dazRegister();
    MaterialAttr::dazRegister();
    Ray::dazRegister();
    // The traversal fields exist only in traversals made after this.
    FrameInfo::Register();
    ShaderLibrary::Register();
    ComponentIDField::Register();

    // Set last, so the flag turns true only after the registrations above have run.
    initialized_ = true;
}

// Releases the reference taken by Initialize and clears the flag, which lets Initialize run again.
// The class registrations are not undone here.
void RenderEngine::Shutdown()
{
    if (!initialized_)
    {
        AfxAssertFailedLine(kSource, 47, "initialized_");
        return;
    }
    Qon::qxReleaseVorthex();
    initialized_ = false;
}

// ---- RenderSurface

struct RenderSurface::Impl
{
    // Null until Create succeeds; the other methods test it to tell whether there is a surface to
    // work on.
    Qon::qxSmartPointer<Qon::Gfx::qxVisualContext> context;
    // 0 means no destination; Create stores only positive ids.
    int destination = 0;
    // Lets SetViewport keep a drawable that is bigger than the size asked for.
    bool keepLargerDrawable = false;
};

RenderSurface::RenderSurface() : impl_(std::make_unique<Impl>()) {}

RenderSurface::~RenderSurface()
{
    Qon::Gfx::qxVisualContext* context = impl_->context;
    if (!context)
        return;
    // The destination goes first, while the context is still attached; the reference held on the
    // context is dropped last.
    if (impl_->destination != 0)
        context->destroyRenderDestination(impl_->destination);
    context->attachContext(nullptr);
    impl_->context = nullptr;
}

bool RenderSurface::Create(const Description& description)
{
    if (!RenderEngine::IsInitialized())
        return false;
    // Held locally until everything has worked, so a failed Create leaves impl_ as it was.
    Qon::qxSmartPointer<Qon::Gfx::qxVisualContext> context;
    context.adopt(
        Qon::Gfx::qxVisualContext::_instantiateFromPool(Qon::Core::qxMemoryPool::getDefaultMemoryPool()));
    if (!context)
        return false;
    Qon::Gfx::qxRenderDestinationFormat format;
    format._type = 1;
    format._width = description.width;
    format._height = description.height;
    format._colorBits = -1;
    format._alphaBits = -1;
    format._depthBits = -1;
    format._stencilBits = -1;
    format._scale = -1.0f;
    format._flags = 0;
    format._reserved = 0;
    int destination = context->createRenderDestination(&format);
    if (destination <= 0)
        return false;
    // The three attachments are optional and independent, and those given are in place before
    // realize() runs.
    if (description.view)
        context->attachView(description.view);
    if (description.window)
        context->attachWindow(description.window);
    if (description.gl_context)
        context->attachContext(description.gl_context);
    if (context->realize() == Qon::kFailure)
    {
        // The destination must be destroyed here: its id has not reached impl_, so the destructor
        // would not know of it.
        context->destroyRenderDestination(destination);
        return false;
    }
    // All three members are stored before SetViewport, which reads them and would return at once
    // on a null context.
    impl_->context = context;
    impl_->destination = destination;
    impl_->keepLargerDrawable = description.keep_larger_drawable;
    SetViewport(description.x, description.y, description.width, description.height);
    return true;
}

void RenderSurface::SetViewport(int x, int y, int width, int height)
{
    Qon::Gfx::qxVisualContext* context = impl_->context;
    if (!context)
        return;
    // Every frame sets its viewport: a drawable of the size asked for is kept, not made anew, or each
    // frame would pay for a fresh drawable and the window's memory would climb while it draws.
    int currentWidth = 0, currentHeight = 0;
    const bool bReady = context->getRenderDestinationStatus(impl_->destination) ==
                            Qon::Gfx::QX_GFX_RENDERDESTINATION_STATUS_READY &&
                        context->getRenderDestinationSize(impl_->destination, &currentWidth, &currentHeight);
    // With an 800x600 drawable, a request for 640x480 keeps it if keepLargerDrawable is set and
    // resizes it otherwise; 640x700 resizes either way, since 600 < 700. A destination that isn't
    // ready is always resized.
    const bool bKept =
        bReady && (impl_->keepLargerDrawable ? currentWidth >= width && currentHeight >= height
                                             : currentWidth == width && currentHeight == height);
    if (!bKept)
        context->resizeRenderDestination(impl_->destination, width, height);
    // The offset goes into the surface rectangle, so the viewport itself starts at 0, 0.
    context->setSurfaceRect(x, y, width, height);
    context->setViewport(0, 0, width, height, 0.0f, 1.0f);
}

// Moves only the viewport; the drawable's size and the surface rectangle stay as SetViewport left
// them.
void RenderSurface::PlaceViewport(int x, int y, int width, int height)
{
    if (impl_->context)
        impl_->context->setViewport(x, y, width, height, 0.0f, 1.0f);
}

void RenderSurface::MakeCurrent()
{
    if (impl_->context)
        impl_->context->makeCurrent();
}

void RenderSurface::SetPixelDensity(double density)
{
    if (impl_->context)
        impl_->context->setPixelDensity(static_cast<float>(density));
}

Qon::Gfx::qxVisualContext* RenderSurface::GetVisualContext() const
{
    // The surface keeps its own reference, so a caller that holds the pointer beyond the surface's
    // life needs one too.
    return impl_->context;
}

// A colour set before Create succeeds is dropped, not remembered, so it has to be set again
// afterwards.
void RenderSurface::SetClearColor(float red, float green, float blue, float alpha)
{
    if (impl_->context)
        impl_->context->setClearColor(red, green, blue, alpha);
}

bool RenderSurface::IsDestinationStatus8() const
{
    return impl_->context && impl_->context->getRenderDestinationStatus(impl_->destination) == 8;
}

} // namespace korvanta::graphics
