/*
 * Drives the registration of the attribute library from one table of registration functions,
 * walked from front to back with each entry handed to qxDazRegister. createLibraryObject stores
 * the address of libQXAttrs_dazRegister in the library object, which is how a loader gets to these
 * classes. The headers above are needed so that the table can name the classes; nothing here
 * creates an attribute or touches a rendering context. Beyond the constant table the code keeps no
 * state, and whether a class has been registered before is left to the registration calls.
 */
#include "engine/attrs/qxAttrsRegister.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttr.h"
#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxAttrPool.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxColorMaskAttr.h"
#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/attrs/qxDecalAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxDestinationAlphaAttr.h"
#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxDitherStateAttr.h"
#include "engine/attrs/qxFogAttr.h"
#include "engine/attrs/qxFrameStateAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/attrs/qxMaterialAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxMorphAttr.h"
#include "engine/attrs/qxParticleAttr.h"
#include "engine/attrs/qxPolygonAttr.h"
#include "engine/attrs/qxRenderDestinationAttr.h"
#include "engine/attrs/qxShadeModelAttr.h"
#include "engine/attrs/qxShaderAttr.h"
#include "engine/attrs/qxShaderConstantAttr.h"
#include "engine/attrs/qxSpriteAttr.h"
#include "engine/attrs/qxStencilAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/attrs/qxVertexBlendAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxPluginHelper.h"

