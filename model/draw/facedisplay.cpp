// How a face looks in a view, per side: its material and colour under the rendering options, whether it
// is visible at all, the GL state around one side, the texture coordinates of textured sides and the
// display tessellator that feeds GL with the face's triangles.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/tolerance.h"
#include "model/algorithms/facetomesh.h"
#include "model/components/component.h"
#include "model/draw/facedisplay.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "viewapi/igeometryexportsink.h"
#include "viewapi/imodelview.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

namespace
{

constexpr const char* kFaceDisplaySource = "model/face";

const CColor kDarkGrey(64, 64, 64, 255);
const CColor kLightGrey(192, 192, 192, 255);

// One switch for the whole process, not one per view; CFace::BlocksPicking reads it before it
// looks at the options of a view.
bool s_bFacesBlockPicking = false;

// A 50 % checker: hidden faces shown with "DrawHidden" are screened so that what lies behind shows.
const GLubyte* HiddenFaceStipple()
{
    static GLubyte pattern[128];
    static bool bMade = false;
    if (!bMade)
    {
        // 32 rows of 4 bytes. 0xAA is 10101010 and 0x55 is 01010101, so each row is the one above
        // shifted by a pixel.
        for (int row = 0; row < 32; ++row)
            for (int k = 0; k < 4; ++k)
                pattern[row * 4 + k] = (row % 2) == 0 ? 0xAA : 0x55;
        bMade = true;
    }
    return pattern;
}

// The way to the layer runs through view, model, root component and layer manager; a null at one
// step makes the result null, so callers must test it.
CLayer* DefaultLayerOf(IModelView* pView)
{
    CKorvantaModel* pModel = pView != nullptr ? pView->GetModel() : nullptr;
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CLayerManager* pManager = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    return pManager != nullptr ? pManager->GetDefaultLayer() : nullptr;
}

// The options a view draws with, or the defaults for a face asked without one.
const CRenderingOptions& OptionsOf(IModelView* pView)
{
    // Made once, and never as a change of the model that happens to be recording.
    static const CRenderingOptions* const s_pDefaults = []
    {
        CUndoSuspend suspend(true);
        return new CRenderingOptions();
    }();
    CRenderingOptions* pOptions = pView != nullptr ? pView->GetRenderingOptions() : nullptr;
    return pOptions != nullptr ? *pOptions : *s_pDefaults;
}

} // namespace

bool FacesBlockPicking()
{
    return s_bFacesBlockPicking;
}

void SetFacesBlockPicking(bool bOn)
{
    s_bFacesBlockPicking = bOn;
}

const unsigned char* GetSelectionStipple()
{
    static unsigned char pattern[128];
    static bool bMade = false;
    if (!bMade)
    {
        for (int row = 0; row < 32; ++row)
        {
            // 0x11 sets two pixels per byte, so rows 0, 8, 16 and 24 hold 8 dots each; 0x44 does
            // the same in rows 4, 12, 20 and 28, moved two columns. That is 64 dots in 1024
            // pixels, sparse enough to leave the face readable under the highlight.
            const unsigned char value = (row % 8) == 0 ? 0x11 : (row % 8) == 4 ? 0x44 : 0x00;
            for (int k = 0; k < 4; ++k)
                pattern[row * 4 + k] = value;
        }
        bMade = true;
    }
    return pattern;
}

void ProjectToTextureUV(const CPoint3d& p, const TextureProjection& projection, CPoint3d& uvq)
{
    const double* a = projection.u;
    const double* b = projection.v;
    // The third coordinate starts at 1 so that the 3x3 transform can also translate. With the
    // default planes and no transform, the point (2, 3, 7) gives (2, 3, 1).
    uvq = CPoint3d(a[0] * p.m_x + a[1] * p.m_y + a[2] * p.m_z + a[3],
                   b[0] * p.m_x + b[1] * p.m_y + b[2] * p.m_z + b[3], 1.0);
    if (projection.bTransform)
        projection.transform.Transform(uvq);
}

