// Render destinations: the surface drawing goes to. qxRenderDestinationAttr describes one and
// creates it in the context on its first apply; qxSetRenderDestinationAttr makes it current (tying
// a texture to a texture destination); qxCopyRenderDestinationAttr copies a rectangle of one into
// a texture or into an image in memory.
#pragma once

#include "engine/attrs/qxAttr.h"

namespace Qon::Core
{
// Declared by name only: this header uses the type just through pointers.
class qxMetaEnum;
}

namespace Qon::Gfx
{
class qxImage;
}

namespace Qon::Attrs
{

class qxTextureAttr;

// Describes one destination and owns it, except in USE_DEFAULT mode. The handle, the create mode
// and _vc belong together: reset uses all three to decide whether there is something to destroy
// and on which context.
class qxRenderDestinationAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxRenderDestinationAttr)
public:
    enum RENDERDESTINATION_CREATE_MODE
    {
        RENDERDESTINATION_CREATE_MODE_INHERIT = 0,    // size and depths of the current destination
        RENDERDESTINATION_CREATE_MODE_AUTONOMOUS = 1, // the fields as set
        RENDERDESTINATION_CREATE_MODE_USE_DEFAULT = 2 // the current destination itself, not owned
    };
    enum RENDERDESTINATION_TEXTURE_CREATE_MODE
    {
        // Matters only for a texture destination whose texture has no id: AUTO_CREATE lets the
        // context supply one, while USE_SPECIFIED leaves the destination unselected until the
        // texture has an id.
        RENDERDESTINATION_TEXTURE_CREATE_MODE_AUTO_CREATE = 0,
        RENDERDESTINATION_TEXTURE_CREATE_MODE_USE_SPECIFIED = 1
    };

    qxRenderDestinationAttr() {}

    // Calls reset, so a created destination does not outlive its attribute.
    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override;

    static Core::qxMetaEnum* getRENDERDESTINATION_CREATE_MODEMetaEnum();
    static Core::qxMetaEnum* getRENDERDESTINATION_TEXTURE_CREATE_MODEMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_iCreateMode = nullptr;
    static inline Core::qxMetaField* k_iTexCreateMode = nullptr;
    static inline Core::qxMetaField* k_iRDHandle = nullptr;
    static inline Core::qxMetaField* k_bEnabled = nullptr;
    static inline Core::qxMetaField* k_iPrevRDHandle = nullptr;
    static inline Core::qxMetaField* k_pTex = nullptr;
    static inline Core::qxMetaField* k_iType = nullptr;
    static inline Core::qxMetaField* k_iSizeX = nullptr;
    static inline Core::qxMetaField* k_iSizeY = nullptr;
    static inline Core::qxMetaField* k_iColorBitCount = nullptr;
    static inline Core::qxMetaField* k_iAlphaBitCount = nullptr;
    static inline Core::qxMetaField* k_iDepthBitCount = nullptr;
    static inline Core::qxMetaField* k_iStencilBitCount = nullptr;
    // Passed to qxSetReference when _vc changes; assigning _vc directly would bypass the counting.
    static inline Core::qxMetaField* k_vc = nullptr;

    int _iCreateMode;    // RENDERDESTINATION_CREATE_MODE
    int _iTexCreateMode; // RENDERDESTINATION_TEXTURE_CREATE_MODE
    int _iRDHandle;      // negative: not created
    // While false, apply neither creates a destination nor touches the other fields.
    bool _bEnabled;
    // The destination that was current at the last effective apply; -1 before that.
    int _iPrevRDHandle;
    // Used by qxSetRenderDestinationAttr for texture destinations; if null, nothing is selected.
    qxTextureAttr* _pTex;
    int _iType; // QX_GFX_RENDERDESTINATION_TYPE; 2 renders into _pTex
    // Input in AUTONOMOUS mode. In the other modes apply overwrites the sizes and the bit counts
    // below when it has no handle yet.
    int _iSizeX;
    int _iSizeY;
    int _iColorBitCount;
    int _iAlphaBitCount;
    int _iDepthBitCount;
    int _iStencilBitCount;
    Gfx::qxVisualContext* _vc; // counted; the context holding the destination
};

// Selects the destination of a description that several of these attributes may share. Its
// destructor therefore resets the description only when no other holder is left.
class qxSetRenderDestinationAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxSetRenderDestinationAttr)
public:
    qxSetRenderDestinationAttr() {}

    void userDestruct() override;
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    void reset() override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_pRDAttr = nullptr;

    // If null, apply does nothing, and synchronizeDefault creates a description.
    qxRenderDestinationAttr* _pRDAttr;
};

// Holds the source, the target and the rectangle of one copy. Each apply copies again; nothing is
// remembered between calls.
class qxCopyRenderDestinationAttr : public qxVisualAttribute
{
    QX_DECLARE_ATTRS_CLASS(qxCopyRenderDestinationAttr)
public:
    enum CopyType
    {
        NOT_SET = 0,
        FROM_RENDERDESTINATION_TO_TEXTURE = 1,
        FROM_RENDERDESTINATION_TO_MEMORY = 2,
        // The two depth values can be stored and named, but apply copies nothing for them.
        FROM_RENDERDESTINATION_DEPTH_TO_TEXTURE = 3,
        FROM_RENDERDESTINATION_DEPTH_TO_MEMORY = 4
    };

    qxCopyRenderDestinationAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS

    static Core::qxMetaEnum* getCopyTypeMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_copyType = nullptr;
    static inline Core::qxMetaField* k_pRDAttr = nullptr;
    static inline Core::qxMetaField* k_pImage = nullptr;
    static inline Core::qxMetaField* k_pTextureAttr = nullptr;
    static inline Core::qxMetaField* k_sourceX = nullptr;
    static inline Core::qxMetaField* k_sourceY = nullptr;
    static inline Core::qxMetaField* k_destinationX = nullptr;
    static inline Core::qxMetaField* k_destinationY = nullptr;
    static inline Core::qxMetaField* k_sizeW = nullptr;
    static inline Core::qxMetaField* k_sizeH = nullptr;

    int _copyType; // CopyType
    // Source of the copy; null means the current destination at the time of apply.
    qxRenderDestinationAttr* _pRDAttr;
    // Target for copies to memory only.
    Gfx::qxImage* _pImage;
    // Target for copies to a texture; if null, that copy is skipped.
    qxTextureAttr* _pTextureAttr;
    int _sourceX;
    int _sourceY;
    // Position inside the texture, used only when copying to one.
    int _destinationX;
    int _destinationY;
    int _sizeW;
    int _sizeH;
};

} // namespace Qon::Attrs
