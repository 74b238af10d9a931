/*
 * Keeps a combo box filled with layer names and showing the current layer. Notifications from two
 * centres lead either to a full reload, which ends by selecting the current layer, or to that
 * selection alone. The items are plain names, so selectedLayer goes back from the text to a layer
 * through the layer manager. Loading and lookup both find their model through modelServed, and the
 * box observes changes only between activate and deactivate.
 */
#include "app/modelwindow/layercombobox.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/actions/applicationnotifications.h"
#include "foundation/CString.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "platform/base/notifications.h"

namespace
{

CLayerManager* LayerManagerOf(CKorvantaModel* pModel)
{
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    return pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
}

} // namespace

LayerComboBox::LayerComboBox(platform::Rect frame) : ComboBox(frame) {}

LayerComboBox::~LayerComboBox()
{
    // The registrations made by activate refer to this box, so they have to end before it does.
    deactivate();
}

CKorvantaModel* LayerComboBox::modelServed() const
{
    // The active model is looked up on each call and not stored, so an unbound box follows a
    // switch of models.
    return m_pModel != nullptr ? m_pModel : CKorvantaModel::GetActiveModel();
}

void LayerComboBox::setModel(CKorvantaModel* pModel)
{
    m_pModel = pModel;
    loadLayersFromModel();
}

void LayerComboBox::activate()
{
    // The flag keeps a second call from registering the box twice with either centre.
    if (m_bActive)
        return;
    CNotificationCenter::GetInstance()->AddObserver(notification::kLayerChanged, this);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, [this](const platform::Notification& n) { onModelChanged(const_cast<void*>(n.object)); },
        notification::kModelChanged);
    m_bActive = true;
}

void LayerComboBox::deactivate()
{
    if (!m_bActive)
        return;
    CNotificationCenter::GetInstance()->RemoveObserver(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_bActive = false;
}

void LayerComboBox::OnNotify(const char* name, void* data)
{
    if (name != nullptr && std::strcmp(name, notification::kLayerChanged) == 0)
        onLayerChange(data);
}

void LayerComboBox::onModelChanged(void*)
{
    // A box bound to a model keeps showing it, whichever model becomes active.
    if (m_pModel == nullptr)
        loadLayersFromModel();
}

void LayerComboBox::onLayerChange(void* data)
{
    const auto* pChange = static_cast<const CLayerChangeData*>(data);
    if (pChange == nullptr)
        return;
    // A bound box ignores changes in other models; an unbound one accepts them from any model and
    // rereads the active one.
    if (m_pModel != nullptr && pChange->GetModel() != m_pModel)
        return;
    switch (pChange->m_code)
    {
    case kLayerAdded:
    case kLayerRemoved:
    case kLayerAllDeleted:
    case 5:
    case kLayerRenamed:
        loadLayersFromModel();
        break;
    case kLayerCurrentChanged:
        setSelectedLayer();
        break;
    default:
        break;
    }
}

void LayerComboBox::loadLayersFromModel()
{
    // Clearing comes before the check for a manager, so having no model leaves an empty list and
    // not the previous model's names.
    removeAllItems();
    CLayerManager* pLayers = LayerManagerOf(modelServed());
    if (pLayers == nullptr)
        return;
    std::vector<CString> names;
    for (const CLayer* pLayer : pLayers->GetLayers())
        if (pLayer != nullptr)
            names.push_back(pLayer->GetName());
    // Names that differ only in case keep the manager's order: walls, Axes, WALLS becomes Axes,
    // walls, WALLS.
    std::stable_sort(names.begin(), names.end(),
                     [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    for (const CString& name : names)
        addItemWithObjectValue(name.GetNSString());
    setSelectedLayer();
}

void LayerComboBox::selectLayer(CLayer* pLayer)
{
    if (pLayer == nullptr)
    {
        deselectItemAtIndex(indexOfSelectedItem());
        setStringValue(platform::String());
        return;
    }
    const platform::String name = pLayer->GetName().GetNSString();
    selectItemAtIndex(indexOfItemWithObjectValue(name));
    // The text is set apart from the list selection because selectedLayer reads the text.
    setStringValue(name);
}

void LayerComboBox::setSelectedLayer()
{
    if (CLayerManager* pLayers = LayerManagerOf(modelServed()))
        selectLayer(pLayers->GetCurrentLayer());
}

CLayer* LayerComboBox::selectedLayer()
{
    // The text decides, since it may have been typed; the list selection is then matched to it as
    // a side effect.
    const platform::String text = stringValue();
    selectItemAtIndex(indexOfItemWithObjectValue(text));
    CLayerManager* pLayers = LayerManagerOf(modelServed());
    return pLayers != nullptr ? pLayers->FindLayer(static_cast<LPCTSTR>(CString(text))) : nullptr;
}