void GetFaceTextureProjection(CFace* pFace, bool bFront, TextureProjection& projection)
{
    if (pFace == nullptr)
        return;
    double frame[16];
    GetPlaneTransform(pFace, bFront).GetMatrix(frame);
    const double w = frame[15] != 0.0 ? frame[15] : 1.0;
    for (int i = 0; i < 4; ++i)
    {
        // The matrix is stored by columns, so elements 0, 4, 8 and 12 form the row that yields u,
        // and 1, 5, 9 and 13 the row for v. The last of each four is the offset that
        // ProjectToTextureUV adds. Dividing by w here saves a division per point.
        projection.u[i] = frame[4 * i] / w;
        projection.v[i] = frame[4 * i + 1] / w;
    }
    // The engine's texture matrix adds the texture's scale, so only the placement goes here: from the
    // plane into the texture, the inverse of the side's matrix.
    CMaterial* pMaterial = bFront ? pFace->GetMaterial() : pFace->GetBackMaterial();
    const CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFace);
    // Leaving here is a normal result: u and v are already set, and the plane coordinates serve
    // without a placement.
    if (pMaterial == nullptr || pMaterial->GetTexture() == nullptr || pCoords == nullptr)
        return;
    const CFaceTextureSide& side = pCoords->GetSide(bFront);
    if ((side.m_flags & CFaceTextureSide::kTexturePlaced) == 0)
        return;
    projection.transform = projection.transform * side.m_inverse;
    projection.bTransform = true;
}

// ---- materials and colours

CMaterial* CFace::GetSideMaterial(IModelView* pView, bool bFront, int* pSource)
{
    const CRenderingOptions& options = OptionsOf(pView);
    int source = kSideMaterialNone;
    CMaterial* pMaterial = nullptr;
    // This mode ignores materials altogether: neither the layer nor the view's filter is asked,
    // and GetSideColor falls back to the front and back colours of the options.
    if (options.GetRenderMode() == 5)
    {
        if (pSource != nullptr)
            *pSource = kSideMaterialNone;
        return nullptr;
    }
    if (options.GetDisplayColorByLayer())
    {
        CLayer* pLayer = m_pLayer != nullptr ? m_pLayer : DefaultLayerOf(pView);
        if (pLayer == nullptr)
            AfxAssertFailedLine(kFaceDisplaySource, __LINE__, "pLayer");
        // The default layer stands for "no particular layer", so the view's current layer replaces
        // it when there is one.
        if (CLayer::IsDefault(pLayer) && pView != nullptr && pView->GetCurrentLayer() != nullptr)
            pLayer = pView->GetCurrentLayer();
        pMaterial = pLayer != nullptr ? pLayer->GetMaterial() : nullptr;
        source = kSideMaterialLayer;
    }
    else
    {
        pMaterial = bFront ? m_pMaterial : m_pBackMaterial;
        source = kSideMaterialOwn;
        if (pMaterial == nullptr)
        {
            // The two sides are independent: a face painted only in front still takes the view's
            // current material at the back. The source is then reported as inherited even if the
            // view has none to give.
            pMaterial = pView != nullptr ? pView->GetGLMaterial() : nullptr;
            source = kSideMaterialInherited;
        }
    }
    if (pSource != nullptr)
        *pSource = source;
    // The view's filter has the last word on the material. The source written above describes the
    // choice before the filter, so it does not show a substitution.
    return pView != nullptr ? pView->FilterDrawMaterial(pMaterial, this) : pMaterial;
}

