/*
 * Holds the display settings of a model, or a detached copy of them, and routes most changes
 * through Change, which skips equal values, records undo and then posts a numbered notification.
 * Recording and posting in the setters need m_pOwner, so copies change silently. The accessor map
 * reaches settings by key name through getters and setters. Serialize writes by file version and
 * reads by class schema straight into the fields, with little range checking; CheckOwnValidity is
 * what finds and repairs bad values.
 */
#include "model/options/renderingoptions.h"

#include <cmath>
#include <utility>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "geometry/tolerance.h"
#include "model/materials/material.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;
using tavrel::utils::CTypedValue;

// 35 is the highest schema the reading half of Serialize tests for. A new stored field needs a
// higher number here, its own schema test there and a version condition in the writing half.
IMPLEMENT_SERIAL(CRenderingOptions, CEntity, VERSIONABLE_SCHEMA | 35)

namespace
{

int s_useNewComponentHighlight = -1; // not read yet

bool IsFraction(double value)
{
    // The limits are widened by the length tolerance, so 1.0 plus half of it still passes, while
    // NaN and infinities fail.
    return std::isfinite(value) && value >= -g_lengthTolerance && value <= 1.0 + g_lengthTolerance;
}

} // namespace

// ---- construction and copying

CRenderingOptions::CRenderingOptions() : m_pOwner(nullptr)
{
    SetDefaults();
}

CRenderingOptions::CRenderingOptions(const CRenderingOptions& other)
    : CEntityInherit(other), m_pOwner(nullptr)
{
    // The setters used by the assignment compare with the present field, so the fields need
    // defined values first. This also fills members the assignment leaves out, such as the two
    // automatic-switch flags. With m_pOwner null the setters record and post nothing.
    SetDefaults();
    *this = other;
}

CRenderingOptions CRenderingOptions::Unrecorded()
{
    // Made in the caller's place while the suspension holds.
    CUndoSuspend suspend(true);
    return CRenderingOptions();
}

// Writes the fields directly, without undo or notification. These values also decide how older
// files look, as Serialize leaves most fields alone when the schema lacks them: a new object
// reading schema 6 keeps a line extension of 8 and a silhouette width of 3. Changing a default
// here changes such files too.
void CRenderingOptions::SetDefaults()
{
    m_renderMode = 2;
    m_modelTransparency = false;
    m_materialTransparency = true;
    m_texture = true;
    m_edgeDisplayMode = 1;
    m_edgeType = 0;
    m_displaySketchAxes = true;
    m_displayText = true;
    m_displayDims = true;
    m_hideConstructionGeometry = false;
    m_displayColorByLayer = false;
    m_edgeColorMode = 1;
    m_faceColorMode = 0;
    m_displayShadowsCopy = false;
    m_displayInstanceAxes = false;
    m_drawHidden = false;
    m_jitterEdges = false;
    m_extendLines = false;
    m_lineExtension = 8;
    m_drawSilhouettes = true;
    m_silhouetteWidth = 3;
    m_drawDepthQue = false;
    m_depthQueWidth = 4;
    m_drawLineEnds = false;
    m_lineEndWidth = 5;
    m_drawProfilesOnly = false;
    // kNone means unset: GetBackgroundColor then answers white and GetForegroundColor black.
    m_backgroundColor = CColor::kNone;
    m_foregroundColor = CColor::kNone;
    m_highlightColor = CColor::kYellow;
    m_lockedColor = CColor::kRed;
    m_constructionColor = CColor::kGray;
    m_faceBackColor = CColor(128, 128, 200, 255);
    m_faceFrontColor = CColor(225, 225, 200, 255);
    m_displayWatermarks = true;
    m_displayFog = false;
    m_fogColor = CColor::kNone;
    m_fogUseBkColor = true;
    m_fogStartDist = -1.0;
    m_fogEndDist = -1.0;
    m_fogHint = 1;
    m_skyColor = CColor(140, 165, 255, 255);
    m_horizonColor = CColor::kNone;
    m_groundColor = CColor(63, 147, 63, 255);
    m_drawHorizon = false;
    m_drawGround = false;
    m_drawUnderground = true;
    m_groundTransparency = 50;
    m_inactiveFade = 0.75;
    m_instanceFade = 0.5;
    m_inactiveHidden = false;
    m_instanceHidden = false;
    m_sectionActiveColor = CColor(102, 110, 141, 255);
    m_sectionInactiveColor = CColor::kLightGray;
    m_sectionDefaultCutColor = CColor::kRed;
    m_sectionCutWidth = 4;
    m_sectionDisplayFlags = kSectionDisplayPlanes | kSectionDisplayCuts;
    m_transparencySort = 0;
    m_modelTransparencyAlpha = 0.5;
    m_persistedFlag2 = true;
    m_persistedAngle = 0.34906585039886595; // 20 degrees
    m_persistedFlag3 = true;
    m_bandColor = CColor(0, 0, 0, 127);
    m_persistedColor = CColor(204, 204, 204, 51);
    m_transientFlag1 = false;
    m_showViewName = true;
    m_toolDrawing = true;
    m_componentContext = true;
    m_componentFading = true;
    m_autoTextureArmed = true;
    m_autoTransparencyArmed = true;
}

