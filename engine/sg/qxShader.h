// Multi-pass shader nodes. qxShader keeps per-pass attribute lists, matrices and on/off bits on the
// node itself. qxShader2 is the configure / update / shade protocol; qxSimpleShader implements it
// by handing the work to a processor that walks a qxShaderData record of per-pass override lists
// and node lists.
#pragma once

#include "engine/attrs/qxAttrList.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxModelViewMatrixAttr;
class qxModelViewMatrixAttrList;
} // namespace Qon::Attrs
namespace Qon::Gfx
{
class qxCapabilityManager;
}
namespace Qon::Math
{
class qxMatrix44fList;
}
namespace Qon::Utils
{
class qxDataPumpInfo;
class qxDataPumpManager;
} // namespace Qon::Utils

namespace Qon::Sg
{

class qxBitMask;
class qxCommonTraversal;
class qxShaderProcessor;

class qxShader : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxShader)
public:
    enum CHILD_MODE
    {
        ONE_PER_PASS = 0,
        ALL_PER_PASS = 1
    };

    qxShader() {}

    void userInstantiate(bool fromFile) override;
    void reset() override;
    bool isChildrenOrdered() const override;

    int getPassCount() const;
    // New passes get empty lists; every matrix becomes zero, every model-view attribute is dropped
    // and every pass is switched on.
    void setPassCount(int n);
    Attrs::qxAttrList* getPassAttrs(int pass) const;
    Attrs::qxAttr* getAttr(int pass, int i) const;
    void appendAttr(int pass, Attrs::qxAttr* attr);
    bool getPassState(int pass) const;
    void setPassState(int pass, bool on);
    Math::qxMatrix44f* getMatrix(int pass) const;
    void setMatrix(int pass, const Math::qxMatrix44f* m);
    Attrs::qxModelViewMatrixAttr* getModelViewMatrix(int pass) const;
    void removeAllPasses();

    static Core::qxMetaEnum* getCHILD_MODEMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_attrLists = nullptr;
    static inline Core::qxMetaField* k_defaultPass = nullptr;
    static inline Core::qxMetaField* k_passInherit = nullptr;
    static inline Core::qxMetaField* k_transformList = nullptr;
    static inline Core::qxMetaField* k_mvmList = nullptr;
    static inline Core::qxMetaField* k_passMask = nullptr;
    static inline Core::qxMetaField* k_childMode = nullptr;

    Attrs::qxAttrListList* _attrLists;
    int _defaultPass;
    bool _passInherit;
    Math::qxMatrix44fList* _transformList;
    Attrs::qxModelViewMatrixAttrList* _mvmList;
    qxBitMask* _passMask;
    int _childMode;
};

class qxShader2 : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxShader2)
public:
    qxShader2() {}

    void userInstantiate(bool fromFile) override;
    void reset() override;

    virtual bool configureRequired();
    virtual bool configure(Gfx::qxCapabilityManager* capabilities) = 0;
    virtual void update(qxCommonTraversal* traversal);
    virtual QX_TRAVERSAL_RETURN shade(qxCommonTraversal* traversal) = 0;
    virtual bool isTransparent() const;
    virtual void setRenderPackageState(bool on);
    virtual bool getRenderPackageState() const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_isTransparent = nullptr;
    static inline Core::qxMetaField* k_configured = nullptr;
    static inline Core::qxMetaField* k_useRenderPackage = nullptr;

    bool _isTransparent;
    bool _configured;
    bool _useRenderPackage;
};

class qxShaderData : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxShaderData)
public:
    qxShaderData() {}

    void postFileRead() override;

    virtual void setPassCount(int n);
    virtual void appendPass(Attrs::qxAttrList* push, Attrs::qxAttrList* pop, qxNodeList* children);
    virtual void removeAll();

    int getPassCount() const;
    // Entry access: the pass must be below the pass count.
    Attrs::qxAttrList* getPushList(int pass) const;
    Attrs::qxAttrList* getPopList(int pass) const;
    qxNodeList* getChildList(int pass) const;
    void setPushList(int pass, Attrs::qxAttrList* list);
    void setPopList(int pass, Attrs::qxAttrList* list);
    void setChildList(int pass, qxNodeList* list);
    void setDataPumps(Utils::qxDataPumpInfo* pumps);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_attrPushLists = nullptr;
    static inline Core::qxMetaField* k_attrPopLists = nullptr;
    static inline Core::qxMetaField* k_dataPumps = nullptr;
    static inline Core::qxMetaField* k_childLists = nullptr;

    Attrs::qxAttrListList* _attrPushLists;
    Attrs::qxAttrListList* _attrPopLists;
    Utils::qxDataPumpInfo* _dataPumps;
    qxNodeListList* _childLists;
};

// Rebuilt at run time and never stored.
class qxTransientShaderData : public qxShaderData
{
    QX_DECLARE_SG_CLASS(qxTransientShaderData)
public:
    qxTransientShaderData() {}

    static void dazRegisterInitialize();
};

class qxSimpleShader : public qxShader2
{
    QX_DECLARE_SG_CLASS(qxSimpleShader)
public:
    qxSimpleShader() {}

    bool configureRequired() override;
    bool configure(Gfx::qxCapabilityManager* capabilities) override;
    void update(qxCommonTraversal* traversal) override;
    QX_TRAVERSAL_RETURN shade(qxCommonTraversal* traversal) override;

    virtual void setShaderData(qxShaderData* data);
    virtual void setShaderProcessor(qxShaderProcessor* processor);

    // A pass at or beyond the mask's bit count counts as on.
    bool getPassState(int pass) const;
    // Growing the mask to reach the pass sets every new bit first.
    void setPassState(int pass, bool on);
    qxShaderData* getShaderData() const { return _shaderData; }
    qxShaderProcessor* getShaderProcessor() const { return _processor; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_shaderData = nullptr;
    static inline Core::qxMetaField* k_processor = nullptr;
    static inline Core::qxMetaField* k_passMask = nullptr;
    static inline Core::qxMetaField* k_dataPumpManager = nullptr;

    qxShaderData* _shaderData;
    qxShaderProcessor* _processor;
    qxBitMask* _passMask;
    Utils::qxDataPumpManager* _dataPumpManager;
};

// The strategy of a simple shader; the base draws the data record's passes as they are.
class qxShaderProcessor : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxShaderProcessor)
public:
    qxShaderProcessor() {}

    virtual bool configureRequired(qxSimpleShader* shader);
    virtual bool configure(qxSimpleShader* shader, Gfx::qxCapabilityManager* capabilities);
    virtual void update(qxSimpleShader* shader, qxCommonTraversal* traversal);
    virtual QX_TRAVERSAL_RETURN shade(qxSimpleShader* shader, qxCommonTraversal* traversal);
};

QX_TRAVERSAL_RETURN qxCommonTraverseShader(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseShader2(qxTraversal* traversal, Core::qxObject* node);
// Ends a compile traversal at the first shader: what a shader draws cannot be compiled.
QX_TRAVERSAL_RETURN qxCompileTraverseShader(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