// Works in two steps: first the colour by render mode, then the alpha by the transparency options.
// The second step sets alpha on each path, so an alpha that came with the colour does not survive.
CColor CFace::GetSideColor(IModelView* pView, bool bFront, bool bDrawing)
{
    const CRenderingOptions& options = OptionsOf(pView);
    CColor color = bFront ? options.GetFaceFrontColor() : options.GetFaceBackColor();
    CMaterial* pMaterial = GetSideMaterial(pView, bFront);
    const int mode = options.GetRenderMode();
    if (mode == 5)
    {
    }
    else if (mode == 1 || (mode == 0 && IsSelected()))
    {
        if (IsHiddenFlag())
        {
            const CColor background =
                pView != nullptr ? pView->GetBackgroundColor() : options.GetBackgroundColor();
            // The grey stays on the background's side of the scale: a black background gives 64, a
            // white one 192. A hidden face thus stands out from the background only softly.
            color = background.GetMaxComponent() < 0.5f ? kDarkGrey : kLightGrey;
        }
        else
        {
            color = options.GetBackgroundColor();
        }
    }
    else if (pMaterial != nullptr)
    {
        color = pMaterial->GetDisplayColor();
    }

    const bool bMaterialTransparent = pMaterial != nullptr && pMaterial->IsTransparent();
    // Clarity is the opposite of transparency: a material with transparency 0.3 has clarity 0.7,
    // and an opaque or missing one has 1.
    const double clarity = bMaterialTransparent ? 1.0 - pMaterial->GetTransparency() : 1.0;
    if (options.GetModelTransparency())
    {
        // For drawing, the alpha set in the options is scaled by the material's clarity. Other
        // callers get a fixed half-transparent value instead: clarity 0.5 gives 63 of 255. The
        // cast matters, because that alpha is a byte and not a fraction from 0 to 1.
        if (bDrawing)
            color.SetAlpha(options.GetModelTransparencyAlpha() * clarity);
        else
            color.SetAlpha(static_cast<unsigned char>(127.0 * std::clamp(clarity, 0.0, 1.0)));
    }
    else if (options.GetMaterialTransparency() && bMaterialTransparent)
    {
        color.SetAlpha(clarity);
    }
    else
    {
        color.SetAlpha(static_cast<unsigned char>(255));
    }
    return color;
}

CMaterial* CFace::GetDrawMaterial(IModelView* pView)
{
    // The side is chosen by IsFrontFacing, which applies the view's active transformation. The
    // answer therefore depends on the instances the view has entered at the time of the call.
    return GetSideMaterial(pView, IsFrontFacing(pView), nullptr);
}

CColor CFace::GetDrawColor(IModelView* pView)
{
    return GetSideColor(pView, IsFrontFacing(pView));
}

bool CFace::UsesTransparency(IModelView* pView, bool bFront)
{
    const CRenderingOptions& options = OptionsOf(pView);
    // The tests follow the order of the alpha branches in GetSideColor and must stay in step with
    // them: model transparency counts whatever the material, and a transparent material counts
    // only while its own option is on.
    if (options.GetModelTransparency())
        return true;
    if (!options.GetMaterialTransparency())
        return false;
    CMaterial* pMaterial = GetSideMaterial(pView, bFront);
    return pMaterial != nullptr && pMaterial->IsTransparent();
}

bool CFace::IsVisible(IModelView* pView)
{
    if (!CDrawingElement::IsVisible(pView))
        return false;
    // Render mode 0 shows no faces, except selected ones, which must appear to carry their
    // highlight.
    return OptionsOf(pView).GetRenderMode() != 0 || IsSelected();
}

bool CFace::BlocksPicking(IModelView* pView)
{
    if (!s_bFacesBlockPicking)
        return false;
    const CRenderingOptions& options = OptionsOf(pView);
    // Faces that are not drawn, or are drawn see-through by model transparency, let picks pass.
    // The transparency of a single material is not considered.
    return options.GetRenderMode() != 0 && !options.GetModelTransparency();
}

bool CFace::HasTranslucentTextureOnSide(IModelView* pView, bool bFront)
{
    CMaterial* pMaterial = GetSideMaterial(pView, bFront);
    return pMaterial != nullptr && pMaterial->GetTexture() != nullptr && !pMaterial->IsTextureOpaque();
}

CMaterial* CFace::GetExportMaterial(IGeometryExportSink* pSink)
{
    // Only the front material is exported; the back one is not consulted, and a face without a
    // front material takes what the sink passes down.
    if (m_pMaterial != nullptr)
        return m_pMaterial;
    return pSink != nullptr ? pSink->GetInheritedMaterial() : nullptr;
}

