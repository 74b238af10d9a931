/*
 * Draws a group either plainly or in three steps: its children into a texture, a rectangle that
 * shows a texture, then its children again with the projection of the near range. The attributes
 * for these steps are one set for the whole class, kept in g_dof; the first instance makes and
 * configures them and the last one drops them. The common traversal enters through shade(), which
 * pushes them as overrides around each step. shade() asks setupAttrs() once whether the effect can
 * be used, and since the answer is false, the plain branch is the one that runs.
 */
#include "engine/sg/qxDOFShader.h"

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxClearAttr.h"
#include "engine/attrs/qxDepthAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxRenderDestinationAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxSorter.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;

// Both flags are static, so one attempt serves all instances. Nothing here sets _bNotSetup back to
// true, so the outcome stays even when the last instance goes and a later one makes the states
// again.
bool qxDOFShader::_bNotSetup = true;
bool qxDOFShader::_bSetupOK = false;

QX_IMPLEMENT_SG_CLASS(qxDOFShader, qxGroup, &qxDOFShader::dazRegisterInitialize, nullptr, nullptr)

namespace
{
// The render states of every depth-of-field shader.
struct DOFStates
{
    // The holder owns the objects; the pointers below only borrow them. They are null before the
    // first instance and after the last, and one stays null when its allocation failed, which is
    // why the init methods test them.
    qxClassRenderStates holder;
    qxClearAttr* _pFullClear = nullptr;
    qxLightingStateAttr* _lightOff = nullptr;
    qxRenderDestinationAttr* _pFrameBufferRD = nullptr;
    qxRenderDestinationAttr* _pFarTexRD = nullptr;
    qxRenderDestinationAttr* _pBlurredTexRD = nullptr;
    qxSetRenderDestinationAttr* setFrameBufferRD = nullptr;
    qxSetRenderDestinationAttr* _pSetFarTexRD = nullptr;
    qxSetRenderDestinationAttr* setBlurredTexRD = nullptr;
    qxTextureAttr* _pFarTex = nullptr;
    qxTextureAttr* _pBlurredTex = nullptr;
    qxTextureBindAttr* _pFarTexBind = nullptr;
    // In the four-entry arrays the index is also the texture unit: initTextures() gives entry i
    // the unit i.
    qxTextureBindAttr* farTexBindStage[4] = {};
    qxTextureBindAttr* _pBlurredTexBind = nullptr;
    qxTextureFunctionAttr* _pFarTexFunc = nullptr;
    qxTextureFunctionAttr* _pBlurredTexFunc = nullptr;
    qxTextureStateAttr* texStageOn[4] = {};
    qxTextureStateAttr* texStageOff[4] = {};
    qxTextureCoordSourceAttr* texStageSrc[4] = {};
    qxGeometry* _pFullTexRect = nullptr;
    qxGeometry* _pQuadTexRect = nullptr;
    qxProjectionMatrixAttr* _pOrthoProj = nullptr;
    qxProjectionMatrixAttr* _pSharpOnlyPerspProj = nullptr;
    qxProjectionMatrixAttr* _pFarOnlyPerspProj = nullptr;
    qxDepthStateAttr* _pDepthOn = nullptr;
    qxDepthStateAttr* _pDepthOff = nullptr;
    qxAlphaStateAttr* _pAlphaTestDisable = nullptr;
    qxModelViewMatrixAttr* mvMat = nullptr;
};
DOFStates g_dof;

void dofMakeStates(qxMemoryPool* pool)
{
    // Run this only when retain() has answered true. A second call would overwrite the pointers
    // while the old objects stay held until the last release. A failed allocation leaves one
    // pointer null and the rest are still made.
    qxClassRenderStates& h = g_dof.holder;
    g_dof._pFullClear = h.make<qxClearAttr>(pool);
    g_dof._lightOff = h.make<qxLightingStateAttr>(pool);
    g_dof._pFrameBufferRD = h.make<qxRenderDestinationAttr>(pool);
    g_dof._pFarTexRD = h.make<qxRenderDestinationAttr>(pool);
    g_dof._pBlurredTexRD = h.make<qxRenderDestinationAttr>(pool);
    g_dof.setFrameBufferRD = h.make<qxSetRenderDestinationAttr>(pool);
    g_dof._pSetFarTexRD = h.make<qxSetRenderDestinationAttr>(pool);
    g_dof.setBlurredTexRD = h.make<qxSetRenderDestinationAttr>(pool);
    g_dof._pFarTex = h.make<qxTextureAttr>(pool);
    g_dof._pBlurredTex = h.make<qxTextureAttr>(pool);
    g_dof._pFarTexBind = h.make<qxTextureBindAttr>(pool);
    g_dof._pBlurredTexBind = h.make<qxTextureBindAttr>(pool);
    g_dof._pFarTexFunc = h.make<qxTextureFunctionAttr>(pool);
    g_dof._pBlurredTexFunc = h.make<qxTextureFunctionAttr>(pool);
    for (int i = 0; i < 4; ++i)
    {
        g_dof.farTexBindStage[i] = h.make<qxTextureBindAttr>(pool);
        g_dof.texStageOn[i] = h.make<qxTextureStateAttr>(pool);
        g_dof.texStageOff[i] = h.make<qxTextureStateAttr>(pool);
        g_dof.texStageSrc[i] = h.make<qxTextureCoordSourceAttr>(pool);
    }
    g_dof._pFullTexRect = h.make<qxGeometry>(pool);
    g_dof._pQuadTexRect = h.make<qxGeometry>(pool);
    g_dof._pOrthoProj = h.make<qxProjectionMatrixAttr>(pool);
    g_dof._pSharpOnlyPerspProj = h.make<qxProjectionMatrixAttr>(pool);
    g_dof._pFarOnlyPerspProj = h.make<qxProjectionMatrixAttr>(pool);
    g_dof._pDepthOn = h.make<qxDepthStateAttr>(pool);
    g_dof._pDepthOff = h.make<qxDepthStateAttr>(pool);
    g_dof._pAlphaTestDisable = h.make<qxAlphaStateAttr>(pool);
    g_dof.mvMat = h.make<qxModelViewMatrixAttr>(pool);
}

// A white rectangle over [0, 1]^2 as two triangles, with `sets` coordinate sets, set i shifted by
// offsets[i].
qxSmartPointer<qxGeometryAttr1_5> dofTexRect(qxMemoryPool* pool, unsigned int sets,
                                             const Math::qxVec2f* offsets)
{
    // With no memory the result is null, which dofReplaceGeometry() accepts and ignores.
    auto attr = qxNewPooledObject<qxGeometryAttr1_5>(pool);
    if (!attr)
        return attr;
    // The number of coordinate sets has to be in the format before the array is configured,
    // because the loop below writes sets 0 to sets - 1 of each vertex.
    Gfx::qxVertexFormat format(Gfx::qxVertexFormat::kPositions | Gfx::qxVertexFormat::kColors);
    format.setTextureCoordSetCount(sets);
    // No indices are used, so the two triangles need 2 x 3 = 6 vertices and the two corners on the
    // diagonal are stored twice.
    attr->configureVertexArray(format, 6, 0, nullptr);
    attr->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLES, 2, 0, 0);
    // Both triangles turn the same way round, so face culling treats the two halves alike. Keep
    // that when reordering corners.
    static const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
    Gfx::qxVertexArray* va = attr->getVertexArray();
    if (!va)
        return attr;
    for (unsigned int v = 0; v < 6; ++v)
    {
        va->setPosition(v, Math::qxVec3f(corners[v][0], corners[v][1], 0));
        va->setColor(v, 0xFFFFFFFFu);
        // Only the texture coordinates are shifted, not the positions: with offset (0.25, 0),
        // corner (1, 0) stays at (1, 0) and gets the coordinate (1.25, 0). offsets must have at
        // least `sets` entries.
        for (unsigned int s = 0; s < sets; ++s)
            va->setTextureCoord(v, s,
                                Math::qxVec2f(corners[v][0] + offsets[s].x, corners[v][1] + offsets[s].y));
    }
    va->commit();
    return attr;
}