// On an owned object each differing setting that has a setter call here is recorded and posted on
// its own; m_pOwner itself stays with the target. The setters for distances and fades compare
// within a tolerance, so such a value may stay as it was when the two differ by less than
// g_lengthTolerance.
CRenderingOptions& CRenderingOptions::operator=(const CRenderingOptions& o)
{
    if (this == &o)
        return *this;
    // Render mode comes before edge display mode, because SetRenderMode forces the latter to 1 for
    // modes 0 and 1. Copying render mode 1 with edge mode 0 onto the defaults ends at edge mode 0;
    // in the reverse order it would end at 1.
    SetRenderMode(o.m_renderMode);
    SetModelTransparency(o.m_modelTransparency);
    SetMaterialTransparency(o.m_materialTransparency);
    SetTexture(o.m_texture);
    SetEdgeDisplayMode(o.m_edgeDisplayMode);
    SetDisplayColorByLayer(o.m_displayColorByLayer);
    SetEdgeColorMode(o.m_edgeColorMode);
    SetFaceColorMode(o.m_faceColorMode);
    SetEdgeType(o.m_edgeType);
    SetDisplaySketchAxes(o.m_displaySketchAxes);
    SetDisplayText(o.m_displayText);
    SetDisplayDims(o.m_displayDims);
    m_displayShadowsCopy = o.m_displayShadowsCopy;
    SetDisplayInstanceAxes(o.m_displayInstanceAxes);
    SetDrawHidden(o.m_drawHidden);
    SetJitterEdges(o.m_jitterEdges);
    SetExtendLines(o.m_extendLines);
    SetLineExtension(o.m_lineExtension);
    SetDrawSilhouettes(o.m_drawSilhouettes);
    SetSilhouetteWidth(o.m_silhouetteWidth);
    SetDrawDepthQue(o.m_drawDepthQue);
    SetDepthQueWidth(o.m_depthQueWidth);
    SetDrawLineEnds(o.m_drawLineEnds);
    SetLineEndWidth(o.m_lineEndWidth);
    SetDrawProfilesOnly(o.m_drawProfilesOnly);
    SetBackgroundColor(o.m_backgroundColor);
    SetForegroundColor(o.m_foregroundColor);
    SetHighlightColor(o.m_highlightColor);
    SetLockedColor(o.m_lockedColor);
    SetConstructionColor(o.m_constructionColor);
    SetFaceFrontColor(o.m_faceFrontColor);
    SetFaceBackColor(o.m_faceBackColor);
    SetDisplayWatermarks(o.m_displayWatermarks);
    SetDisplayFog(o.m_displayFog);
    SetFogColor(o.m_fogColor);
    SetFogUseBkColor(o.m_fogUseBkColor);
    SetFogStartDist(o.m_fogStartDist);
    SetFogEndDist(o.m_fogEndDist);
    SetFogHint(o.m_fogHint);
    SetSkyColor(o.m_skyColor);
    m_horizonColor = o.m_horizonColor;
    SetGroundColor(o.m_groundColor);
    SetDrawHorizon(o.m_drawHorizon);
    SetDrawGround(o.m_drawGround);
    SetDrawUnderground(o.m_drawUnderground);
    SetGroundTransparency(o.m_groundTransparency);
    SetInactiveFade(o.m_inactiveFade);
    SetInstanceFade(o.m_instanceFade);
    SetInactiveHidden(o.m_inactiveHidden);
    SetInstanceHidden(o.m_instanceHidden);
    SetSectionActiveColor(o.m_sectionActiveColor);
    SetSectionInactiveColor(o.m_sectionInactiveColor);
    SetSectionDefaultCutColor(o.m_sectionDefaultCutColor);
    SetSectionCutWidth(o.m_sectionCutWidth);
    SetSectionDisplayFlags(o.m_sectionDisplayFlags);
    SetModelTransparencyAlpha(o.m_modelTransparencyAlpha);
    SetTransparencySort(o.m_transparencySort);
    m_persistedFlag2 = o.m_persistedFlag2;
    m_persistedAngle = o.m_persistedAngle;
    m_persistedFlag3 = o.m_persistedFlag3;
    m_transientFlag1 = o.m_transientFlag1;
    m_showViewName = o.m_showViewName;
    SetHideConstructionGeometry(o.m_hideConstructionGeometry);
    m_toolDrawing = o.m_toolDrawing;
    m_componentContext = o.m_componentContext;
    m_componentFading = o.m_componentFading;
    // Code 0 goes out even when nothing differed. It is the notice that covers the fields assigned
    // directly above, such as m_horizonColor and m_showViewName.
    Post(0);
    return *this;
}

void CRenderingOptions::Erase()
{
    CEntity::Erase();
}

// Exchanges raw values with no undo record and no notification, so any announcement is left to the
// caller. m_pOwner is not swapped: each object stays attached where it was. A new setting needs
// its line here too, or it stays behind when the others change sides.
void CRenderingOptions::SwapOwn(CRenderingOptions& other)
{
    std::swap(m_renderMode, other.m_renderMode);
    std::swap(m_modelTransparency, other.m_modelTransparency);
    std::swap(m_materialTransparency, other.m_materialTransparency);
    std::swap(m_texture, other.m_texture);
    std::swap(m_edgeDisplayMode, other.m_edgeDisplayMode);
    std::swap(m_edgeType, other.m_edgeType);
    std::swap(m_displaySketchAxes, other.m_displaySketchAxes);
    std::swap(m_displayText, other.m_displayText);
    std::swap(m_displayDims, other.m_displayDims);
    std::swap(m_hideConstructionGeometry, other.m_hideConstructionGeometry);
    std::swap(m_displayColorByLayer, other.m_displayColorByLayer);
    std::swap(m_edgeColorMode, other.m_edgeColorMode);
    std::swap(m_faceColorMode, other.m_faceColorMode);
    std::swap(m_displayShadowsCopy, other.m_displayShadowsCopy);
    std::swap(m_displayInstanceAxes, other.m_displayInstanceAxes);
    std::swap(m_drawHidden, other.m_drawHidden);
    std::swap(m_jitterEdges, other.m_jitterEdges);
    std::swap(m_extendLines, other.m_extendLines);
    std::swap(m_lineExtension, other.m_lineExtension);
    std::swap(m_drawSilhouettes, other.m_drawSilhouettes);
    std::swap(m_silhouetteWidth, other.m_silhouetteWidth);
    std::swap(m_drawDepthQue, other.m_drawDepthQue);
    std::swap(m_depthQueWidth, other.m_depthQueWidth);
    std::swap(m_drawLineEnds, other.m_drawLineEnds);
    std::swap(m_lineEndWidth, other.m_lineEndWidth);
    std::swap(m_drawProfilesOnly, other.m_drawProfilesOnly);
    std::swap(m_backgroundColor, other.m_backgroundColor);
    std::swap(m_foregroundColor, other.m_foregroundColor);
    std::swap(m_highlightColor, other.m_highlightColor);
    std::swap(m_lockedColor, other.m_lockedColor);
    std::swap(m_constructionColor, other.m_constructionColor);
    std::swap(m_faceBackColor, other.m_faceBackColor);
    std::swap(m_faceFrontColor, other.m_faceFrontColor);
    std::swap(m_displayWatermarks, other.m_displayWatermarks);
    std::swap(m_displayFog, other.m_displayFog);
    std::swap(m_fogColor, other.m_fogColor);
    std::swap(m_fogUseBkColor, other.m_fogUseBkColor);
    std::swap(m_fogStartDist, other.m_fogStartDist);
    std::swap(m_fogEndDist, other.m_fogEndDist);
    std::swap(m_fogHint, other.m_fogHint);
    std::swap(m_skyColor, other.m_skyColor);
    std::swap(m_horizonColor, other.m_horizonColor);
    std::swap(m_groundColor, other.m_groundColor);
    std::swap(m_drawHorizon, other.m_drawHorizon);
    std::swap(m_drawGround, other.m_drawGround);
    std::swap(m_drawUnderground, other.m_drawUnderground);
    std::swap(m_groundTransparency, other.m_groundTransparency);
    std::swap(m_inactiveFade, other.m_inactiveFade);
    std::swap(m_instanceFade, other.m_instanceFade);
    std::swap(m_inactiveHidden, other.m_inactiveHidden);
    std::swap(m_instanceHidden, other.m_instanceHidden);
    std::swap(m_sectionActiveColor, other.m_sectionActiveColor);
    std::swap(m_sectionInactiveColor, other.m_sectionInactiveColor);
    std::swap(m_sectionDefaultCutColor, other.m_sectionDefaultCutColor);
    std::swap(m_sectionCutWidth, other.m_sectionCutWidth);
    std::swap(m_sectionDisplayFlags, other.m_sectionDisplayFlags);
    std::swap(m_transparencySort, other.m_transparencySort);
    std::swap(m_modelTransparencyAlpha, other.m_modelTransparencyAlpha);
    std::swap(m_persistedFlag2, other.m_persistedFlag2);
    std::swap(m_persistedAngle, other.m_persistedAngle);
    std::swap(m_persistedFlag3, other.m_persistedFlag3);
    std::swap(m_bandColor, other.m_bandColor);
}

