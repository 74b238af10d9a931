/*
 * Decides, for drawing elements, whether they are drawn, with which material and under which
 * property values, and gives entities a sort order. The functions keep no state of their own: each
 * call reads the element, its layer, its model and the rendering options afresh, so a result holds
 * only until one of those changes. Null options mean the plain defaults: hidden elements are left
 * out, construction geometry is shown and materials are the elements' own.
 */
#include "render/builders/nodebuilder.h"

#include <cstdlib>
#include <functional>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxRegistry.h"
#include "engine/korvanta/ModelNodes.h"
#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"

namespace korvanta::graphics
{

// Distinct entities never compare equal, so a container sorted this way keeps them apart. Ids
// compare by magnitude: -7 against 5 becomes 7 against 5 and gives 1.
int CompareEntityOrder(const CEntity* a, const CEntity* b)
{
    if (a == b)
        return 0;
    if (!a || !b)
        return a ? 1 : -1;
    unsigned int idA = static_cast<unsigned int>(std::abs(a->GetId()));
    unsigned int idB = static_cast<unsigned int>(std::abs(b->GetId()));
    if (idA != idB)
        return idA < idB ? -1 : 1;
    // Equal magnitudes, such as 4 and -4, fall back to the address; std::less orders unrelated
    // pointers, which a bare < does not guarantee.
    return std::less<const CEntity*>()(a, b) ? -1 : 1;
}

bool NodeBuilder::IsElementVisible(CDrawingElement* element, CRenderingOptions* options)
{
    if (!element)
        return false;
    // The draw-hidden option lifts only the element's own flag; a hidden layer below still hides
    // it.
    if (element->IsHiddenFlag() && !(options && options->GetDrawHidden()))
        return false;
    CLayer* layer = nullptr;
    if (element->IsOnDefaultLayer())
    {
        CKorvantaModel* model = element->GetModel();
        if (!model)
        {
            KV_ASSERT(model != NULL);
            return true;
        }
        CComponent* root = model->GetRootComponent();
        // Inside a definition the default layer means "the instance's layer", decided when drawing.
        if (!root || element->GetParent() != root)
            return true;
        // Directly under the root no instance can supply a layer, so the default layer's own
        // visibility decides.
        CLayerManager* manager = root->GetLayerManager();
        layer = manager ? manager->GetDefaultLayer() : nullptr;
    }
    else
    {
        layer = element->GetLayer();
    }
    return !layer || !layer->IsHidden();
}

CMaterial* NodeBuilder::GetDisplayMaterial(CDrawingElement* element, CRenderingOptions* options)
{
    if (!element)
        return nullptr;
    if (!options || !options->GetDisplayColorByLayer())
        return element->GetMaterial();
    // Null tells the caller that no layer colour is settled here, even if the element has a
    // material of its own.
    if (element->IsOnDefaultLayer())
        return nullptr;
    CLayer* layer = element->GetLayer();
    return layer ? layer->GetMaterial() : nullptr;
}

bool NodeBuilder::UseDisplayList(CComponent* parent_component)
{
    Qon::Core::qxRegistry* registry = Qon::Core::DazCore ? Qon::Core::DazCore->_registry : nullptr;
    if (!registry)
    {
        KV_ASSERT(registry != NULL);
        return false;
    }
    bool use = false;
    registry->getValue(registry->findSection("GFX", true), "useDisplayList", use, false, true);
    if (!use)
        return false;
    if (!parent_component)
    {
        KV_ASSERT(parent_component != NULL);
        return false;
    }
    CKorvantaModel* model = parent_component->GetModel();
    // The active component is refused, so the answer for a component can change whenever the
    // active one does.
    return model && model->GetActiveComponent() != parent_component;
}

void NodeBuilder::GetElementProperty(CDrawingElement* element, Qon::korvanta::EdgeProperty* element_property)
{
    if (!element || !element_property)
    {
        KV_ASSERT((element != NULL) && (element_property != NULL));
        return;
    }
    // This is the element's own material, not GetDisplayMaterial's choice, so colour by layer does
    // not alter the property.
    element_property->material = element->GetMaterial();
    // Null stands for the default layer.
    element_property->layer = element->IsOnDefaultLayer() ? nullptr : element->GetLayer();
    element_property->hidden = element->IsHiddenFlag();
    element_property->highlighted = element->IsSelected();
}

void GetElementProperty(CDrawingElement* element, Qon::korvanta::ComponentInstanceProperty* element_property)
{
    if (!element || !element_property)
    {
        // The caller's property stays as it was, so it should be initialised beforehand.
        KV_ASSERT((element != NULL) && (element_property != NULL));
        return;
    }
    element_property->material = element->GetMaterial();
    element_property->layer = element->IsOnDefaultLayer() ? nullptr : element->GetLayer();
    element_property->hidden = element->IsHiddenFlag();
    element_property->selected = element->IsSelected();
}

bool ConstructionGeometryBuilder::IsVisible(CDrawingElement* element, CRenderingOptions* options)
{
    return IsElementVisible(element, options) && !(options && options->GetHideConstructionGeometry());
}

bool ConstructionGeometryBuilder::IsRelevantNotification(const RenderingOptionsChange* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return false;
    }
    return notification->code == 44;
}

} // namespace korvanta::graphics