CColor CFace::GetColor(IGeometryExportSink* pSink)
{
    if (pSink != nullptr)
    {
        const CColor override = pSink->GetColorOverride();
        // An override from the sink is returned as it is, alpha included, before the material is
        // looked at.
        if (override.IsSet())
            return override;
    }
    CColor color;
    CMaterial* pMaterial = GetExportMaterial(pSink);
    if (pMaterial != nullptr)
        color = pMaterial->IsColorOnly() ? pMaterial->GetColor() : pMaterial->GetDisplayColor();
    else if (pSink != nullptr)
        color = pSink->GetDefaultColor();
    if (pMaterial != nullptr && pMaterial->GetUseTransparency())
        color.SetAlpha(1.0 - pMaterial->GetTransparency());
    return color;
}

// ---- GL state of one side

unsigned CFace::BeginSide(IModelView* pView, bool bFront, CMaterial* pMaterial, bool bTextured)
{
    // The flags record only what this call switches on, so that EndSide undoes just that and
    // leaves alone state that was already set.
    unsigned flags = 0;
    if (pView == nullptr)
        return flags;
    const CRenderingOptions& options = OptionsOf(pView);
    const int mode = options.GetRenderMode();
    if (mode == 1)
    {
        // Hidden-line faces hide what lies behind them in the background colour (grey when hidden);
        // drawn black they would cover the picture with silhouettes.
        pView->SetLighting(false);
        pView->SetColor(GetSideColor(pView, bFront, true));
    }
    else if (bTextured)
    {
        // The texture carries the colour; the material only shades it.
        CColor white(255, 255, 255, 255);
        white.SetAlpha(GetSideColor(pView, bFront, true).GetAlpha());
        pView->SetLighting(true);
        pView->SetGLMaterial(0, white, bFront ? GL_FRONT : GL_BACK, 0);
    }
    else if (mode == 0 && IsSelected())
    {
        pView->SetLighting(false);
        pView->SetColor(GetSideColor(pView, bFront, true));
    }
    else
    {
        pView->SetLighting(true);
        pView->SetGLMaterial(0, GetSideColor(pView, bFront, true), bFront ? GL_FRONT : GL_BACK, 0);
    }
    // GL allows no state query or enable between glBegin and glEnd, so an open primitive must be
    // ended before the calls below.
    pView->End();
    // A stipple that is already on belongs to the caller: its pattern is kept and no flag is set,
    // so EndSide will not switch it off.
    if (IsHiddenFlag() && !glIsEnabled(GL_POLYGON_STIPPLE))
    {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(HiddenFaceStipple());
        flags |= kSideStipple;
    }
    if (pMaterial != nullptr && pMaterial->HasClearParts())
    {
        // Pixels with alpha 0 are discarded before they reach the depth buffer; otherwise the
        // clear parts of a texture would hide what is drawn behind them later.
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        flags |= kSideAlphaTest;
    }
    if (options.GetTransparencySort() == 2 &&
        (options.GetModelTransparency() || pMaterial == nullptr || !pMaterial->HasOpaqueParts()))
    {
        // Without depth writes, a see-through side does not block faces drawn after it. A side
        // whose material has opaque parts keeps them on, unless the whole model is transparent.
        glDepthMask(GL_FALSE);
        flags |= kSideDepthWritesOff;
    }
    return flags;
}

void CFace::EndSide(unsigned flags, CMaterial*)
{
    // Expects the flags of BeginSide joined with those of SetupTexture, as CFace::Draw combines
    // them; with 0 it changes nothing.
    if ((flags & kSideDepthWritesOff) != 0)
        glDepthMask(GL_TRUE);
    if ((flags & kSideAlphaTest) != 0)
        glDisable(GL_ALPHA_TEST);
    if ((flags & kSideStipple) != 0)
        glDisable(GL_POLYGON_STIPPLE);
    EndTexture(flags);
}