CKorvantaModel* CRenderingOptions::GetModel() const
{
    // An owned object answers with its owner; a detached copy falls back on CEntity, and the
    // schema 33 reading code allows for a null result.
    return m_pOwner != nullptr ? m_pOwner : CEntity::GetModel();
}

// ---- setters

void CRenderingOptions::Post(int code)
{
    // Without an owner nobody is told, which lets copies be edited through the same setters.
    if (m_pOwner == nullptr)
        return;
    // The change record lives on the stack and is passed by address, so an observer must copy
    // whatever it wants to keep beyond this call.
    RenderingOptionsChange change{code, this};
    CNotificationCenter::GetInstance()->PostNotification(notification::kRenderingOptionsChange, &change);
}

template <typename T> void CRenderingOptions::Change(T& field, T value, int code)
{
    if (field == value)
        return;
    // Only the model's live settings are part of the model's undo; copies in scenes and styles are not.
    if (m_pOwner != nullptr)
        RecordChange(true);
    // The order matters: the change is recorded while the field still has its old value, and the
    // notification follows once the new one is in place, since observers are handed this object
    // and may read it.
    field = value;
    Post(code);
}

void CRenderingOptions::ChangeDouble(double& field, double value, int code)
{
    // Differences below the tolerance are dropped. A fade moved by half the tolerance stays put,
    // and repeating the same request does not add up.
    if (std::fabs(field - value) < g_lengthTolerance)
        return;
    Change(field, value, code);
}

void CRenderingOptions::SetRenderMode(int mode)
{
    if (mode == m_renderMode)
        return;
    // Recorded by hand and not through Change, because one call may alter two fields under this
    // single record.
    if (m_pOwner != nullptr)
        RecordChange(true);
    m_renderMode = mode;
    // The cast turns a negative mode into a large number, so this holds for modes 0 and 1 only.
    // Going from render mode 2 with edge mode 0 to render mode 1 sets the edge mode to 1 and posts
    // code 4, then code 1, both with the new render mode already stored.
    if (static_cast<unsigned>(mode) <= 1 && m_edgeDisplayMode != 1)
    {
        m_edgeDisplayMode = 1;
        Post(4);
    }
    Post(1);
}

void CRenderingOptions::SetEdgeDisplayMode(int mode)
{
    // Render mode 0 does not accept edge mode 0, and the request is ignored without notice. Render
    // mode 1 does accept it, although entering that mode sets the edge mode to 1.
    if (m_renderMode == 0 && mode == 0)
        return;
    Change(m_edgeDisplayMode, mode, 4);
}

void CRenderingOptions::SetSectionCutWidth(int width)
{
    if (width == m_sectionCutWidth)
        return;
    // The width is held to 1 through 20: 35 becomes 20 and 0 becomes 1. At a width of 20, a
    // request for 35 passes the first test, but Change then compares 20 with 20 and does nothing.
    Change(m_sectionCutWidth, width < 1 ? 1 : (width > 20 ? 20 : width), 43);
}

void CRenderingOptions::ToggleSectionDisplayFlags(int mask)
{
    // Only the two low bits can be flipped: flags 3 with mask 1 give 2, while mask 4 reduces to 0
    // and changes nothing.
    Change(m_sectionDisplayFlags, m_sectionDisplayFlags ^ (mask & 3), 25);
}

void CRenderingOptions::SetSectionDisplayFlag(int mask, bool bOn)
{
    const int bits = mask & 3;
    // Higher bits of the stored value survive either way. From flags 1, switching mask 2 on gives
    // 3, and switching mask 1 off after that gives 2.
    Change(m_sectionDisplayFlags, bOn ? (m_sectionDisplayFlags | bits) : (m_sectionDisplayFlags & ~bits), 25);
}

