// CRenderingOptions: the display settings a view draws with. The model root owns the live instance;
// a setting of that instance announces its change with "Rendering Options Change".
#pragma once

#include "common/utils/color.h"
#include "model/entity.h"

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

class CRenderingOptions : public CEntity
{
    DECLARE_DYNCREATE(CRenderingOptions)

public:
    CRenderingOptions();
    CRenderingOptions& operator=(const CRenderingOptions&) = delete;

    CEntity* Clone() const override;
    void Swap(CEntity& other) override;
    CKorvantaModel* GetModel() const override;
    int GetEntityType() const override;

    void SetDefaults();
    // The model whose live settings these are; only an owned instance posts its changes.
    void SetOwner(CKorvantaModel* pModel) { m_pOwner = pModel; }

    bool GetDisplayColorByLayer() const { return m_displayColorByLayer; }
    void SetDisplayColorByLayer(bool bOn);
    bool GetDrawHidden() const { return m_drawHidden; }
    void SetDrawHidden(bool bOn);
    // "EdgeColorMode": 0 by material, 1 foreground colour (default), 2 by axis.
    int GetEdgeColorMode() const { return m_edgeColorMode; }
    void SetEdgeColorMode(int mode);
    bool GetInactiveHidden() const { return m_inactiveHidden; }
    void SetInactiveHidden(bool bOn);
    bool GetInstanceHidden() const { return m_instanceHidden; }
    void SetInstanceHidden(bool bOn);
    // BackgroundColor, or white when unset.
    tavrel::utils::CColor GetBackgroundColor() const;
    void SetBackgroundColor(tavrel::utils::CColor color);
    // ForegroundColor, or black when unset.
    tavrel::utils::CColor GetForegroundColor() const;
    void SetForegroundColor(tavrel::utils::CColor color);
    tavrel::utils::CColor GetHighlightColor() const { return m_highlightColor; }
    void SetHighlightColor(tavrel::utils::CColor color);
    tavrel::utils::CColor GetLockedColor() const { return m_lockedColor; }
    void SetLockedColor(tavrel::utils::CColor color);
    // "ModelTransparency" (default off), "MaterialTransparency" (default on) and the transparency
    // factor (default 0.5).
    bool GetModelTransparency() const { return m_modelTransparency; }
    void SetModelTransparency(bool bOn);
    bool GetMaterialTransparency() const { return m_materialTransparency; }
    void SetMaterialTransparency(bool bOn);
    double GetTransparencyFactor() const { return m_transparencyFactor; }
    bool GetDisplaySketchAxes() const { return m_displaySketchAxes; }
    void SetDisplaySketchAxes(bool bOn);
    // Section planes (bit 1) and section cuts (bit 2) shown; both by default.
    int GetSectionDisplayFlags() const { return m_sectionDisplayFlags; }
    void SetSectionDisplayFlags(int flags);
    tavrel::utils::CColor GetSectionActiveColor() const { return m_sectionActiveColor; }
    void SetSectionActiveColor(tavrel::utils::CColor color);
    tavrel::utils::CColor GetSectionInactiveColor() const { return m_sectionInactiveColor; }
    void SetSectionInactiveColor(tavrel::utils::CColor color);
    tavrel::utils::CColor GetSectionDefaultCutColor() const { return m_sectionDefaultCutColor; }
    void SetSectionDefaultCutColor(tavrel::utils::CColor color);
    // Clamped to 1..20.
    int GetSectionCutWidth() const { return m_sectionCutWidth; }
    void SetSectionCutWidth(int width);
    // The translucent fill of section plane symbols; no key of its own.
    tavrel::utils::CColor GetSectionFillColor() const { return m_sectionFillColor; }

    // The preference "UseNewComponentHighlight", read once (default 1).
    static bool UseNewComponentHighlight();
    static void SetUseNewComponentHighlight(int value);

protected:
    CRenderingOptions(const CRenderingOptions& other);

private:
    template <typename T> void Change(T& field, T value, int code);

    CKorvantaModel* m_pOwner;
    bool m_displayColorByLayer;
    bool m_drawHidden;
    int m_edgeColorMode;
    tavrel::utils::CColor m_backgroundColor;
    tavrel::utils::CColor m_foregroundColor;
    tavrel::utils::CColor m_highlightColor;
    tavrel::utils::CColor m_lockedColor;
    bool m_inactiveHidden;
    bool m_instanceHidden;
    bool m_modelTransparency;
    bool m_materialTransparency;
    double m_transparencyFactor;
    bool m_displaySketchAxes;
    int m_sectionDisplayFlags;
    tavrel::utils::CColor m_sectionActiveColor;
    tavrel::utils::CColor m_sectionInactiveColor;
    tavrel::utils::CColor m_sectionDefaultCutColor;
    int m_sectionCutWidth;
    tavrel::utils::CColor m_sectionFillColor;
};