void dofReplaceGeometry(qxGeometry* node, qxGeometryAttr* attr)
{
    // Tested before anything is removed, so a failed allocation leaves the node with the geometry
    // it had.
    if (!node || !attr)
        return;
    // Emptying the node first means that repeated initialization leaves one geometry in it instead
    // of piling them up.
    while (node->getGeometryAttrCount() > 0)
        node->removeGeometryAttr(0);
    node->addGeometryAttr(attr);
}
} // namespace

void qxDOFShader::dazRegisterInitialize()
{
    qxNonRefCountedAttrList::getClassTypeSafe();
    // The numbers used below are positions in this table: 1 is _fBlurriness, 8 is _bChanged, 11 is
    // _pTmpAttrList. A field inserted in the middle shifts them, so new fields belong at the end
    // or the numbers must follow.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDOFShader, _bEnabled, qxBoolMetaField),
        QX_FIELD(qxDOFShader, _fBlurriness, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _fFocusRange, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _fHFOV, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _fVFOV, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _fNearClip, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _fFarClip, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _fAspectRatio, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _bChanged, qxBoolMetaField),
        QX_FIELD(qxDOFShader, _fSmallHFOV, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _fSmallVFOV, qxFloatMetaField),
        QX_FIELD(qxDOFShader, _pTmpAttrList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxFloatMetaField>(1)->setDefault(2.0f);
    declared.as<qxFloatMetaField>(2)->setDefault(100.0f);
    // The two main angles, the clip distances, the aspect ratio and the two small angles start at
    // -1; setupProjMats() reads that value in an angle as "not given".
    for (int k : {3, 4, 5, 6, 7, 9, 10})
        declared.as<qxFloatMetaField>(k)->setDefault(-1.0f);
    // Starts true so that the first frame with the effect computes the projections.
    declared.as<qxBoolMetaField>(8)->setDefault(true);
    declared.field(8)->_persistent = false;
    Utils::qxRestrictReference(declared.field(11), qxNonRefCountedAttrList::getClassTypeSafe(), true);
    declared.field(11)->_persistent = false;
    declared.complete();
}

void qxDOFShader::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    // Only the first instance gets true here. The states must exist before the init methods run,
    // since those only configure what g_dof already points to.
    if (g_dof.holder.retain())
    {
        dofMakeStates(getMemoryPool());
        // The states are configured once; only the projections follow the instances.
        setRDSizes();
        initRDs();
        initTextures();
        initMiscAttrs(nullptr);
        initVAs();
    }
}