// The setters from here on differ in field, notification code and exact or tolerant comparison.
// Observers tell changes apart by the code, so a code has to stay with its setting.
void CRenderingOptions::SetModelTransparency(bool bOn)
{
    Change(m_modelTransparency, bOn, 38);
}
void CRenderingOptions::SetMaterialTransparency(bool bOn)
{
    Change(m_materialTransparency, bOn, 39);
}
void CRenderingOptions::SetTexture(bool bOn)
{
    Change(m_texture, bOn, 3);
}
void CRenderingOptions::SetEdgeType(int type)
{
    Change(m_edgeType, type, 37);
}
void CRenderingOptions::SetEdgeColorMode(int mode)
{
    Change(m_edgeColorMode, mode, 5);
}
void CRenderingOptions::SetFaceColorMode(int mode)
{
    Change(m_faceColorMode, mode, 10);
}
void CRenderingOptions::SetDisplayColorByLayer(bool bOn)
{
    Change(m_displayColorByLayer, bOn, 16);
}
void CRenderingOptions::SetDrawHidden(bool bOn)
{
    Change(m_drawHidden, bOn, 26);
}
void CRenderingOptions::SetTransparencySort(int sort)
{
    Change(m_transparencySort, sort, 28);
}
void CRenderingOptions::SetModelTransparencyAlpha(double alpha)
{
    ChangeDouble(m_modelTransparencyAlpha, alpha, 55);
}
void CRenderingOptions::SetDisplaySketchAxes(bool bOn)
{
    Change(m_displaySketchAxes, bOn, 35);
}
void CRenderingOptions::SetDisplayText(bool bOn)
{
    Change(m_displayText, bOn, 51);
}
void CRenderingOptions::SetDisplayDims(bool bOn)
{
    Change(m_displayDims, bOn, 52);
}
void CRenderingOptions::SetHideConstructionGeometry(bool bOn)
{
    Change(m_hideConstructionGeometry, bOn, 44);
}
void CRenderingOptions::SetDisplayInstanceAxes(bool bOn)
{
    Change(m_displayInstanceAxes, bOn, 11);
}
void CRenderingOptions::SetDisplayWatermarks(bool bOn)
{
    Change(m_displayWatermarks, bOn, 54);
}
void CRenderingOptions::SetJitterEdges(bool bOn)
{
    Change(m_jitterEdges, bOn, 6);
}
void CRenderingOptions::SetExtendLines(bool bOn)
{
    Change(m_extendLines, bOn, 17);
}
void CRenderingOptions::SetLineExtension(int length)
{
    Change(m_lineExtension, length, 18);
}
void CRenderingOptions::SetDrawSilhouettes(bool bOn)
{
    Change(m_drawSilhouettes, bOn, 8);
}
void CRenderingOptions::SetSilhouetteWidth(int width)
{
    Change(m_silhouetteWidth, width, 9);
}
void CRenderingOptions::SetDrawDepthQue(bool bOn)
{
    Change(m_drawDepthQue, bOn, 29);
}
void CRenderingOptions::SetDepthQueWidth(int width)
{
    Change(m_depthQueWidth, width, 31);
}
void CRenderingOptions::SetDrawLineEnds(bool bOn)
{
    Change(m_drawLineEnds, bOn, 30);
}
void CRenderingOptions::SetLineEndWidth(int width)
{
    Change(m_lineEndWidth, width, 32);
}
void CRenderingOptions::SetDrawProfilesOnly(bool bOn)
{
    Change(m_drawProfilesOnly, bOn, 33);
}
void CRenderingOptions::SetBackgroundColor(CColor color)
{
    Change(m_backgroundColor, color, 12);
}
void CRenderingOptions::SetForegroundColor(CColor color)
{
    Change(m_foregroundColor, color, 13);
}
void CRenderingOptions::SetHighlightColor(CColor color)
{
    Change(m_highlightColor, color, 14);
}
void CRenderingOptions::SetLockedColor(CColor color)
{
    Change(m_lockedColor, color, 34);
}
void CRenderingOptions::SetConstructionColor(CColor color)
{
    Change(m_constructionColor, color, 15);
}
void CRenderingOptions::SetFaceFrontColor(CColor color)
{
    Change(m_faceFrontColor, color, 36);
}
// Front and back share code 36, so the code alone does not tell which side changed.
void CRenderingOptions::SetFaceBackColor(CColor color)
{
    Change(m_faceBackColor, color, 36);
}
void CRenderingOptions::SetDisplayFog(bool bOn)
{
    Change(m_displayFog, bOn, 19);
}
void CRenderingOptions::SetFogColor(CColor color)
{
    Change(m_fogColor, color, 22);
}
void CRenderingOptions::SetFogUseBkColor(bool bOn)
{
    Change(m_fogUseBkColor, bOn, 53);
}
// Start and end both post code 23. Setting start and then end can send it twice, the first time
// with the old end distance still in place.
void CRenderingOptions::SetFogStartDist(double dist)
{
    ChangeDouble(m_fogStartDist, dist, 23);
}
void CRenderingOptions::SetFogEndDist(double dist)
{
    ChangeDouble(m_fogEndDist, dist, 23);
}
void CRenderingOptions::SetFogHint(int hint)
{
    Change(m_fogHint, hint, 24);
}
void CRenderingOptions::SetSkyColor(CColor color)
{
    Change(m_skyColor, color, 45);
}
void CRenderingOptions::SetGroundColor(CColor color)
{
    Change(m_groundColor, color, 46);
}
void CRenderingOptions::SetDrawHorizon(bool bOn)
{
    Change(m_drawHorizon, bOn, 47);
}
void CRenderingOptions::SetDrawGround(bool bOn)
{
    Change(m_drawGround, bOn, 48);
}
void CRenderingOptions::SetDrawUnderground(bool bOn)
{
    Change(m_drawUnderground, bOn, 49);
}
void CRenderingOptions::SetGroundTransparency(int percent)
{
    Change(m_groundTransparency, percent, 50);
}
// Code 27 covers both fades and both hidden switches, so an observer has four values to look at.
void CRenderingOptions::SetInactiveFade(double fade)
{
    ChangeDouble(m_inactiveFade, fade, 27);
}
void CRenderingOptions::SetInstanceFade(double fade)
{
    ChangeDouble(m_instanceFade, fade, 27);
}
void CRenderingOptions::SetInactiveHidden(bool bOn)
{
    Change(m_inactiveHidden, bOn, 27);
}
void CRenderingOptions::SetInstanceHidden(bool bOn)
{
    Change(m_instanceHidden, bOn, 27);
}
// Takes the whole value without the mask of 3 that the toggle and the single-flag setter apply, so
// an assignment carries every bit across.
void CRenderingOptions::SetSectionDisplayFlags(int flags)
{
    Change(m_sectionDisplayFlags, flags, 25);
}
void CRenderingOptions::SetSectionActiveColor(CColor color)
{
    Change(m_sectionActiveColor, color, 40);
}
void CRenderingOptions::SetSectionInactiveColor(CColor color)
{
    Change(m_sectionInactiveColor, color, 41);
}
void CRenderingOptions::SetSectionDefaultCutColor(CColor color)
{
    Change(m_sectionDefaultCutColor, color, 42);
}

