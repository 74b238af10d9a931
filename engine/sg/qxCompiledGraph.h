// A group whose subtree is compiled once, on its first draw, into a flat attribute list; drawing
// it afterwards only fills in the model-view matrices of its transforms for the place and time it
// is drawn at, and the state in force there for the defaults the list holds.
#pragma once

#include "engine/sg/qxNode.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Attrs
{
class qxAttrList;
class qxBlendMatrixPaletteAttr;
class qxDisplayListAttr;
class qxMatrixOptStateAttr;
class qxModelViewMatrixAttrList;
class qxNonRefCountedAttrList;
} // namespace Qon::Attrs
namespace Qon::Core
{
class qxIntList;
}
namespace Qon::Gfx
{
class qxVisualContext;
}

namespace Qon::Sg
{

class qxEnvironmentMapShader2List;

class qxBlendListRecordList;
class qxCommonTraversal;
class qxCompileTraversal;
class qxCompiledTransformList;

class qxCompiledGraph : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxCompiledGraph)
public:
    enum qxCompileError
    {
        kNone = 0,
        kNothingToCompile = 1,
        kVertexBlendMatrixListUnknownMatrixObject = 2,
        kShaderEncountered = 3,
        kNoOutputGenerated = 4,
        kSkinGraphEncountered = 5
    };
    // What becomes of the default-state attributes the compiled list holds.
    enum PriorStateUsage
    {
        kNotUsed = 0,
        kUsed = 1,
        kUsedAndRestored = 2
    };

    qxCompiledGraph() {}

    void userConstruct() override;
    void userRelease() override;
    void reset() override;

    qxCompileError compile(Gfx::qxVisualContext* context);
    bool compiled() const;
    // Readies the compiled list for drawing in the traversal (compiling first when needed).
    qxCompileError traverse(qxCommonTraversal* traversal);
    void freeResources();
    void appendDisplayListAttr(Attrs::qxDisplayListAttr* list);
    void processDefaultAttrs(qxCompileTraversal* traversal);
    void processMvms(qxCompileTraversal* traversal);
    qxCompileError convertVbmlas(qxCompileTraversal* traversal);
    // Records a palette attribute at a slot of the compiled list; false when out of memory.
    bool addBlendRecord(Attrs::qxBlendMatrixPaletteAttr* palette, int at);
    // Fills each blend record's slot with pooled blend matrices, from the traversal's current blend
    // palette or from its matrix objects.
    void fillBlendMatrices(qxCommonTraversal* traversal, bool fromPalette);

    static Core::qxMetaEnum* getqxCompileErrorMetaEnum();
    static Core::qxMetaEnum* getPriorStateUsageMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_compiledList = nullptr;
    static inline Core::qxMetaField* k_srcMvmAttrIdx = nullptr;
    static inline Core::qxMetaField* k_destMvmAttrPtr = nullptr;
    static inline Core::qxMetaField* k_instMvmAttrPtr = nullptr;
    static inline Core::qxMetaField* k_bRecList = nullptr;
    static inline Core::qxMetaField* k_priorStateUsage = nullptr;
    static inline Core::qxMetaField* k_destRestoreAttrPtr = nullptr;
    static inline Core::qxMetaField* k_restoreAttrs = nullptr;
    static inline Core::qxMetaField* k_dupDefaultAttrs = nullptr;
    static inline Core::qxMetaField* k_mvmList = nullptr;
    static inline Core::qxMetaField* k_xformInfoList = nullptr;
    static inline Core::qxMetaField* k_moCount = nullptr;
    static inline Core::qxMetaField* k_lastCompileResult = nullptr;
    static inline Core::qxMetaField* k_matOptStateAttr = nullptr;
    static inline Core::qxMetaField* k_environmentShader2List = nullptr;

    // Whether compiling gives the graph the bound of what it compiled ("GFX" generateCompileGraphBounds).
    static bool _generateBound;

    Attrs::qxNonRefCountedAttrList* _compiledList;
    Core::qxIntList* _srcMvmAttrIdx;  // per model-view placeholder: its transform record
    Core::qxIntList* _destMvmAttrPtr; // per model-view placeholder: its slot in _compiledList
    Attrs::qxNonRefCountedAttrList* _instMvmAttrPtr;
    qxBlendListRecordList* _bRecList;
    int _priorStateUsage;
    Core::qxIntList* _destRestoreAttrPtr; // slots in _compiledList holding default state
    Attrs::qxNonRefCountedAttrList* _restoreAttrs;
    Attrs::qxAttrList* _dupDefaultAttrs;
    Attrs::qxModelViewMatrixAttrList* _mvmList;
    qxCompiledTransformList* _xformInfoList;
    int _moCount;
    int _lastCompileResult;
    Attrs::qxMatrixOptStateAttr* _matOptStateAttr;
    qxEnvironmentMapShader2List* _environmentShader2List; // updated before each draw

    // The compile walk whose pooled attributes the compiled list may still name; held until reset.
    qxCompileTraversal* _compiler = nullptr;
};

// The compiled graph's function in the common traversal: hands the compiled list to the sorter.
QX_TRAVERSAL_RETURN qxCommonTraverseCompiledGraph(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
