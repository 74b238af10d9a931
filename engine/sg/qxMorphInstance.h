// Morphing: a morph base holds a rest shape and, per target, sparse lists of vertex indices with
// position and normal displacements; a morph instance draws a private copy of the base's vertices
// moved by the weighted targets, rebuilt when a weight changes. The second instance class leaves
// the vertex work to a morphed geometry attribute and only hands it the active targets.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObjectList.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Math
{
class qxVec3fList;
class qxVec3fListList;
} // namespace Qon::Math

namespace Qon::Gfx
{
class qxVertexArray;
class qxIndexArray;
class qxPrimLengthArray;
} // namespace Qon::Gfx

namespace Qon::Attrs
{
class qxMorphedGeometryAttr;
}

namespace Qon::Sg
{

class qxBitMask;
class qxMorphSequence;

// Closes every index list of a morph target.
constexpr int kMorphIndexEnd = 1 << 30;

class qxMorphBase : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxMorphBase)
public:
    qxMorphBase() {}

    virtual bool configurePrimitive(Gfx::QX_GFX_DRAW type, unsigned int count, unsigned int offset);
    virtual void setPrimitiveLength(unsigned int index, unsigned int length);
    virtual unsigned int getPrimitiveLength(unsigned int index);

    // Only while the base has no targets: n targets, each without lists.
    void setMaxCoefficients(int n);
    // The lists are shared, not copied. Index setters append the end marker; once both lists of a
    // target fit, indices out of order are sorted together with their displacements.
    void setPositionIndexArray(int target, Core::qxIntList* indices);
    void setPositionDisplacementVec(int target, Math::qxVec3fList* displacements);
    void setNormalIndexArray(int target, Core::qxIntList* indices);
    void setNormalDisplacementVec(int target, Math::qxVec3fList* displacements);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_vertexArray = nullptr;
    static inline Core::qxMetaField* k_indexArray = nullptr;
    static inline Core::qxMetaField* k_vertCount = nullptr;
    static inline Core::qxMetaField* k_coefCount = nullptr;
    static inline Core::qxMetaField* k_posDispList = nullptr;
    static inline Core::qxMetaField* k_posIndexList = nullptr;
    static inline Core::qxMetaField* k_normDispList = nullptr;
    static inline Core::qxMetaField* k_normIndexList = nullptr;
    static inline Core::qxMetaField* k_primType = nullptr;
    static inline Core::qxMetaField* k_numPrims = nullptr;
    static inline Core::qxMetaField* k_offset = nullptr;
    static inline Core::qxMetaField* k_primLengths = nullptr;
    static inline Core::qxMetaField* k_stripLengths = nullptr;

    Gfx::qxVertexArray* _vertexArray; // the rest shape
    Gfx::qxIndexArray* _indexArray;
    int _vertCount;
    int _coefCount; // targets
    Math::qxVec3fListList* _posDispList;
    Core::qxIntListList* _posIndexList; // ascending, closed by kMorphIndexEnd
    Math::qxVec3fListList* _normDispList;
    Core::qxIntListList* _normIndexList;
    int _primType; // QX_GFX_DRAW
    unsigned int _numPrims;
    unsigned int _offset;
    Core::qxUnsignedIntList* _primLengths;
    Gfx::qxPrimLengthArray* _stripLengths;

private:
    void sortTarget(Core::qxIntListList* indexLists, Math::qxVec3fListList* displacementLists, int target);
    void setIndexArray(Core::qxIntListList* indexLists, Math::qxVec3fListList* displacementLists, int target,
                       Core::qxIntList* indices);
    void setDisplacements(Core::qxIntListList* indexLists, Math::qxVec3fListList* displacementLists,
                          int target, Math::qxVec3fList* displacements);
};

class qxMorphInstance : public qxGeometry
{
    QX_DECLARE_SG_CLASS(qxMorphInstance)
public:
    qxMorphInstance() {}

    void postFileRead() override;
    // Moves a private copy of the base, which the instance draws from then on.
    void transform(const Math::qxMatrix44f& m) override;

    void setBase(qxMorphBase* base);
    qxMorphBase* getBase() const { return _base; }
    void setMorphSequence(qxMorphSequence* sequence);
    qxMorphSequence* getMorphSequence() const { return _morphSeq; }
    void update(long long time);
    void update();
    // Makes the weight lists when missing; true when a weight below count changed since the last
    // rebuild.
    bool updateCoef(int count);
    void rebuildVA();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_base = nullptr;
    static inline Core::qxMetaField* k_coef = nullptr;
    static inline Core::qxMetaField* k_oldCoef = nullptr;
    static inline Core::qxMetaField* k_coefSource = nullptr;
    static inline Core::qxMetaField* k_dirty = nullptr;
    static inline Core::qxMetaField* k_morphVa = nullptr;
    static inline Core::qxMetaField* k_morphSeq = nullptr;
    static inline Core::qxMetaField* k_privateBase = nullptr;
    static inline Core::qxMetaField* k_dirtyNormal = nullptr;

    qxMorphBase* _base;
    Core::qxFloatList* _coef;
    Core::qxFloatList* _oldCoef;
    Core::qxUnsignedCharList* _coefSource;
    qxBitMask* _dirty; // positions rewritten in the current rebuild
    Gfx::qxVertexArray* _morphVa;
    qxMorphSequence* _morphSeq;
    qxMorphBase* _privateBase;
    qxBitMask* _dirtyNormal;

private:
    // Weights, last weights and sources of every target of the base, all zero.
    void makeWeightLists();
};

class qxMorphInstance2 : public qxGeometry
{
    QX_DECLARE_SG_CLASS(qxMorphInstance2)
public:
    qxMorphInstance2() {}

    bool isTransformable() const override;
    void update(long long time);
    // Hands the weights above 5e-7 in magnitude, with their indices, to every morph data of the
    // morphed geometry.
    void updateCoefficientList();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_coefficient = nullptr;
    static inline Core::qxMetaField* k_nonNullCoefficientIndex = nullptr;
    static inline Core::qxMetaField* k_morphSequence = nullptr;
    static inline Core::qxMetaField* k_morphGeometry = nullptr;

    Core::qxFloatList* _coefficient;
    Core::qxIntList* _nonNullCoefficientIndex;
    qxMorphSequence* _morphSequence;
    Attrs::qxMorphedGeometryAttr* _morphGeometry;
};

// Whether entry k is below entry k + 1 for every k below n - 1.
bool isSortedList(Core::qxIntList* list, int n);
// Sorts indices[first..last] ascending, making every exchange in the vectors too.
void sortQuick(Core::qxIntList* indices, Math::qxVec3fList* vectors, int first, int last);

QX_TRAVERSAL_RETURN qxCommonTraverseMorphInstance(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCommonTraverseMorphInstance2(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