void qxDOFShader::userRelease()
{
    // The count must go down before it is tested. With two instances the first release leaves 1
    // and changes nothing; the second reaches 0 and frees the objects, so g_dof is replaced to
    // keep no pointer to them. The fresh holder also counts 0, so the next instance makes a new
    // set.
    g_dof.holder.release();
    if (g_dof.holder.users() == 0)
        g_dof = DOFStates();
    qxGroup::userRelease();
}

void qxDOFShader::reset()
{
    qxGroup::reset();
    // These destinations belong to the class, so resetting one instance resets them for all others
    // too.
    for (qxRenderDestinationAttr* rd : {g_dof._pFrameBufferRD, g_dof._pFarTexRD, g_dof._pBlurredTexRD})
        if (rd)
            rd->reset();
}

void qxDOFShader::appendGeometry(qxGeometry*, qxModelViewMatrixAttr*) {}

bool qxDOFShader::setupAttrs(Gfx::qxCapabilityManager*)
{
    // shade() stores this answer in _bSetupOK. Returning true would bring its three-step branch to
    // life for every instance.
    return false;
}

void qxDOFShader::shade(qxCommonTraversal* traversal)
{
    // Leaving before the sorter is touched avoids opening a package with nothing in it.
    if (getChildCount() == 0)
        return;
    qxSorter* sorter = traversal->getSorter();
    // A blurriness of exactly 1 still takes the plain path.
    if (_bEnabled && _fBlurriness > 1.0f)
    {
        if (_bNotSetup)
        {
            _bSetupOK = setupAttrs(traversal->_capabilityManager);
            _bNotSetup = false;
        }
        if (_bSetupOK)
        {
            sorter->beginCompoundRenderPackage(false, false);
            // The projections are computed lazily, so code that changes an angle, a clip distance,
            // the focus range or the blurriness must also set _bChanged.
            if (_bChanged)
            {
                setupProjMats();
                _bChanged = false;
            }
            // Copied again in each frame so that the texture is cleared to the same color and
            // depth as the context. Without a context the previous values stay.
            if (Gfx::qxVisualContext* vc = traversal->getVisualContext())
            {
                g_dof._pFullClear->_colorPacked = vc->getClearColor();
                g_dof._pFullClear->_depth = vc->getClearDepth();
            }
            // First step: while these overrides are in force, the children go to the far texture,
            // cleared beforehand, with a projection that starts at the focus distance.
            qxPushOverrides(traversal, {g_dof._pFarTexRD, g_dof._pSetFarTexRD, g_dof._pFullClear,
                                        g_dof._pFarOnlyPerspProj});
            qxTraverseGroup(traversal, this);
            // The list must match the pushed one entry for entry; the helper walks it backwards.
            qxPopOverrides(traversal, {g_dof._pFarTexRD, g_dof._pSetFarTexRD, g_dof._pFullClear,
                                       g_dof._pFarOnlyPerspProj});
            // The far part has to be finished before the rectangle reads the texture it was drawn
            // into.
            sorter->closeDisplayList(traversal->getAttrStackManager());
            Gfx::qxVisualContext* vc = traversal->getVisualContext();
            // Without a context or the render destination capability, the rectangle shows the far
            // texture itself instead of the blurred one.
            qxAttr* bind = vc && vc->getCapability(Gfx::QX_GFX_CAPABILITY_RENDER_DESTINATIONS)
                               ? static_cast<qxAttr*>(g_dof._pBlurredTexBind)
                               : static_cast<qxAttr*>(g_dof.farTexBindStage[0]);
            // Named once so that push and pop get identical entries. The casts give all elements
            // one type, without which auto could not deduce the list, and its array lives as long
            // as this variable.
            auto blurStates = {static_cast<qxAttr*>(g_dof._pAlphaTestDisable),
                               static_cast<qxAttr*>(g_dof._pOrthoProj),
                               static_cast<qxAttr*>(g_dof.mvMat),
                               static_cast<qxAttr*>(g_dof.texStageOn[0]),
                               static_cast<qxAttr*>(g_dof.texStageSrc[0]),
                               bind,
                               static_cast<qxAttr*>(g_dof._pBlurredTexFunc),
                               static_cast<qxAttr*>(g_dof._pDepthOff),
                               static_cast<qxAttr*>(g_dof._lightOff)};
            qxPushOverrides(traversal, blurStates);
            sorter->addGeometry(g_dof._pFullTexRect, traversal->getAttrStackManager());
            qxPopOverrides(traversal, blurStates);
            sorter->closeDisplayList(traversal->getAttrStackManager());
            // The near part comes last because the rectangle is drawn with depth off and would
            // paint over anything already there.
            qxPushOverrides(traversal, {g_dof._pSharpOnlyPerspProj});
            qxTraverseGroup(traversal, this);
            qxPopOverrides(traversal, {g_dof._pSharpOnlyPerspProj});
            sorter->endCompoundRenderPackage();
            return;
        }
    }
    // The plain path: one traversal of the children with no overrides, wrapped in a package just
    // as the effect is.
    sorter->beginCompoundRenderPackage(false, false);
    qxTraverseGroup(traversal, this);
    sorter->endCompoundRenderPackage();
}