// ---- derived values

CColor CRenderingOptions::GetBackgroundColor() const
{
    // The accessor map reads the background through here, so by key an unset colour shows as
    // white, and writing that answer back would store white. Serialize writes the raw field and
    // keeps the difference.
    return m_backgroundColor.IsSet() ? m_backgroundColor : CColor::kWhite;
}

CColor CRenderingOptions::GetForegroundColor() const
{
    return m_foregroundColor.IsSet() ? m_foregroundColor : CColor::kBlack;
}

CColor CRenderingOptions::GetFogColor() const
{
    // m_fogUseBkColor plays no part here: the fog's own colour comes first, then the background,
    // then white.
    if (m_fogColor.IsSet())
        return m_fogColor;
    return m_backgroundColor.IsSet() ? m_backgroundColor : CColor::kWhite;
}

CColor CRenderingOptions::GetDisplayFogColor() const
{
    // The fog's own colour counts when the background switch is off and the colour is set. With
    // the switch on, as by default, the background decides, and a chosen fog colour is kept for
    // when the switch goes off.
    if (!m_fogUseBkColor && m_fogColor.IsSet())
        return m_fogColor;
    return m_backgroundColor.IsSet() ? m_backgroundColor : CColor::kWhite;
}

CColor CRenderingOptions::GetDisplayHorizonColor() const
{
    // A chosen horizon wins. Otherwise one is mixed from the sky colour and white on each call, so
    // it follows later changes of the sky.
    if (m_horizonColor.IsSet())
        return m_horizonColor;
    CColor blend;
    blend.Blend(m_skyColor, CColor::kWhite, 0.25);
    return blend;
}

CColor CRenderingOptions::GetAxisColor(int axis) const
{
    // Axes 1, 2 and 3 have fixed colours that ignore the settings, 7 and 8 share magenta, and any
    // other number follows the foreground, which is black when unset.
    switch (axis)
    {
    case 1:
        return CColor::kRed;
    case 2:
        return CColor::kGreen;
    case 3:
        return CColor::kBlue;
    case 7:
    case 8:
        return CColor::kMagenta;
    default:
        return GetForegroundColor();
    }
}

bool CRenderingOptions::UsesEdgeEffect(int mask) const
{
    // True when at least one effect picked by the mask is on. Mask 5 is 1 plus 4 and asks for
    // silhouettes or jitter; bit 32 tests the edge type against 1 instead of a switch. Mask 0
    // gives false.
    return ((mask & 1) != 0 && m_drawSilhouettes) || ((mask & 2) != 0 && m_extendLines) ||
           ((mask & 4) != 0 && m_jitterEdges) || ((mask & 8) != 0 && m_drawDepthQue) ||
           ((mask & 16) != 0 && m_drawLineEnds) || ((mask & 32) != 0 && m_edgeType == 1);
}

bool CRenderingOptions::UseNewComponentHighlight()
{
    // A negative value means the profile still has to be read; once it has given 0 or more, later
    // calls answer from memory. Only 1 counts as on, so a stored 2 reads as off.
    if (s_useNewComponentHighlight < 0)
        s_useNewComponentHighlight = GetProfileInt(u"Preferences", u"UseNewComponentHighlight", 1);
    return s_useNewComponentHighlight == 1;
}

void CRenderingOptions::SetUseNewComponentHighlight(int value)
{
    s_useNewComponentHighlight = value;
    WriteProfileInt(u"Preferences", u"UseNewComponentHighlight", value);
}

// ---- automatic switches

void CRenderingOptions::CheckMaterialTransparency(CMaterial* pMaterial)
{
    if (pMaterial == nullptr || !m_autoTransparencyArmed)
        return;
    // Either a transparent material or a texture that is not opaque is enough to go on.
    if (!pMaterial->IsTransparent() && pMaterial->IsTextureOpaque())
        return;
    SetMaterialTransparency(true);
    // Disarmed even if the setting was already on, so when transparency is turned off later,
    // another transparent material does not bring it back through here.
    m_autoTransparencyArmed = false;
}

void CRenderingOptions::CheckTexturedMaterial(CMaterial* pMaterial, bool bForce)
{
    // Forcing allows a null material, which is why the next test asks bForce before it touches the
    // pointer. A forced call still does nothing once m_autoTextureArmed is cleared.
    if ((pMaterial == nullptr && !bForce) || !m_autoTextureArmed)
        return;
    if (!bForce && !pMaterial->IsTextured())
        return;
    // Shading with textures, without the edge forcing of the render-mode setter.
    Change(m_renderMode, 2, 1);
    SetTexture(true);
    m_autoTextureArmed = false;
}

// ---- by key name