unsigned CFace::SetupTexture(IModelView* pView, bool bFront, CMaterial* pMaterial)
{
    // Returning 0 means that no matrix was pushed, so EndTexture will not pop one. The texgen
    // switches enabled further down are not covered by the flags: CFace::Draw turns them off
    // itself.
    if (pMaterial == nullptr || pMaterial->GetTexture() == nullptr)
        return 0;
    if (pView != nullptr)
        pView->End();
    // Plane coordinates come from texgen; the side's placement and the texture's size, which may be
    // projective, from the texture matrix.
    CFaceUVMapping mapping;
    mapping.ComputeMappings(this, bFront, !bFront, nullptr);
    double frame[16];
    mapping.GetTransform(bFront).GetMatrix(frame);
    const double w = frame[15] != 0.0 ? frame[15] : 1.0;
    const double sPlane[4] = {frame[0] / w, frame[4] / w, frame[8] / w, frame[12] / w};
    const double tPlane[4] = {frame[1] / w, frame[5] / w, frame[9] / w, frame[13] / w};
    // Object-linear texgen takes the dot product of the plane and the vertex as it was sent,
    // before the modelview matrix. The texture therefore stays fixed to the face when an instance
    // is moved or turned.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGendv(GL_S, GL_OBJECT_PLANE, sPlane);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGendv(GL_T, GL_OBJECT_PLANE, tPlane);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    const CMatrix3x3 uv = mapping.GetMatrix(bFront);
    double texture[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The 3x3 matrix works on (u, v, 1), the GL one on (s, t, r, q), so index 2 goes to slot 3 and
    // r is left alone. The translation in uv[6] and uv[7] lands in texture[12] and texture[13],
    // and the projective terms uv[2] and uv[5] in texture[3] and texture[7].
    const int slot[3] = {0, 1, 3};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            texture[4 * slot[c] + slot[r]] = uv[3 * c + r];
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    // Multiplied onto the current texture matrix, not loaded over it, so what is already there
    // stays in effect. The mode goes back to modelview because later matrix calls expect it.
    glMultMatrixd(texture);
    glMatrixMode(GL_MODELVIEW);
    return kSideTexture | kSideTextureMatrix;
}

void CFace::EndTexture(unsigned flags)
{
    if ((flags & kSideTextureMatrix) == 0)
        return;
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// ---- the display tessellator

CDisplayTesselator::CDisplayTesselator(CFace* pFace, IModelView* pView)
    : CFaceTesselator(pFace), m_pView(pView)
{
}

void CDisplayTesselator::Begin(GLenum type)
{
    m_pView->Begin(static_cast<int>(type));
}

void CDisplayTesselator::Normal(const double* pNormal)
{
    glNormal3dv(pNormal);
}

void CDisplayTesselator::Vertex(const double* pRecord)
{
    m_pView->Vertex(pRecord[0], pRecord[1], pRecord[2]);
}

void CDisplayTesselator::End()
{
    m_pView->End();
}

bool CFace::SendsCornerNormals(IModelView* pView) const
{
    // DrawConvexPolygon and DrawTessellated both ask this, so a face is shaded alike whichever way
    // it is filled.
    return pView != nullptr && pView->GetDrawMode() != 3 && (m_flags & kFaceSmoothShading) != 0 &&
           OptionsOf(pView).GetPersistedFlag2();
}

void CFace::DrawTessellated(IModelView* pView, bool bFront)
{
    if (pView == nullptr || m_loops.IsEmpty())
        return;
    static_cast<void>(bFront);
    pView->End();
    const CUnitVector3d normal = GetNormal();
    const double n[3] = {normal.m_x, normal.m_y, normal.m_z};
    // Set before the triangles start: without corner normals, this one normal lights the whole
    // face.
    glNormal3dv(n);
    const bool bNormals = SendsCornerNormals(pView);
    CDisplayTesselator tesselator(this, pView);
    // Instances the view hides cut no opening.
    tesselator.Tesselate(dynamic_cast<ISketchView*>(pView), true, bNormals);
    pView->End();
    // The per-corner normals changed the current one; later flat drawing expects the face's.
    if (bNormals)
        glNormal3dv(n);
}