void qxDOFShader::setupProjMats()
{
    // One missing angle is derived from the other: a vertical 45 with an aspect ratio of 1.5 gives
    // a horizontal 67.5. The result replaces the -1, so a later call takes it as given. When both
    // angles are set, neither changes.
    if (_fHFOV == -1.0f)
        _fHFOV = _fVFOV * _fAspectRatio;
    else if (_fVFOV == -1.0f)
        _fVFOV = _fHFOV / _fAspectRatio;
    // Taken from the angles in use, not from _fAspectRatio, which may disagree when both angles
    // were given.
    const float aspect = _fHFOV / _fVFOV;
    Math::qxMatrix44f m;
    if (g_dof._pSharpOnlyPerspProj)
    {
        // The near range reaches a little past the focus distance, where the far range begins, so
        // the two overlap instead of leaving a gap. With focus 100, near clip 1 and blurriness 2
        // it ends at 100 + 99 x 0.01 x 2 = 101.98.
        const float sharpFar = _fFocusRange + (_fFocusRange - _fNearClip) * 0.01f * _fBlurriness;
        m.makePerspectiveProjection(_fHFOV, _fVFOV, aspect, _fNearClip, sharpFar);
        g_dof._pSharpOnlyPerspProj->setMatrix(m);
    }
    if (g_dof._pFarOnlyPerspProj)
    {
        m.makePerspectiveProjection(_fHFOV, _fVFOV, aspect, _fFocusRange, _fFarClip);
        g_dof._pFarOnlyPerspProj->setMatrix(m);
    }
}

