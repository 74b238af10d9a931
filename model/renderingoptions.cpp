/*
 * Holds the display settings of a model, or of a copy kept elsewhere, and announces changes to the
 * live ones. The setters go through Change, which ignores equal values and, only when m_pOwner is
 * set, records undo and posts a numbered notification. Construction, copying and defaults write
 * the fields directly and leave m_pOwner alone or null, so they are silent. The component
 * highlight preference stands apart: it is one value for the whole process, kept in the profile
 * and cached in a static.
 */
#include "model/renderingoptions.h"

#include <utility>

#include "common/utils/notificationcenter.h"
#include "macapp/cppwrapper/profile.h"

using tavrel::utils::CColor;

IMPLEMENT_DYNCREATE(CRenderingOptions, CEntity)

namespace {

constexpr CColor kBlack(0, 0, 0, 255);
constexpr CColor kYellow(255, 255, 0, 255);
constexpr CColor kRed(255, 0, 0, 255);

int s_useNewComponentHighlight = -1; // not read yet

} // namespace

// Without an owner the setters store silently; undo and notifications begin once m_pOwner is set.
CRenderingOptions::CRenderingOptions() : m_pOwner(nullptr)
{
    SetDefaults();
}

// The owner is not copied, so changing a copy never touches the undo of the model it was taken
// from.
CRenderingOptions::CRenderingOptions(const CRenderingOptions& other)
    : CEntity(other), m_pOwner(nullptr), m_displayColorByLayer(other.m_displayColorByLayer),
      m_drawHidden(other.m_drawHidden), m_edgeColorMode(other.m_edgeColorMode), m_backgroundColor(other.m_backgroundColor),
      m_foregroundColor(other.m_foregroundColor),
      m_highlightColor(other.m_highlightColor), m_lockedColor(other.m_lockedColor),
      m_inactiveHidden(other.m_inactiveHidden), m_instanceHidden(other.m_instanceHidden),
      m_displaySketchAxes(other.m_displaySketchAxes), m_sectionDisplayFlags(other.m_sectionDisplayFlags),
      m_sectionActiveColor(other.m_sectionActiveColor), m_sectionInactiveColor(other.m_sectionInactiveColor),
      m_sectionDefaultCutColor(other.m_sectionDefaultCutColor), m_sectionCutWidth(other.m_sectionCutWidth),
      m_sectionFillColor(other.m_sectionFillColor)
{
    m_modelTransparency = other.m_modelTransparency;
    m_materialTransparency = other.m_materialTransparency;
    m_transparencyFactor = other.m_transparencyFactor;
}

void CRenderingOptions::SetDefaults()
{
    m_displayColorByLayer = false;
    m_drawHidden = false;
    m_edgeColorMode = 1;
    // These two stay at CColor(); their getters replace a colour whose RGBA value is 0.
    m_backgroundColor = CColor();
    m_foregroundColor = CColor();
    m_highlightColor = kYellow;
    m_lockedColor = kRed;
    m_inactiveHidden = false;
    m_instanceHidden = false;
    m_modelTransparency = false;
    m_materialTransparency = true;
    m_transparencyFactor = 0.5;
    m_displaySketchAxes = true;
    // The flags are bits of one int, so SetSectionDisplayFlags replaces them all at once.
    m_sectionDisplayFlags = kSectionDisplayPlanes | kSectionDisplayCuts;
    m_sectionActiveColor = CColor(102, 110, 141, 255);
    m_sectionInactiveColor = CColor(192, 192, 192, 255);
    m_sectionDefaultCutColor = kRed;
    m_sectionCutWidth = 4;
    // Alpha 51 of 255 makes the fill 20 percent opaque.
    m_sectionFillColor = CColor(204, 204, 204, 51);
}

CEntity* CRenderingOptions::Clone() const
{
    return new CRenderingOptions(*this);
}

// Exchanges contents without undo or notification. m_pOwner is not swapped, so the live settings
// remain the live ones.
void CRenderingOptions::Swap(CEntity& other)
{
    CEntity::Swap(other);
    // The base part has changed sides by now; with an entity of another type the swap ends there.
    auto* pOther = dynamic_cast<CRenderingOptions*>(&other);
    if (pOther == nullptr)
        return;
    std::swap(m_displayColorByLayer, pOther->m_displayColorByLayer);
    std::swap(m_drawHidden, pOther->m_drawHidden);
    std::swap(m_edgeColorMode, pOther->m_edgeColorMode);
    std::swap(m_backgroundColor, pOther->m_backgroundColor);
    std::swap(m_foregroundColor, pOther->m_foregroundColor);
    std::swap(m_highlightColor, pOther->m_highlightColor);
    std::swap(m_lockedColor, pOther->m_lockedColor);
    std::swap(m_inactiveHidden, pOther->m_inactiveHidden);
    std::swap(m_instanceHidden, pOther->m_instanceHidden);
    std::swap(m_modelTransparency, pOther->m_modelTransparency);
    std::swap(m_materialTransparency, pOther->m_materialTransparency);
    std::swap(m_transparencyFactor, pOther->m_transparencyFactor);
    std::swap(m_displaySketchAxes, pOther->m_displaySketchAxes);
    std::swap(m_sectionDisplayFlags, pOther->m_sectionDisplayFlags);
    std::swap(m_sectionActiveColor, pOther->m_sectionActiveColor);
    std::swap(m_sectionInactiveColor, pOther->m_sectionInactiveColor);
    std::swap(m_sectionDefaultCutColor, pOther->m_sectionDefaultCutColor);
    std::swap(m_sectionCutWidth, pOther->m_sectionCutWidth);
}