void CRenderingOptions::BuildAccessorMap()
{
    AccessorMap& map = Accessors();
    // A filled map is left as it is, so the function can be called repeatedly.
    if (!map.IsEmpty())
        return;
    using R = CRenderingOptions;
    // Writes by key run the setters with their side effects. Code that writes both RenderMode and
    // EdgeDisplayMode should write RenderMode first, since entering mode 0 or 1 resets the edge
    // mode to 1.
    map.Add<int>("RenderMode", &R::GetRenderMode, &R::SetRenderMode);
    map.Add<int>("EdgeDisplayMode", &R::GetEdgeDisplayMode, &R::SetEdgeDisplayMode);
    map.Add<int>("EdgeColorMode", &R::GetEdgeColorMode, &R::SetEdgeColorMode);
    map.Add<int>("FaceColorMode", &R::GetFaceColorMode, &R::SetFaceColorMode);
    map.Add<int>("EdgeType", &R::GetEdgeType, &R::SetEdgeType);
    map.Add<int>("LineExtension", &R::GetLineExtension, &R::SetLineExtension);
    map.Add<int>("SilhouetteWidth", &R::GetSilhouetteWidth, &R::SetSilhouetteWidth);
    map.Add<int>("DepthQueWidth", &R::GetDepthQueWidth, &R::SetDepthQueWidth);
    map.Add<int>("LineEndWidth", &R::GetLineEndWidth, &R::SetLineEndWidth);
    map.Add<double>("FogStartDist", &R::GetFogStartDist, &R::SetFogStartDist);
    map.Add<double>("FogEndDist", &R::GetFogEndDist, &R::SetFogEndDist);
    map.Add<int>("TransparencySort", &R::GetTransparencySort, &R::SetTransparencySort);
    map.Add<int>("GroundTransparency", &R::GetGroundTransparency, &R::SetGroundTransparency);
    map.Add<int>("SectionCutWidth", &R::GetSectionCutWidth, &R::SetSectionCutWidth);
    map.Add<bool>("ModelTransparency", &R::GetModelTransparency, &R::SetModelTransparency);
    map.Add<bool>("MaterialTransparency", &R::GetMaterialTransparency, &R::SetMaterialTransparency);
    map.Add<bool>("Texture", &R::GetTexture, &R::SetTexture);
    map.Add<bool>("JitterEdges", &R::GetJitterEdges, &R::SetJitterEdges);
    map.Add<bool>("DisplayInstanceAxes", &R::GetDisplayInstanceAxes, &R::SetDisplayInstanceAxes);
    map.Add<bool>("DisplayColorByLayer", &R::GetDisplayColorByLayer, &R::SetDisplayColorByLayer);
    map.Add<bool>("DrawHorizon", &R::GetDrawHorizon, &R::SetDrawHorizon);
    map.Add<bool>("DrawGround", &R::GetDrawGround, &R::SetDrawGround);
    map.Add<bool>("DrawUnderground", &R::GetDrawUnderground, &R::SetDrawUnderground);
    map.Add<bool>("ExtendLines", &R::GetExtendLines, &R::SetExtendLines);
    map.Add<bool>("DrawSilhouettes", &R::GetDrawSilhouettes, &R::SetDrawSilhouettes);
    map.Add<bool>("DrawDepthQue", &R::GetDrawDepthQue, &R::SetDrawDepthQue);
    map.Add<bool>("DrawLineEnds", &R::GetDrawLineEnds, &R::SetDrawLineEnds);
    map.Add<bool>("DrawProfilesOnly", &R::GetDrawProfilesOnly, &R::SetDrawProfilesOnly);
    map.Add<bool>("DrawHidden", &R::GetDrawHidden, &R::SetDrawHidden);
    map.Add<bool>("InactiveHidden", &R::GetInactiveHidden, &R::SetInactiveHidden);
    map.Add<bool>("InstanceHidden", &R::GetInstanceHidden, &R::SetInstanceHidden);
    map.Add<bool>("DisplayWatermarks", &R::GetDisplayWatermarks, &R::SetDisplayWatermarks);
    map.Add<bool>("DisplayFog", &R::GetDisplayFog, &R::SetDisplayFog);
    map.Add<bool>("FogUseBkColor", &R::GetFogUseBkColor, &R::SetFogUseBkColor);
    map.Add<bool>("HideConstructionGeometry", &R::GetHideConstructionGeometry,
                  &R::SetHideConstructionGeometry);
    map.Add<bool>("ShowViewName", &R::GetShowViewName, &R::SetShowViewName);
    map.Add<bool>("DisplayDims", &R::GetDisplayDims, &R::SetDisplayDims);
    map.Add<bool>("DisplayText", &R::GetDisplayText, &R::SetDisplayText);
    map.Add<bool>("DisplaySketchAxes", &R::GetDisplaySketchAxes, &R::SetDisplaySketchAxes);
    map.Add<CColor>("BackgroundColor", &R::GetBackgroundColor, &R::SetBackgroundColor);
    map.Add<CColor>("ForegroundColor", &R::GetForegroundColor, &R::SetForegroundColor);
    map.Add<CColor>("GroundColor", &R::GetGroundColor, &R::SetGroundColor);
    map.Add<CColor>("SkyColor", &R::GetSkyColor, &R::SetSkyColor);
    map.Add<CColor>("HorizonColor", &R::GetHorizonColor, &R::SetHorizonColor);
    map.Add<CColor>("HighlightColor", &R::GetHighlightColor, &R::SetHighlightColor);
    map.Add<CColor>("ConstructionColor", &R::GetConstructionColor, &R::SetConstructionColor);
    map.Add<CColor>("FaceFrontColor", &R::GetFaceFrontColor, &R::SetFaceFrontColor);
    map.Add<CColor>("FaceBackColor", &R::GetFaceBackColor, &R::SetFaceBackColor);
    // Reads GetFogColor and not GetDisplayFogColor, so a chosen fog colour shows here even while
    // the background switch is on.
    map.Add<CColor>("FogColor", &R::GetFogColor, &R::SetFogColor);
    map.Add<CColor>("SectionActiveColor", &R::GetSectionActiveColor, &R::SetSectionActiveColor);
    map.Add<CColor>("SectionInactiveColor", &R::GetSectionInactiveColor, &R::SetSectionInactiveColor);
    map.Add<CColor>("SectionDefaultCutColor", &R::GetSectionDefaultCutColor, &R::SetSectionDefaultCutColor);
    map.Add<CColor>("BandColor", &R::GetBandColor, &R::SetBandColor);
    map.Add<CColor>("LockedColor", &R::GetLockedColor, &R::SetLockedColor);
}

// ---- the stored form

