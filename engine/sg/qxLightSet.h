// Lights in the graph: qxLightSet, a leaf holding lights, and qxLightStateSet, a group that
// switches lights on or off for its subtree.
#pragma once

#include "engine/attrs/qxLightAttr.h"
#include "engine/sg/qxNode.h"

namespace Qon::Sg
{

class qxLightSet : public qxNode
{
    QX_DECLARE_SG_CLASS(qxLightSet)
public:
    qxLightSet() {}

    void userInstantiate(bool fromFile) override;
    int getInherantFlags() override;
    // Moves every light's position and direction by the matrix.
    void transform(const Math::qxMatrix44f& m) override;
    void reset() override;

    int getLightCount() const { return _lights ? _lights->getCount() : 0; }
    Attrs::qxLightAttr* getLight(int i) const { return _lights->get(i); }
    void appendLight(Attrs::qxLightAttr* light);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_lights = nullptr;

    Attrs::qxLightList* _lights;
};

class qxLightStateSet : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxLightStateSet)
public:
    qxLightStateSet() {}

    void reset() override;

    int getLightStateAttrCount() const { return _lightEnables ? _lightEnables->getCount() : 0; }
    Attrs::qxLightStateAttr* getLightStateAttr(int i) const { return _lightEnables->get(i); }
    void setLightStateAttrs(Attrs::qxLightStateAttrList* list);
    void appendLightStateAttr(Attrs::qxLightStateAttr* state);

    // Walking from node up through first parents: the light of the first enabled entry of the first
    // light-state set met that has one; null when the root is passed.
    static Attrs::qxLightAttr* findFirstActiveLight(qxNode* node);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_lightEnables = nullptr;

    Attrs::qxLightStateAttrList* _lightEnables;
};

} // namespace Qon::Sg
