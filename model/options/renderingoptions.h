// CRenderingOptions: the display settings a view draws with. The model root owns the live instance;
// a setting of that instance announces its change with "Rendering Options Change". Scenes, styles and
// the off-screen renderer keep owner-less copies, which announce nothing.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "foundation/color.h"
#include "foundation/typedvalue.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/options/accessormethods.h"

class CMaterial;
class IModelView;

// Bits of the section display flags.
enum
{
    kSectionDisplayPlanes = 1,
    kSectionDisplayCuts = 2
};

// The payload of "Rendering Options Change".
struct RenderingOptionsChange
{
    int code;
    class CRenderingOptions* pOptions;
};

class CRenderingOptions : public CEntityInherit<CEntity, CRenderingOptions, KVR_RenderingOptions>,
                          public CKeyedSettings<CRenderingOptions>
{
    DECLARE_SERIAL(CRenderingOptions)
    friend CEntityInherit;

public:
    using CColor = tavrel::utils::CColor;

    CRenderingOptions();
    // Takes every setting as the assignment does, with no owner, so nothing is announced.
    CRenderingOptions(const CRenderingOptions& other);
    // Every setting through its setter's rules; an owned instance announces each change and then 0.
    CRenderingOptions& operator=(const CRenderingOptions& other);

    void Serialize(CArchive& ar) override;
    void Erase() override;
    CKorvantaModel* GetModel() const override;

    // The defaults as a draw's stand-in for a view with no options of its own: made with no undo
    // record, so that a frame drawn while an operation is open adds nothing to it.
    static CRenderingOptions Unrecorded();
    // Every default, both automatic switches armed; announces nothing.
    void SetDefaults();
    // The model whose live settings these are; only an owned instance posts its changes.
    void SetOwner(CKorvantaModel* pModel) { m_pOwner = pModel; }

    // ---- by key name (54 keys; GetValue, SetValue and GetAccessorMap come with CKeyedSettings)
    static void BuildAccessorMap();

    // ---- faces and edges
    // 0 wireframe, 1 hidden line, 2 shaded, 5 monochrome; 0 and 1 force edges on.
    int GetRenderMode() const { return m_renderMode; }
    void SetRenderMode(int mode);
    bool GetModelTransparency() const { return m_modelTransparency; }
    void SetModelTransparency(bool bOn);
    bool GetMaterialTransparency() const { return m_materialTransparency; }
    void SetMaterialTransparency(bool bOn);
    bool GetTexture() const { return m_texture; }
    void SetTexture(bool bOn);
    // Edges cannot be switched off in wireframe.
    int GetEdgeDisplayMode() const { return m_edgeDisplayMode; }
    void SetEdgeDisplayMode(int mode);
    int GetEdgeType() const { return m_edgeType; }
    void SetEdgeType(int type);
    int GetEdgeColorMode() const { return m_edgeColorMode; }
    void SetEdgeColorMode(int mode);
    int GetFaceColorMode() const { return m_faceColorMode; }
    void SetFaceColorMode(int mode);
    bool GetDisplayColorByLayer() const { return m_displayColorByLayer; }
    void SetDisplayColorByLayer(bool bOn);
    bool GetDrawHidden() const { return m_drawHidden; }
    void SetDrawHidden(bool bOn);
    int GetTransparencySort() const { return m_transparencySort; }
    void SetTransparencySort(int sort);
    // The opacity given to every face while model transparency is on.
    double GetModelTransparencyAlpha() const { return m_modelTransparencyAlpha; }
    void SetModelTransparencyAlpha(double alpha);

    // ---- what is shown
    bool GetDisplaySketchAxes() const { return m_displaySketchAxes; }
    void SetDisplaySketchAxes(bool bOn);
    bool GetDisplayText() const { return m_displayText; }
    void SetDisplayText(bool bOn);
    bool GetDisplayDims() const { return m_displayDims; }
    void SetDisplayDims(bool bOn);
    bool GetHideConstructionGeometry() const { return m_hideConstructionGeometry; }
    void SetHideConstructionGeometry(bool bOn);
    bool GetDisplayInstanceAxes() const { return m_displayInstanceAxes; }
    void SetDisplayInstanceAxes(bool bOn);
    bool GetDisplayWatermarks() const { return m_displayWatermarks; }
    void SetDisplayWatermarks(bool bOn);
    // Mirrors the model's shadow display switch in the model file only.
    bool GetDisplayShadowsCopy() const { return m_displayShadowsCopy; }
    void SetDisplayShadowsCopy(bool bOn) { m_displayShadowsCopy = bOn; }
    bool GetShowViewName() const { return m_showViewName; }
    void SetShowViewName(bool bOn) { m_showViewName = bOn; }

    // ---- edge effects
    bool GetJitterEdges() const { return m_jitterEdges; }
    void SetJitterEdges(bool bOn);
    bool GetExtendLines() const { return m_extendLines; }
    void SetExtendLines(bool bOn);
    int GetLineExtension() const { return m_lineExtension; }
    void SetLineExtension(int length);
    bool GetDrawSilhouettes() const { return m_drawSilhouettes; }
    void SetDrawSilhouettes(bool bOn);
    int GetSilhouetteWidth() const { return m_silhouetteWidth; }
    void SetSilhouetteWidth(int width);
    bool GetDrawDepthQue() const { return m_drawDepthQue; }
    void SetDrawDepthQue(bool bOn);
    int GetDepthQueWidth() const { return m_depthQueWidth; }
    void SetDepthQueWidth(int width);
    bool GetDrawLineEnds() const { return m_drawLineEnds; }
    void SetDrawLineEnds(bool bOn);
    int GetLineEndWidth() const { return m_lineEndWidth; }
    void SetLineEndWidth(int width);
    bool GetDrawProfilesOnly() const { return m_drawProfilesOnly; }
    void SetDrawProfilesOnly(bool bOn);
    // Whether any effect of the mask is on: 1 silhouettes, 2 extensions, 4 jitter, 8 depth cue,
    // 16 line ends, 32 edge type 1.
    bool UsesEdgeEffect(int mask) const;

    // ---- colours
    // BackgroundColor, or white when unset.
    CColor GetBackgroundColor() const;
    void SetBackgroundColor(CColor color);
    // ForegroundColor, or black when unset.
    CColor GetForegroundColor() const;
    void SetForegroundColor(CColor color);
    CColor GetHighlightColor() const { return m_highlightColor; }
    void SetHighlightColor(CColor color);
    CColor GetLockedColor() const { return m_lockedColor; }
    void SetLockedColor(CColor color);
    CColor GetConstructionColor() const { return m_constructionColor; }
    void SetConstructionColor(CColor color);
    CColor GetFaceFrontColor() const { return m_faceFrontColor; }
    void SetFaceFrontColor(CColor color);
    CColor GetFaceBackColor() const { return m_faceBackColor; }
    void SetFaceBackColor(CColor color);
    // 1 red, 2 green, 3 blue, 7 and 8 magenta, anything else the foreground colour.
    CColor GetAxisColor(int axis) const;

    // ---- fog
    bool GetDisplayFog() const { return m_displayFog; }
    void SetDisplayFog(bool bOn);
    // FogColor, else the set background colour, else white.
    CColor GetFogColor() const;
    void SetFogColor(CColor color);
    // The colour fog is drawn in: FogColor only when it is set and the background is not asked for.
    CColor GetDisplayFogColor() const;
    bool GetFogUseBkColor() const { return m_fogUseBkColor; }
    void SetFogUseBkColor(bool bOn);
    double GetFogStartDist() const { return m_fogStartDist; }
    void SetFogStartDist(double dist);
    double GetFogEndDist() const { return m_fogEndDist; }
    void SetFogEndDist(double dist);
    int GetFogHint() const { return m_fogHint; }
    void SetFogHint(int hint);

    // ---- sky and ground
    CColor GetSkyColor() const { return m_skyColor; }
    void SetSkyColor(CColor color);
    // Raw; the setter stores silently.
    CColor GetHorizonColor() const { return m_horizonColor; }
    void SetHorizonColor(CColor color) { m_horizonColor = color; }
    // HorizonColor when set, else a quarter of the sky over white.
    CColor GetDisplayHorizonColor() const;
    CColor GetGroundColor() const { return m_groundColor; }
    void SetGroundColor(CColor color);
    bool GetDrawHorizon() const { return m_drawHorizon; }
    void SetDrawHorizon(bool bOn);
    bool GetDrawGround() const { return m_drawGround; }
    void SetDrawGround(bool bOn);
    bool GetDrawUnderground() const { return m_drawUnderground; }
    void SetDrawUnderground(bool bOn);
    // Percent.
    int GetGroundTransparency() const { return m_groundTransparency; }
    void SetGroundTransparency(int percent);
    KV_DRAW_LAYER bool ShouldDrawGround(IModelView* pView) const;
    // Raw; the setter stores silently.
    CColor GetBandColor() const { return m_bandColor; }
    void SetBandColor(CColor color) { m_bandColor = color; }

    // ---- component editing
    double GetInactiveFade() const { return m_inactiveFade; }
    void SetInactiveFade(double fade);
    double GetInstanceFade() const { return m_instanceFade; }
    void SetInstanceFade(double fade);
    bool GetInactiveHidden() const { return m_inactiveHidden; }
    void SetInactiveHidden(bool bOn);
    bool GetInstanceHidden() const { return m_instanceHidden; }
    void SetInstanceHidden(bool bOn);

    // ---- section planes
    // Section planes (bit 1) and section cuts (bit 2) shown; both by default.
    int GetSectionDisplayFlags() const { return m_sectionDisplayFlags; }
    void SetSectionDisplayFlags(int flags);
    void ToggleSectionDisplayFlags(int mask);
    void SetSectionDisplayFlag(int mask, bool bOn);
    CColor GetSectionActiveColor() const { return m_sectionActiveColor; }
    void SetSectionActiveColor(CColor color);
    CColor GetSectionInactiveColor() const { return m_sectionInactiveColor; }
    void SetSectionInactiveColor(CColor color);
    CColor GetSectionDefaultCutColor() const { return m_sectionDefaultCutColor; }
    void SetSectionDefaultCutColor(CColor color);
    // Clamped to 1..20.
    int GetSectionCutWidth() const { return m_sectionCutWidth; }
    void SetSectionCutWidth(int width);
    // The translucent fill of section plane symbols; stored nowhere and reached by no key.
    CColor GetSectionFillColor() const { return m_persistedColor; }
    // Raw, announcing nothing, as the blend of a scene transition writes it.
    void SetSectionFillColor(CColor color) { m_persistedColor = color; }

    // ---- kept in the file for the drawing code
    bool GetPersistedFlag2() const { return m_persistedFlag2; }
    double GetPersistedAngle() const { return m_persistedAngle; }
    bool GetPersistedFlag3() const { return m_persistedFlag3; }

    // Whether a frame draws the active tool and brackets the component-editing context; off-screen
    // rendering switches both off.
    bool GetToolDrawing() const { return m_toolDrawing; }
    void SetToolDrawing(bool bOn) { m_toolDrawing = bOn; }
    bool GetComponentContext() const { return m_componentContext; }
    void SetComponentContext(bool bOn) { m_componentContext = bOn; }
    // Whether what lies outside an edited component is faded or hidden (never stored).
    bool GetComponentFading() const { return m_componentFading; }
    void SetComponentFading(bool bOn) { m_componentFading = bOn; }

    // ---- the switches a first transparent or textured material turns on, each once
    void CheckMaterialTransparency(CMaterial* pMaterial);
    void CheckTexturedMaterial(CMaterial* pMaterial, bool bForce);

    // The preference "UseNewComponentHighlight", read once (default 1).
    static bool UseNewComponentHighlight();
    static void SetUseNewComponentHighlight(int value);

private:
    void SwapOwn(CRenderingOptions& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void Post(int code);
    // Stores a changed value and announces it; an unchanged one does nothing.
    template <typename T> void Change(T& field, T value, int code);
    void ChangeDouble(double& field, double value, int code);

    int m_renderMode;
    bool m_modelTransparency;
    bool m_materialTransparency;
    bool m_texture;
    int m_edgeDisplayMode;
    int m_edgeType;
    bool m_displaySketchAxes;
    bool m_displayText;
    bool m_displayDims;
    bool m_hideConstructionGeometry;
    bool m_displayColorByLayer;
    int m_edgeColorMode;
    int m_faceColorMode;
    bool m_displayShadowsCopy;
    bool m_displayInstanceAxes;
    bool m_drawHidden;
    bool m_jitterEdges;
    bool m_extendLines;
    int m_lineExtension;
    bool m_drawSilhouettes;
    int m_silhouetteWidth;
    bool m_drawDepthQue;
    int m_depthQueWidth;
    bool m_drawLineEnds;
    int m_lineEndWidth;
    bool m_drawProfilesOnly;
    CColor m_backgroundColor;
    CColor m_foregroundColor;
    CColor m_highlightColor;
    CColor m_lockedColor;
    CColor m_constructionColor;
    CColor m_faceBackColor;
    CColor m_faceFrontColor;
    bool m_displayWatermarks;
    bool m_displayFog;
    CColor m_fogColor;
    bool m_fogUseBkColor;
    double m_fogStartDist;
    double m_fogEndDist;
    int m_fogHint;
    CColor m_skyColor;
    CColor m_horizonColor;
    CColor m_groundColor;
    bool m_drawHorizon;
    bool m_drawGround;
    bool m_drawUnderground;
    int m_groundTransparency;
    double m_inactiveFade;
    double m_instanceFade;
    bool m_inactiveHidden;
    bool m_instanceHidden;
    CColor m_sectionActiveColor;
    CColor m_sectionInactiveColor;
    CColor m_sectionDefaultCutColor;
    int m_sectionCutWidth;
    int m_sectionDisplayFlags;
    int m_transparencySort;
    double m_modelTransparencyAlpha;
    bool m_persistedFlag2;
    double m_persistedAngle;
    bool m_persistedFlag3;
    CColor m_bandColor;
    CColor m_persistedColor;
    CKorvantaModel* m_pOwner;
    bool m_transientFlag1;
    bool m_showViewName;
    bool m_toolDrawing;
    bool m_componentContext;
    bool m_componentFading;
    bool m_autoTextureArmed;
    bool m_autoTransparencyArmed;
};