void CRenderingOptions::Serialize(CArchive& ar)
{
    CEntity::Serialize(ar);
    if (ar.IsStoring())
    {
        // The target version decides which blocks are written: KORVANTA5_0 adds depth, line-end,
        // profile and locked-colour values, KORVANTA6_0 fog, edge type, text and watermark values,
        // KORVANTA7_0 the transparency alpha. The order must match the reading half item by item,
        // as the values carry no names in the archive.
        const int version = CVersionInfo::GetFileVersion();
        const bool b5 = version >= KORVANTA5_0;
        const bool b6 = version >= KORVANTA6_0;
        ar << static_cast<LONG>(m_renderMode) << m_modelTransparency << m_materialTransparency
           << m_jitterEdges;
        ar << static_cast<LONG>(m_edgeDisplayMode);
        ar << m_backgroundColor << m_foregroundColor << m_highlightColor << m_constructionColor;
        ar << m_displayShadowsCopy << m_displayInstanceAxes << m_displayColorByLayer << m_texture;
        ar << static_cast<LONG>(m_edgeColorMode) << m_extendLines << static_cast<LONG>(m_lineExtension);
        ar << m_drawSilhouettes << static_cast<LONG>(m_silhouetteWidth);
        if (b5)
        {
            ar << m_drawDepthQue << static_cast<LONG>(m_depthQueWidth) << m_drawLineEnds
               << static_cast<LONG>(m_lineEndWidth) << m_drawProfilesOnly;
        }
        ar << m_drawHidden << static_cast<LONG>(m_faceColorMode) << m_faceFrontColor << m_faceBackColor;
        ar << m_inactiveFade << m_instanceFade << m_inactiveHidden << m_instanceHidden;
        if (b6)
        {
            ar << m_displayFog << m_fogColor << m_fogUseBkColor << m_fogStartDist << m_fogEndDist
               << static_cast<LONG>(m_fogHint);
            ar << static_cast<LONG>(m_edgeType) << m_displaySketchAxes << m_displayText << m_displayDims
               << m_hideConstructionGeometry;
        }
        ar << m_skyColor;
        // A new file version needs its own case: the default asserts and leaves the horizon colour
        // out, while the reading half expects it from schema 24 on.
        switch (version)
        {
        case KORVANTA3_0:
            break;
        case KORVANTA4_0:
        case KORVANTA5_0:
        case KORVANTA6_0:
        case KORVANTA7_0:
            ar << m_horizonColor;
            break;
        default:
            KV_ASSERT(0);
            break;
        }
        ar << m_groundColor << m_drawHorizon << m_drawGround << m_drawUnderground
           << static_cast<LONG>(m_groundTransparency);
        ar << m_sectionActiveColor << m_sectionInactiveColor << m_sectionDefaultCutColor
           << static_cast<LONG>(m_sectionCutWidth) << static_cast<LONG>(m_sectionDisplayFlags);
        ar << static_cast<LONG>(m_transparencySort) << m_persistedFlag2 << m_persistedAngle
           << m_persistedFlag3;
        if (b5)
            ar << m_lockedColor;
        if (b6)
            ar << m_displayWatermarks;
        if (version >= KORVANTA7_0)
            ar << m_modelTransparencyAlpha;
        return;
    }

    // Reading goes by the class schema, not the file version. Fields are filled directly, so
    // loading these settings neither records undo nor posts notifications.
    const UINT s = CVersionMap::GetClassVersion(RUNTIME_CLASS(CRenderingOptions));
    LONG value = 0;
    const auto readInt = [&](int& field)
    {
        ar >> value;
        field = value;
    };
    readInt(m_renderMode);
    // Schemas 17 to 21 pack both transparency switches into one number: 1 is model, 2 is material,
    // 0 is neither, and any other number keeps what the object had. A stored 2 gives model false
    // and material true.
    if (s >= 17 && s <= 21)
    {
        ar >> value;
        if (value == 0 || value == 1 || value == 2)
        {
            m_modelTransparency = value == 1;
            m_materialTransparency = value == 2;
        }
    }
    else
    {
        ar >> m_modelTransparency;
    }
    if (s >= 22)
        ar >> m_materialTransparency;
    ar >> m_jitterEdges;
    // Up to schema 8 the file has an on/off flag, which maps to edge modes 1 and 0; mode 2 cannot
    // come from such a file.
    if (s <= 8)
    {
        bool bEdges = false;
        ar >> bEdges;
        m_edgeDisplayMode = bEdges ? 1 : 0;
    }
    else
    {
        readInt(m_edgeDisplayMode);
    }
    ar >> m_backgroundColor >> m_foregroundColor >> m_highlightColor;
    // Schema 10 has no construction colour and keeps its highlight as read. Up to schema 9 a
    // highlight with RGB 0 is replaced by yellow.
    if (s >= 11)
        ar >> m_constructionColor;
    else if (s <= 9 && m_highlightColor.GetRGB() == 0)
        m_highlightColor = CColor::kYellow;
    if (s >= 1)
        ar >> m_displayShadowsCopy;
    // Schema 2 has the texture flag in this place. Schemas 3 to 5 have none and express it by
    // render mode 4, handled below; from schema 6 on the flag follows the axes and layer flags.
    if (s == 2)
    {
        ar >> m_texture;
    }
    else
    {
        if (s >= 4)
            ar >> m_displayInstanceAxes;
        if (s >= 5)
            ar >> m_displayColorByLayer;
    }
    if (s <= 5)
    {
        // Mode 4 in these files becomes mode 2 with textures on. Left alone it would pass
        // unnoticed, since CheckOwnValidity accepts render modes up to 5.
        if (m_renderMode == 4)
        {
            m_renderMode = 2;
            m_texture = true;
        }
    }
    else
    {
        ar >> m_texture;
        readInt(m_edgeColorMode);
        if (s >= 7)
        {
            ar >> m_extendLines;
            readInt(m_lineExtension);
            ar >> m_drawSilhouettes;
            readInt(m_silhouetteWidth);
            // The tests are nested as the groups are in the file: schema 27 has depth and line-end
            // values but no profiles flag, and schema 25 goes straight from silhouette width to
            // m_drawHidden.
            if (s >= 26)
            {
                ar >> m_drawDepthQue;
                readInt(m_depthQueWidth);
                ar >> m_drawLineEnds;
                readInt(m_lineEndWidth);
                if (s >= 28)
                    ar >> m_drawProfilesOnly;
            }
            // Every version writes this flag, so every schema that has the edge effects reads it.
            ar >> m_drawHidden;
        }
        if (s >= 8)
            readInt(m_faceColorMode);
        if (s >= 10)
            ar >> m_faceFrontColor >> m_faceBackColor;
    }
    if (s >= 12)
        ar >> m_inactiveFade >> m_instanceFade >> m_inactiveHidden >> m_instanceHidden;
    if (s >= 29)
        ar >> m_displayFog >> m_fogColor >> m_fogUseBkColor >> m_fogStartDist >> m_fogEndDist;
    if (s >= 30)
        readInt(m_fogHint);
    if (s >= 31)
    {
        readInt(m_edgeType);
        ar >> m_displaySketchAxes >> m_displayText >> m_displayDims >> m_hideConstructionGeometry;
    }
    if (s >= 14)
    {
        ar >> m_skyColor;
        // Schemas 14 to 23 have no horizon. Leaving it unset makes GetDisplayHorizonColor derive
        // it from the sky just read.
        if (s >= 24)
            ar >> m_horizonColor;
        else
            m_horizonColor = CColor::kNone;
        ar >> m_groundColor >> m_drawHorizon >> m_drawGround >> m_drawUnderground;
        readInt(m_groundTransparency);
    }
    else if (s == 13)
    {
        CColor color;
        ar >> color;
        // Schema 13 can hold an unset colour, which leaves the field as it was: a new object then
        // keeps the default sky of 140, 165, 255.
        if (color.IsSet())
            m_skyColor = color;
        ar >> color;
        if (color.IsSet())
            m_groundColor = color;
        // The list order is the file order. Each flag takes a whole LONG here: -1 keeps the field,
        // 0 clears it and any other number sets it.
        for (bool* pFlag : {&m_drawHorizon, &m_drawGround, &m_drawUnderground})
        {
            ar >> value;
            if (value != -1)
                *pFlag = value != 0;
        }
        readInt(m_groundTransparency);
    }
    if (s >= 15)
    {
        ar >> m_sectionActiveColor >> m_sectionInactiveColor >> m_sectionDefaultCutColor;
        ar >> value;
        // Clamped here as in the setter, which direct assignment bypasses: a stored 35 becomes 20.
        m_sectionCutWidth = value < 1 ? 1 : (value > 20 ? 20 : value);
        readInt(m_sectionDisplayFlags);
    }
    // Schema 16 has its material transparency here, and schema 18 has the sort as a flag, giving 0
    // or 1. Schema 17 and those below 16 read nothing in this block.
    if (s == 16)
    {
        ar >> m_materialTransparency;
        m_persistedFlag2 = m_persistedFlag3 = true;
    }
    else if (s == 18)
    {
        bool bSort = false;
        ar >> bSort;
        m_transparencySort = bSort ? 1 : 0;
        m_persistedFlag2 = m_persistedFlag3 = true;
    }
    else
    {
        if (s >= 19)
            readInt(m_transparencySort);
        if (s >= 20)
            ar >> m_persistedFlag2 >> m_persistedAngle;
        if (s >= 21)
            ar >> m_persistedFlag3;
        // Schema 20 stores the first flag and schemas 21 and 22 both. They are read above to keep
        // the archive in step, but end up true all the same; the sort and the angle are kept as
        // read.
        if (s <= 22)
            m_persistedFlag2 = m_persistedFlag3 = true;
    }
    if (s == 23 || s == 24)
    {
        // The value has no field; reading it brings the archive to the next item.
        bool bDiscarded = false;
        ar >> bDiscarded;
    }
    if (s >= 27)
        ar >> m_lockedColor;
    if (s >= 32)
        ar >> m_displayWatermarks;
    // Schema 33 carries a setting of the model here, read even when GetModel gives null so that
    // the archive stays in step. Schema 34 has neither this flag nor the alpha.
    if (s == 33)
    {
        bool bMipMaps = false;
        ar >> bMipMaps;
        if (CKorvantaModel* pModel = GetModel())
            pModel->SetUseMipMaps(bMipMaps);
    }
    else if (s >= 35)
    {
        ar >> m_modelTransparencyAlpha;
    }
}