void qxDOFShader::setRDSizes()
{
    Math::qxMatrix44f m;
    // Sets the matrices of the rectangle step; no size is written here. The projection spans 0 to
    // 1 on both axes, which is what makes the unit rectangle of dofTexRect() cover the whole
    // target.
    if (g_dof._pOrthoProj)
        g_dof._pOrthoProj->setMatrix(m.makeOrthographicProjection(0, 1, 1, 0, -100, 100));
    if (g_dof.mvMat)
        g_dof.mvMat->setMatrix(m.makeIdentity());
}

void qxDOFShader::initRDs()
{
    if (qxRenderDestinationAttr* fb = g_dof._pFrameBufferRD)
    {
        fb->_bEnabled = true;
        fb->_iRDHandle = -1;
        fb->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_SURFACE;
        fb->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_USE_DEFAULT;
    }
    const struct
    {
        qxRenderDestinationAttr* rd;
        qxTextureAttr* tex;
    } targets[] = {{g_dof._pFarTexRD, g_dof._pFarTex}, {g_dof._pBlurredTexRD, g_dof._pBlurredTex}};
    for (const auto& t : targets)
    {
        if (!t.rd)
            continue;
        t.rd->_bEnabled = true;
        t.rd->_iRDHandle = -1;
        t.rd->_iType = Gfx::QX_GFX_RENDERDESTINATION_TYPE_TEXTURE;
        t.rd->_iCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_CREATE_MODE_AUTONOMOUS;
        t.rd->_iTexCreateMode = qxRenderDestinationAttr::RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE;
        // Ties the destination to the same texture object that initTextures() gives to the bind
        // attributes, so what one step draws the next can read.
        Utils::qxSetReference(t.rd, qxRenderDestinationAttr::k_pTex, t.tex);
    }
    const struct
    {
        qxSetRenderDestinationAttr* set;
        qxRenderDestinationAttr* rd;
    } sets[] = {{g_dof.setFrameBufferRD, g_dof._pFrameBufferRD},
                {g_dof._pSetFarTexRD, g_dof._pFarTexRD},
                {g_dof.setBlurredTexRD, g_dof._pBlurredTexRD}};
    // Each set attribute names its destination, and so shade() pushes the two as a pair.
    for (const auto& s : sets)
        if (s.set)
            Utils::qxSetReference(s.set, qxSetRenderDestinationAttr::k_pRDAttr, s.rd);
}

