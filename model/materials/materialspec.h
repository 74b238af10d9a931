// A material as the application describes one from outside the model (a colour of the colour panel):
// how a manager's material is found to match it, what a material set up from it gets, and what an
// existing material changed to it gets. The layers above convert their colours into one and hand it
// over in one call; the model does the steps.
#pragma once

#include <functional>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "model/materials/material.h"

class CAttributeContainer;
class CDib;
class CMaterial;
class CMaterialManager;
class CRenderingOptions;

struct CMaterialSpec
{
    // ---- finding
    // The material the description came from: the match when the manager holds it.
    CMaterial* m_pMaterial = nullptr;
    // A named material's description matches the manager's material of its display name, of its type
    // and, for the coloured types, of its colour, with its alpha. Any other matches by colour alone.
    bool m_bNamed = false;
    int m_matchType = kMaterialColor;
    tavrel::utils::CColor m_matchColor;

    // ---- naming: a new material takes the name (made unique in the manager); without one, the
    // manager's next automatic name.
    CString m_name;

    // ---- setting up, in this order
    // Attributes: those of a material the description came from (unless it is the one set up), else
    // copies of these.
    CAttributeContainer* m_pAttributes = nullptr;
    tavrel::utils::CColor m_color;
    // The texture's picture, made as the material is set up: a new bitmap without holders, or one the
    // model holds. Null stops the set-up (the maker says why); no maker, no texture.
    std::function<CDib*()> m_makePicture;
    // The picture's average colour in place of m_color (a pattern).
    bool m_bColorFromPicture = false;
    CString m_textureFile;
    double m_textureXScale = 0.0;
    double m_textureYScale = 0.0;
    // With a texture: kMaterialTexture or kMaterialColorizedTexture (which takes m_colorizeType).
    int m_type = kMaterialColor;
    int m_colorizeType = 0;
    // Below 0.999 the material is transparent by 1 - alpha; else opaque.
    double m_alpha = 1.0;
    // Without a picture the material keeps its texture, a plain one then tinted by the colour (colorized,
    // replacing the hue), as an existing material changed to a colour does; else it loses it.
    bool m_bKeepTexture = false;
};

// The manager's material the spec matches, or null.
CMaterial* FindMaterialForSpec(CMaterialManager* pManager, const CMaterialSpec& spec);
// Sets the material up from the spec; false when the picture could not be made, the material then keeping
// what was set before it.
bool ApplyMaterialSpec(CMaterial* pMaterial, const CMaterialSpec& spec);
// Changes an existing material to the spec as ApplyMaterialSpec does, arms the automatic transparency of
// the options (when given) for a material made transparent, and announces the change (kind 2). True
// when the transparency the material shows changed; false too when the picture could not be made, the
// material then keeping what was set before it and the change not announced as a whole.
bool UpdateMaterialFromSpec(CMaterial* pMaterial, const CMaterialSpec& spec, CRenderingOptions* pOptions);
// Names a new material from the spec.
void NameMaterialFromSpec(CMaterial* pMaterial, const CMaterialSpec& spec, CMaterialManager* pManager);
// The material the spec matches; else a new one set up, named and added to the manager (an undoable
// addition).
CMaterial* MaterialForSpec(CMaterialManager* pManager, const CMaterialSpec& spec);
