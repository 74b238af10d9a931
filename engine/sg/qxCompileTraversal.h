// The walk that compiles a static subtree once: it records every model-view transform as a template
// attribute with a flat record (its parent's index, its animated source), and hands the geometry
// with its state to its sorter, whose display list becomes a compiled graph's attribute list.
#pragma once

#include "engine/sg/qxCommonTraversal.h"

namespace Qon::Attrs
{
class qxBlendMatrixPaletteAttrList;
class qxModelViewMatrixAttrList;
} // namespace Qon::Attrs
namespace Qon::Math
{
class qxAABox;
}

namespace Qon::Sg
{

class qxCompiledTransformList;
class qxEnvironmentMapShader2List;
class qxNonRefCountedTransformList;

class qxCompileTraversal : public qxCommonTraversal
{
    QX_DECLARE_SG_CLASS(qxCompileTraversal)
public:
    qxCompileTraversal() {}

    void userInstantiate(bool fromFile) override;
    void userRelease() override;
    // Starts the record list with the root: an identity model-view template and its record.
    void begin(qxNode* root) override;
    void end(qxNode* root) override;
    // Forgets the recorded templates and transforms.
    void reset() override;

    QX_DECLARE_TRAVERSAL_REGISTRATION

    static Core::qxMetaField* k_mvmList;
    static Core::qxMetaField* k_xformInfoList;
    static Core::qxMetaField* k_moList;
    static Core::qxMetaField* k_containsShader;
    static Core::qxMetaField* k_bound;
    static Core::qxMetaField* k_transformList;
    static Core::qxMetaField* k_isSkin;
    static Core::qxMetaField* k_environmentShader2List;
    static Core::qxMetaField* k_bmpaList;
    static Core::qxMetaField* k_jointBaseMvmIndex;
    static Core::qxMetaField* k_currentBoneIndex;

    static qxTraversalFunctionList* travProcs;

    Attrs::qxModelViewMatrixAttrList* _mvmList; // entry 0 is the root
    qxCompiledTransformList* _xformInfoList;    // parallel to _mvmList
    Utils::qxNonRefCountedMatrixObjectList* _moList;
    bool _containsShader;
    Math::qxAABox* _bound; // union of the geometry bounds met, each in its own coordinates
    qxNonRefCountedTransformList* _transformList;
    bool _isSkin;
    qxEnvironmentMapShader2List* _environmentShader2List;
    Attrs::qxBlendMatrixPaletteAttrList* _bmpaList;
    int _jointBaseMvmIndex;
    int _currentBoneIndex;
};

QX_TRAVERSAL_RETURN qxCompileTraverseGeometry(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseTransform(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseCompiledGraph(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