void qxDOFShader::initTextures()
{
    for (qxTextureAttr* t : {g_dof._pFarTex, g_dof._pBlurredTex})
        if (t)
        {
            // The pixels come from a render destination, not from an image. Clamping keeps the
            // shifted coordinates of dofTexRect(), which can pass 1, from wrapping to the opposite
            // edge.
            t->_source = Gfx::QX_GFX_TEXTURE_SOURCE_RENDER_DESTINATION;
            t->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER_LINEAR);
            t->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
            t->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP_CLAMP);
        }
    if (g_dof._pFarTexBind)
        g_dof._pFarTexBind->setTexture(g_dof._pFarTex);
    if (g_dof._pBlurredTexBind)
        g_dof._pBlurredTexBind->setTexture(g_dof._pBlurredTex);
    for (qxTextureFunctionAttr* f : {g_dof._pFarTexFunc, g_dof._pBlurredTexFunc})
        if (f)
        {
            // Replace takes the texture color as it is, so the white vertex color plays no part.
            f->setMode(Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_REPLACE);
            f->setUnitID(0);
        }
    for (int i = 0; i < 4; ++i)
    {
        if (g_dof.farTexBindStage[i])
        {
            // All four units bind the one far texture; they differ only in the coordinate set, as
            // unit i reads set i of the vertices.
            g_dof.farTexBindStage[i]->setTexture(g_dof._pFarTex);
            g_dof.farTexBindStage[i]->setUnitID((short)i);
        }
        if (g_dof.texStageOn[i])
        {
            g_dof.texStageOn[i]->setState(true);
            g_dof.texStageOn[i]->setUnitID((short)i);
        }
        if (g_dof.texStageOff[i])
        {
            g_dof.texStageOff[i]->setState(false);
            g_dof.texStageOff[i]->setUnitID((short)i);
        }
        if (g_dof.texStageSrc[i])
        {
            g_dof.texStageSrc[i]->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE_VERTEX);
            g_dof.texStageSrc[i]->setCoordIndex(i);
            g_dof.texStageSrc[i]->setUnitID((short)i);
        }
    }
}

void qxDOFShader::initMiscAttrs(Gfx::qxCapabilityManager*)
{
    if (g_dof._pFullClear)
        g_dof._pFullClear->_clearMode = Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH;
    if (g_dof._lightOff)
        g_dof._lightOff->setState(false);
    if (g_dof._pDepthOn)
        g_dof._pDepthOn->setState(true);
    if (g_dof._pDepthOff)
        g_dof._pDepthOff->setState(false);
    if (g_dof._pAlphaTestDisable)
        g_dof._pAlphaTestDisable->setState(false);
}

void qxDOFShader::initVAs()
{
    initFullTexRect();
    initQuadTexRect();
}

void qxDOFShader::initFullTexRect()
{
    const Math::qxVec2f none(0, 0);
    dofReplaceGeometry(g_dof._pFullTexRect, dofTexRect(getMemoryPool(), 1, &none).get());
}

void qxDOFShader::initQuadTexRect()
{
    float w = 1;
    float h = 1;
    // Until the destination has a size, 1 stands in for it so that the offsets below never divide
    // by zero.
    if (g_dof._pBlurredTexRD && g_dof._pBlurredTexRD->_iSizeX > 0 && g_dof._pBlurredTexRD->_iSizeY > 0)
    {
        w = (float)g_dof._pBlurredTexRD->_iSizeX;
        h = (float)g_dof._pBlurredTexRD->_iSizeY;
    }
    // Dividing by the size turns texels into texture coordinates: for a width of 256 the first
    // shift is 0.75 / 256, about 0.0029.
    const Math::qxVec2f offsets[4] = {
        {0.75f / w, 0.5f / h}, {0.25f / w, 1.5f / h}, {1.75f / w, 0.5f / h}, {1.35f / w, 1.5f / h}};
    dofReplaceGeometry(g_dof._pQuadTexRect, dofTexRect(getMemoryPool(), 4, offsets).get());
}

QX_TRAVERSAL_RETURN qxCommonTraverseDOFShader(qxTraversal* traversal, qxObject* node)
{
    // The casts are unchecked, so this function may be registered only for qxDOFShader nodes and
    // for traversals derived from qxCommonTraversal.
    static_cast<qxDOFShader*>(node)->shade(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCompileTraverseDOFShader(qxTraversal* traversal, qxObject*)
{
    // Compiling does not call shade(): it only records that a shader was met and answers stop.
    static_cast<qxCompileTraversal*>(traversal)->_containsShader = true;
    return QX_TRAVERSAL_STOP;
}

} // namespace Qon::Sg