CKorvantaModel* CRenderingOptions::GetModel() const
{
    return m_pOwner != nullptr ? m_pOwner : CEntity::GetModel();
}

int CRenderingOptions::GetEntityType() const
{
    return KVR_RenderingOptions;
}

// The order matters: undo is recorded while the field still holds the old value, and observers are
// told once it holds the new one. An equal value leaves no trace.
template <typename T> void CRenderingOptions::Change(T& field, T value, int code)
{
    if (field == value)
        return;
    // Only the model's live settings are part of the model's undo; copies in scenes and styles are not.
    if (m_pOwner != nullptr)
        RecordChange(true);
    field = value;
    if (m_pOwner != nullptr) {
        // The payload is a local, so its address must not be kept after the notification. It
        // carries the code and the options, not the old value.
        RenderingOptionsChange change{code, this};
        CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &change);
    }
}

// The last argument tells observers what changed. Code 27 serves both SetInactiveHidden and
// SetInstanceHidden, so an observer of it has to read both flags.
void CRenderingOptions::SetDisplayColorByLayer(bool bOn) { Change(m_displayColorByLayer, bOn, 16); }
void CRenderingOptions::SetDrawHidden(bool bOn) { Change(m_drawHidden, bOn, 26); }
void CRenderingOptions::SetEdgeColorMode(int mode) { Change(m_edgeColorMode, mode, 5); }
void CRenderingOptions::SetInactiveHidden(bool bOn) { Change(m_inactiveHidden, bOn, 27); }
void CRenderingOptions::SetInstanceHidden(bool bOn) { Change(m_instanceHidden, bOn, 27); }
void CRenderingOptions::SetBackgroundColor(CColor color) { Change(m_backgroundColor, color, 12); }
void CRenderingOptions::SetForegroundColor(CColor color) { Change(m_foregroundColor, color, 13); }
void CRenderingOptions::SetHighlightColor(CColor color) { Change(m_highlightColor, color, 14); }
void CRenderingOptions::SetLockedColor(CColor color) { Change(m_lockedColor, color, 34); }
void CRenderingOptions::SetModelTransparency(bool bOn) { Change(m_modelTransparency, bOn, 38); }
void CRenderingOptions::SetMaterialTransparency(bool bOn) { Change(m_materialTransparency, bOn, 39); }
void CRenderingOptions::SetDisplaySketchAxes(bool bOn) { Change(m_displaySketchAxes, bOn, 35); }
void CRenderingOptions::SetSectionDisplayFlags(int flags) { Change(m_sectionDisplayFlags, flags, 25); }
void CRenderingOptions::SetSectionActiveColor(CColor color) { Change(m_sectionActiveColor, color, 40); }
void CRenderingOptions::SetSectionInactiveColor(CColor color) { Change(m_sectionInactiveColor, color, 41); }
void CRenderingOptions::SetSectionDefaultCutColor(CColor color) { Change(m_sectionDefaultCutColor, color, 42); }

void CRenderingOptions::SetSectionCutWidth(int width)
{
    if (width == m_sectionCutWidth)
        return;
    // Clamps to 1 to 20 instead of refusing: 0 becomes 1 and 25 becomes 20. If the width is
    // already 20, a request for 25 reaches Change as 20 and does nothing.
    Change(m_sectionCutWidth, width < 1 ? 1 : (width > 20 ? 20 : width), 43);
}

// An RGBA value of 0 means no colour was chosen, and white is used. Opaque black has alpha 255, so
// it is not 0 and is returned as it is.
CColor CRenderingOptions::GetBackgroundColor() const
{
    return m_backgroundColor.GetRGBA() == 0 ? CColor(255, 255, 255, 255) : m_backgroundColor;
}

// The same rule as for the background, with black as the substitute, so unset colours still give a
// readable contrast.
CColor CRenderingOptions::GetForegroundColor() const
{
    return m_foregroundColor.GetRGBA() == 0 ? kBlack : m_foregroundColor;
}

bool CRenderingOptions::UseNewComponentHighlight()
{
    // The profile is read on the first call and the result kept, so a change made to the profile
    // by other means is not noticed. Without a stored entry the default of 1 turns the highlight
    // on.
    if (s_useNewComponentHighlight < 0)
        s_useNewComponentHighlight = GetProfileInt(u"Preferences", u"UseNewComponentHighlight", 1);
    // Only 1 counts as on; a stored 2 gives false.
    return s_useNewComponentHighlight == 1;
}

void CRenderingOptions::SetUseNewComponentHighlight(int value)
{
    // Updating the cache as well lets the next UseNewComponentHighlight answer with the new value
    // without reading the profile again.
    s_useNewComponentHighlight = value;
    WriteProfileInt(u"Preferences", u"UseNewComponentHighlight", value);
}
