// A depth-of-field group: the far part of the scene rendered into a texture and drawn back
// blurred, the near part drawn sharp over it. The effect needs a platform set-up that this
// platform does not offer, so its children are drawn plainly, once, in one compound package.
#pragma once

#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxNonRefCountedAttrList;
class qxModelViewMatrixAttr;
} // namespace Qon::Attrs
namespace Qon::Gfx
{
class qxCapabilityManager;
}

namespace Qon::Sg
{

class qxCommonTraversal;
class qxGeometry;

class qxDOFShader : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxDOFShader)
public:
    qxDOFShader() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    void reset() override;
    // Geometry is not collected by this shader.
    virtual void appendGeometry(qxGeometry* geometry, Attrs::qxModelViewMatrixAttr* matrix);

    void shade(qxCommonTraversal* traversal);
    // False here: the effect's render targets are not set up on this platform.
    bool setupAttrs(Gfx::qxCapabilityManager* capabilities);
    void setupProjMats();
    void setRDSizes();
    void initRDs();
    void initTextures();
    void initMiscAttrs(Gfx::qxCapabilityManager* capabilities);
    void initVAs();
    void initFullTexRect();
    void initQuadTexRect();

    // The platform set-up: not yet tried, and its outcome.
    static bool _bNotSetup;
    static bool _bSetupOK;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bEnabled = nullptr;
    static inline Core::qxMetaField* k_fBlurriness = nullptr;
    static inline Core::qxMetaField* k_fFocusRange = nullptr;
    static inline Core::qxMetaField* k_fHFOV = nullptr;
    static inline Core::qxMetaField* k_fVFOV = nullptr;
    static inline Core::qxMetaField* k_fNearClip = nullptr;
    static inline Core::qxMetaField* k_fFarClip = nullptr;
    static inline Core::qxMetaField* k_fAspectRatio = nullptr;
    static inline Core::qxMetaField* k_bChanged = nullptr;
    static inline Core::qxMetaField* k_fSmallHFOV = nullptr;
    static inline Core::qxMetaField* k_fSmallVFOV = nullptr;
    static inline Core::qxMetaField* k_pTmpAttrList = nullptr;

    bool _bEnabled;
    float _fBlurriness; // the effect runs only above 1
    float _fFocusRange;
    float _fHFOV; // degrees; -1 derives it from the vertical one
    float _fVFOV;
    float _fNearClip;
    float _fFarClip;
    float _fAspectRatio;
    bool _bChanged; // the projections need computing again
    float _fSmallHFOV;
    float _fSmallVFOV;
    Attrs::qxNonRefCountedAttrList* _pTmpAttrList;
};

QX_TRAVERSAL_RETURN qxCommonTraverseDOFShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseDOFShader(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
