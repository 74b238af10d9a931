// IModelView: the interface through which model entities draw and ask the view that shows them for
// its display state (rendering options, the layer and material pushed by enclosing instances, the
// path of instances being drawn, the component-editing context).
#pragma once

#include "common/utils/color.h"

class CDrawingElement;
class CInstancePath;
class CKorvantaModel;
class CLayer;
class CMaterial;
class CRenderingOptions;

class IModelView
{
public:
    virtual ~IModelView() = default;
    virtual CKorvantaModel* GetModel() = 0;
    virtual CRenderingOptions* GetRenderingOptions() = 0;
    // Tops of the layer and material stacks pushed by enclosing instances; null when empty.
    virtual CLayer* GetCurrentLayer() = 0;
    virtual CMaterial* GetCurrentMaterial() = 0;
    // The instances, groups and images being drawn, outermost first; null stands for an empty path.
    virtual const CInstancePath* GetInstancePath() = 0;
    // True when the view is inside a component edit deeper than one level, the element is no instance,
    // group or image, and the rendering options hide inactive parts or other instances.
    virtual bool IsHiddenByEditContext(const CDrawingElement* pElement) = 0;
    virtual void SetColor(const tavrel::utils::CColor& color) = 0;
    // The top of the component colour-mode stack: 0 none, 1 active instance, 2 sibling instance,
    // 3 inactive. Views that never colour components by their edit context stay at 0.
    virtual int GetComponentColorMode() { return 0; }
    bool IsComponentColorModeOn() { return GetComponentColorMode() > 1; }
};
