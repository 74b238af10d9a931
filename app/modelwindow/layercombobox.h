// LayerComboBox: the toolbar's current-layer box. It lists the layers of its model (or of the
// active model while it has none) by name, without regard to case, and shows the current layer;
// the window controller makes the typed or chosen name current (layerChangeCurrent:).
#pragma once

#include "foundation/notificationcenter.h"
#include "platform/views/combobox.h"

class CKorvantaModel;
class CLayer;

class LayerComboBox : public platform::ComboBox, public IObserver
{
public:
    explicit LayerComboBox(platform::Rect frame = {});
    ~LayerComboBox() override;
    LayerComboBox(const LayerComboBox&) = delete;
    LayerComboBox& operator=(const LayerComboBox&) = delete;

    CKorvantaModel* model() const { return m_pModel; }
    void setModel(CKorvantaModel* pModel);
    // Observes layer changes and the change of the active model until deactivate.
    void activate();
    void deactivate();
    bool isActive() const { return m_bActive; }

    void onModelChanged(void* data);
    // The data is a CLayerChangeData.
    void onLayerChange(void* data);
    void loadLayersFromModel();
    // Null clears the selection and the text.
    void selectLayer(CLayer* pLayer);
    void setSelectedLayer();
    // The layer named by the text; null for none.
    CLayer* selectedLayer();

    bool acceptsFirstResponder() const override { return false; }
    void OnNotify(const char* name, void* data) override;

private:
    CKorvantaModel* modelServed() const;

    CKorvantaModel* m_pModel = nullptr;
    bool m_bActive = false;
};