// ---- validity

int CRenderingOptions::CheckOwnValidity(int mode, CValidityStatusMap* pStatuses)
{
    if (mode == 2)
        return 0;
    const CLazyEntityDescription description(this);
    bool bLeft = false;
    // Reports a bad value and repairs it in fix mode.
    const auto check = [&](bool bBad, UINT message, const auto& repair)
    {
        if (!bBad)
            return;
        AppendToMessageLog(message, static_cast<LPCTSTR>(description));
        // The message is logged before this decision, so repaired values show up in the log too.
        // The repair writes the field directly and posts nothing, but the change is recorded
        // first, with or without an owner.
        if (ReportValidityFix(this, mode))
        {
            RecordChange(true);
            repair();
        }
        else
        {
            bLeft = true;
        }
    };
    // The unsigned cast lets one comparison catch both ends: -1 turns into 4294967295 and fails
    // just as 6 does. A bad mode, edge type or sort goes back to its value from SetDefaults.
    check(static_cast<unsigned>(m_renderMode) > 5, 21808u, [&] { m_renderMode = 2; });
    check(static_cast<unsigned>(m_edgeDisplayMode) > 2, 21809u, [&] { m_edgeDisplayMode = 1; });
    check(static_cast<unsigned>(m_edgeColorMode) > 2, 21810u, [&] { m_edgeColorMode = 1; });
    check(static_cast<unsigned>(m_edgeType) > 1, 21811u, [&] { m_edgeType = 0; });
    check(static_cast<unsigned>(m_faceColorMode) > 1, 21811u, [&] { m_faceColorMode = 0; });
    // One bad distance resets both and turns fog off. When both are NaN and the first is repaired,
    // the second check finds -1.0 and stays quiet; if the repair is refused, both are reported.
    const auto noFog = [&]
    {
        m_displayFog = false;
        m_fogStartDist = -1.0;
        m_fogEndDist = -1.0;
    };
    check(!std::isfinite(m_fogStartDist), 21813u, noFog);
    check(!std::isfinite(m_fogEndDist), 21813u, noFog);
    // A bad fade is repaired to 0.0, not to the 0.75 or 0.5 of SetDefaults.
    check(!IsFraction(m_inactiveFade), 21814u, [&] { m_inactiveFade = 0.0; });
    check(!IsFraction(m_instanceFade), 21815u, [&] { m_instanceFade = 0.0; });
    check(static_cast<unsigned>(m_transparencySort) > 2, 21816u, [&] { m_transparencySort = 0; });
    check(!std::isfinite(m_persistedAngle), 21817u, [&] { m_persistedAngle = 0.0; });
    // Zero also covers the case where everything found was repaired; one refused repair is enough
    // to set status 1.
    return bLeft ? SetValidityStatus(this, 1, pStatuses) : 0;
}