namespace Qon
{

// The rows do not have to follow dependencies. For example, qxAttrPool stands before
// qxAttrListList but names it as a dependent; that list names qxAttrList, which in turn names
// qxAttr. One row can therefore bring in classes whose own rows come later, and those rows then
// find the work done. A list made with QX_IMPLEMENT_ATTR_LIST brings its element class in the same
// way. A new class needs its header above and a row here: without the row it is registered only if
// another class brings it in or code asks for its type through a registering getter.
void libQXAttrs_dazRegister()
{
    using namespace Attrs;
    // Every class of the library in its fixed order; each brings its parents and the classes it
    // needs.
    static const Core::qxRegisterInternalFunction classes[] = {
        &qxVisualContextAttrDefaultManager::dazRegisterInternal,
        &qxVisualAttribute::dazRegisterInternal,
        &qxViewportAttr::dazRegisterInternal,
        &qxVertexShaderBindAttr::dazRegisterInternal,
        &qxVertexShaderAttr::dazRegisterInternal,
        &qxVertexPipelineModeAttr::dazRegisterInternal,
        &qxVertexBlendStateAttr::dazRegisterInternal,
        &qxVertexBlendMatrixListAttr::dazRegisterInternal,
        &qxVertexBlendMatrixAttr::dazRegisterInternal,
        &qxVertexBlendMatrixAttrList::dazRegisterInternal,
        &qxVectorConstantAttr::dazRegisterInternal,
        &qxTimeAttr::dazRegisterInternal,
        &qxTextureUnloadAttr::dazRegisterInternal,
        &qxTextureStateAttr::dazRegisterInternal,
        &qxTextureMatrixStateAttr::dazRegisterInternal,
        &qxTextureMatrixAttr::dazRegisterInternal,
        &qxTextureMatrixAttrList::dazRegisterInternal,
        &qxTextureInfo::dazRegisterInternal,
        &qxTextureFunctionAttr::dazRegisterInternal,
        &qxTextureCubeAttr::dazRegisterInternal,
        &qxTextureCoordSourceAttr::dazRegisterInternal,
        &qxTextureBindAttr::dazRegisterInternal,
        &qxImageMipMapList::dazRegisterInternal,
        &qxTextureAttr::dazRegisterInternal,
        &qxTextureAddressModeAttr::dazRegisterInternal,
        &qxTexGenMatrixAttr::dazRegisterInternal,
        &qxSubTextureBindAttr::dazRegisterInternal,
        &qxStencilStateAttr::dazRegisterInternal,
        &qxStencilFunctionAttr::dazRegisterInternal,
        &qxSpriteAttr::dazRegisterInternal,
        &qxShadeModelAttr::dazRegisterInternal,
        &qxSetRenderDestinationAttr::dazRegisterInternal,
        &qxScissorTypeAttr::dazRegisterInternal,
        &qxScissorAttr::dazRegisterInternal,
        &qxSceneAmbientColorAttr::dazRegisterInternal,
        &qxRenderListAttr::dazRegisterInternal,
        &qxRenderDestinationAttr::dazRegisterInternal,
        &qxRefVertexBlendMatrixAttr::dazRegisterInternal,
        &qxProjectionMatrixAttr::dazRegisterInternal,
        &qxPolygonStippleStateAttr::dazRegisterInternal,
        &qxPolygonStippleAttr::dazRegisterInternal,
        &qxPolygonOffsetStateAttr::dazRegisterInternal,
        &qxPolygonOffsetAttr::dazRegisterInternal,
        &qxPolygonModeAttr::dazRegisterInternal,
        &qxPointSpriteSizeAttr::dazRegisterInternal,
        &qxPixelShaderBindAttr::dazRegisterInternal,
        &qxPixelShaderAttr::dazRegisterInternal,
        &qxPixelPipelineModeAttr::dazRegisterInternal,
        &qxParticleAttr::dazRegisterInternal,
        &qxParticleAttrList::dazRegisterInternal,
        &qxNormalizeNormalsStateAttr::dazRegisterInternal,
        &qxMultiPassStateAttr::dazRegisterInternal,
        &qxMorphData::dazRegisterInternal,
        &qxMorphDataList::dazRegisterInternal,
        &qxVec3fAlignedList::dazRegisterInternal,
        &qxVector3MorphData::dazRegisterInternal,
        &qxMorphedGeometryAttr::dazRegisterInternal,
        &qxModelViewMatrixAttr::dazRegisterInternal,
        &qxModelViewMatrixAttrList::dazRegisterInternal,
        &qxMipMapAttr::dazRegisterInternal,
        &qxMatrixOptStateAttr::dazRegisterInternal,
        &qxMatrixConstantAttr::dazRegisterInternal,
        &qxMaterialModeAttr::dazRegisterInternal,
        &qxMaterialAttr::dazRegisterInternal,
        &qxMacroTextureRegionAttr::dazRegisterInternal,
        &qxLineWidthAttr::dazRegisterInternal,
        &qxLineStippleStateAttr::dazRegisterInternal,
        &qxLineStippleAttr::dazRegisterInternal,
        &qxLightingStateAttr::dazRegisterInternal,
        &qxLightStateAttr::dazRegisterInternal,
        &qxLightStateAttrList::dazRegisterInternal,
        &qxLightAttr::dazRegisterInternal,
        &qxLightList::dazRegisterInternal,
        &qxGeometrySetAttr::dazRegisterInternal,
        &qxGeometryMaskAttr::dazRegisterInternal,
        &qxGeometryAttr2::dazRegisterInternal,
        &qxGeometryAttr1_5::dazRegisterInternal,
        &qxGeometryAttr::dazRegisterInternal,
        &qxGenericAttrDefaultManager::dazRegisterInternal,
        &qxFrontFaceWindingOrderAttr::dazRegisterInternal,
        &qxFogStateAttr::dazRegisterInternal,
        &qxFogAttr::dazRegisterInternal,
        &qxFloatConstantAttr::dazRegisterInternal,
        &qxFileAttrDefaultManager::dazRegisterInternal,
        &qxDitherStateAttr::dazRegisterInternal,
        &qxDisplayListAttr::dazRegisterInternal,
        &qxDestinationAlphaStateAttr::dazRegisterInternal,
        &qxDestinationAlphaFunctionAttr::dazRegisterInternal,
        &qxDestinationAlphaAttr::dazRegisterInternal,
        &qxDepthWriteStateAttr::dazRegisterInternal,
        &qxDepthStateAttr::dazRegisterInternal,
        &qxDepthFunctionAttr::dazRegisterInternal,
        &qxDecalAttr::dazRegisterInternal,
        &qxCustomStateCollectionAttr::dazRegisterInternal,
        &qxCullFaceAttr::dazRegisterInternal,
        &qxCopyRenderDestinationAttr::dazRegisterInternal,
        &qxColorMaskAttr::dazRegisterInternal,
        &qxColorAttr::dazRegisterInternal,
        &qxClippingStateAttr::dazRegisterInternal,
        &qxClipPlaneStateAttr::dazRegisterInternal,
        &qxClipPlaneAttr::dazRegisterInternal,
        &qxClearAttr::dazRegisterInternal,
        &qxBlendingCorrectionStateAttr::dazRegisterInternal,
        &qxBlendingControlStateAttr::dazRegisterInternal,
        &qxBlendStateAttr::dazRegisterInternal,
        &qxBlendMatrixPaletteAttr::dazRegisterInternal,
        &qxBlendMatrixPaletteAttrList::dazRegisterInternal,
        &qxBlendMatricesAttr::dazRegisterInternal,
        &qxBlendFunctionAttr::dazRegisterInternal,
        &qxGeometryAttrList::dazRegisterInternal,
        &qxTextureList::dazRegisterInternal,
        &qxAttrPool::dazRegisterInternal,
        &qxAttrDefaultManager::dazRegisterInternal,
        &qxAttr::dazRegisterInternal,
        &qxAttrList::dazRegisterInternal,
        &qxNonRefCountedAttrList::dazRegisterInternal,
        &qxAttrListList::dazRegisterInternal,
        &qxAlphaStateAttr::dazRegisterInternal,
        &qxAlphaFunctionAttr::dazRegisterInternal,
    };
    // The loop takes its length from the array, so the table has no terminator, unlike the
    // null-terminated dependents arrays of the single classes; a nullptr row would be passed on as
    // if it were a function. The two also hold different functions: rows here are
    // dazRegisterInternal, dependents are dazRegister. No outcome is looked at between rows, so
    // one class does not stop the ones after it. A second call walks the whole table again and
    // relies on registration being repeatable.
    for (Core::qxRegisterInternalFunction registerInternal : classes)
        ::qxDazRegister(registerInternal);
}

} // namespace Qon
