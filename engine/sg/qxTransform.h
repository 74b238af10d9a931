// Transform nodes: qxTransform places its subtree in space through a matrix (static or driven by a
// transform source), qxTimeTransform1_5 maps the traversal's time for its subtree, and
// qxCompiledTransform is the flat record of one transform in a compiled graph.
#pragma once

#include "engine/attrs/qxAttr.h"
#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/utils/qxDataStack.h"

namespace Qon::Core
{
class qxStringObj;
}

namespace Qon::Sg
{

class qxTransform : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxTransform)
public:
    // The matrix stack the node's matrix applies to.
    enum TARGET
    {
        MODEL_VIEW_MATRIX = 0,
        VERTEX_BLEND_MATRIX_0 = 1,
        VERTEX_BLEND_MATRIX_1,
        VERTEX_BLEND_MATRIX_2,
        VERTEX_BLEND_MATRIX_3,
        VERTEX_BLEND_MATRIX_4,
        VERTEX_BLEND_MATRIX_5,
        VERTEX_BLEND_MATRIX_6,
        VERTEX_BLEND_MATRIX_7,
        TEXTURE_MATRIX_0 = 9,
        TEXTURE_MATRIX = 9,
        TEXTURE_MATRIX_1 = 10,
        TEXTURE_MATRIX_2,
        TEXTURE_MATRIX_3,
        TEXTURE_MATRIX_4,
        TEXTURE_MATRIX_5,
        TEXTURE_MATRIX_6,
        TEXTURE_MATRIX_7
    };

    qxTransform() {}

    void userInstantiate(bool fromFile) override;
    bool isTransformable() const override;
    void transform(const Math::qxMatrix44f& m) override;
    int getInherantFlags() override;
    void reset() override;

    virtual void setMatrix(const Math::qxMatrix44f* m);
    virtual void setTarget(int target);
    // Refreshes the matrix from the transform source at the time (ns); nothing without a source.
    virtual void update(long long time);

    const Math::qxMatrix44f& getMatrix() const { return _m; }
    int getTarget() const { return _target; }
    void setTransformInput(qxTransformSource* source);

    static Core::qxMetaEnum* getTARGETMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_m = nullptr;
    static inline Core::qxMetaField* k_target = nullptr;
    static inline Core::qxMetaField* k_mvm = nullptr;
    static inline Core::qxMetaField* k_transformInput = nullptr;

    Math::qxMatrix44f _m;
    int _target;
    Attrs::qxVisualAttribute* _mvm; // the matrix attribute a rendering traversal last pushed for the node
    qxTransformSource* _transformInput;
};

class qxTransformStack : public Utils::qxTNonRefCountedObjectStack<qxTransform>
{
    QX_DECLARE_SG_CLASS(qxTransformStack)
public:
    qxTransformStack() {}
};

QX_DECLARE_SG_OBJECT_LIST(qxTransformList, Core::qxTObjectList, qxTransform)
QX_DECLARE_SG_OBJECT_LIST(qxTransformListList, Core::qxTObjectList, qxTransformList)
QX_DECLARE_SG_OBJECT_LIST(qxNonRefCountedTransformList, Core::qxTNonRefCountedObjectList, qxTransform)

// The older, abstract form of the time transform, still found in scene files: it reads back as a
// qxTimeTransform1_5.
class qxTimeTransform : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxTimeTransform)
public:
    qxTimeTransform() {}

    virtual void setScaleAsFloat(float scale) = 0;
    virtual float getScaleAsFloat() = 0;
    virtual void setBiasAsLong(long long bias) = 0;
    virtual long long getBiasAsLong() = 0;
    virtual long long getTransformedTime(long long time) = 0;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_scale = nullptr;
    static inline Core::qxMetaField* k_bias = nullptr;

    double _scale;
    double _bias; // seconds
};

class qxTimeTransform1_5 : public qxTimeTransform
{
    QX_DECLARE_SG_CLASS(qxTimeTransform1_5)
public:
    qxTimeTransform1_5() {}

    void makeConcrete(Core::qxMetaObject* storedAs) override;
    void setScaleAsFloat(float scale) override { _scaleFloat = scale; }
    float getScaleAsFloat() override { return _scaleFloat; }
    void setBiasAsLong(long long bias) override { _biasLong = bias; }
    long long getBiasAsLong() override { return _biasLong; }
    // The scaled time, quantised to 2^18 ns, plus the bias.
    long long getTransformedTime(long long time) override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_scaleFloat = nullptr;
    static inline Core::qxMetaField* k_biasLong = nullptr;

    float _scaleFloat;
    long long _biasLong; // ns
};

class qxCompiledTransform : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxCompiledTransform)
public:
    qxCompiledTransform() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_parentIdx = nullptr;
    static inline Core::qxMetaField* k_source = nullptr;
    static inline Core::qxMetaField* k_moIdx = nullptr;
    static inline Core::qxMetaField* k_invJoint = nullptr;
    static inline Core::qxMetaField* k_name = nullptr;
    static inline Core::qxMetaField* k_isNode = nullptr;
    static inline Core::qxMetaField* k_isJointChainStart = nullptr;
    static inline Core::qxMetaField* k_boneIndex = nullptr;

    int _parentIdx;
    qxTransformSource* _source;
    int _moIdx;
    Math::qxMatrix44f* _invJoint;
    Core::qxStringObj* _name;
    bool _isNode;
    bool _isJointChainStart;
    int _boneIndex;
};

QX_DECLARE_SG_OBJECT_LIST(qxCompiledTransformList, Core::qxTObjectList, qxCompiledTransform)

} // namespace Qon::Sg
