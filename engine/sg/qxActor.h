// Actors: the scene-graph node of an animated character. A traversal of it records where it
// stands, lets its animation system pose the skeleton for the traversal's time, pushes the bone and
// blend palettes and draws its appearance (skins and graphs carried by bones).
#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/math/qxMatrix44.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxSkin.h"
#include "engine/sg/qxTraversal.h"

namespace Qon::Core
{
class qxStringObjList;
}

namespace Qon::Sg
{

class qxAnimationDatabase;
class qxAnimationModifierList;
class qxAnimationSystem;
class qxCommonTraversal;

class qxAppearance : public Core::qxNamedObject
{
    QX_DECLARE_SG_CLASS(qxAppearance)
public:
    qxAppearance() {}

    // The name and graph lists read from a file are cut to the same length.
    void postFileRead() override;

    void attachSkin(qxSkin* skin);
    void attachGraph(qxModelViewMatrixBoneSelect* select);
    bool removeAttachedSkin(qxSkin* skin);
    bool removeAttachedGraph(qxModelViewMatrixBoneSelect* select);
    void addSegmentOverride(const char* name, qxNode* graph);
    bool removeSegmentOverride(const char* name);
    int getSegmentOverrideCount() const;
    QX_TRAVERSAL_RETURN traverse(qxCommonTraversal* traversal);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_skin = nullptr;
    static inline Core::qxMetaField* k_attachedSkins = nullptr;
    static inline Core::qxMetaField* k_attachedGraphs = nullptr;
    static inline Core::qxMetaField* k_segmentOverrideNameList = nullptr;
    static inline Core::qxMetaField* k_segmentOverrideGraphList = nullptr;

    qxSkin* _skin;
    qxSkinList* _attachedSkins;
    qxModelViewMatrixBoneSelectList* _attachedGraphs;
    Core::qxStringObjList* _segmentOverrideNameList; // lower case, sorted
    qxNodeList* _segmentOverrideGraphList;           // the graph of each name, same index
};
QX_DECLARE_SG_OBJECT_LIST(qxAppearanceList, Core::qxTObjectList, qxAppearance)

class qxActor : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxActor)
public:
    qxActor() {}

    bool isTransformable() const override { return false; }
    virtual QX_TRAVERSAL_RETURN traverse(qxCommonTraversal* traversal);

    QX_TRAVERSAL_RETURN render(qxCommonTraversal* traversal);
    void pushMatrixPalettes(qxCommonTraversal* traversal);
    void popMatrixPalettes(qxCommonTraversal* traversal);
    Math::qxMatrix44f* getBoneMatrixCacheArray() const;
    Math::qxMatrix44f* getBlendMatrixCacheArray() const;
    int getBoneCount() const;
    int getJointCount() const;
    void updateAnimation(qxCommonTraversal* traversal);
    const Math::qxMatrix44f* updateAnimationSystem(qxCommonTraversal* traversal);
    void updateAnimationHierarchy(qxCommonTraversal* traversal, const Math::qxMatrix44f* boneResults);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_animationSystem = nullptr;
    static inline Core::qxMetaField* k_boneMatrixCacheArray = nullptr;
    static inline Core::qxMetaField* k_blendMatrixCacheArray = nullptr;
    static inline Core::qxMetaField* k_appearance = nullptr;
    static inline Core::qxMetaField* k_animationDatabase = nullptr;
    static inline Core::qxMetaField* k_modifierList = nullptr;
    static inline Core::qxMetaField* k_transform = nullptr;
    static inline Core::qxMetaField* k_forceActorCacheUse = nullptr;
    static inline Core::qxMetaField* k_actorCacheUsed = nullptr;
    static inline Core::qxMetaField* k_mvmWhenTraversed = nullptr;
    static inline Core::qxMetaField* k_inverseViewWhenTraversed = nullptr;
    static inline Core::qxMetaField* k_update = nullptr;
    static inline Core::qxMetaField* k_render = nullptr;

    qxAnimationSystem* _animationSystem;
    Core::qxMemory* _boneMatrixCacheArray;  // qxMatrix44f per bone
    Core::qxMemory* _blendMatrixCacheArray; // qxMatrix44f per joint
    qxAppearance* _appearance;
    qxAnimationDatabase* _animationDatabase;
    qxAnimationModifierList* _modifierList;
    Math::qxMatrix44f _transform;
    bool _forceActorCacheUse;
    bool _actorCacheUsed;
    Math::qxMatrix44f _mvmWhenTraversed;
    Math::qxMatrix44f _inverseViewWhenTraversed;
    bool _update;
    bool _render;

private:
    // The actor's own palettes, sized to the hierarchy when they are used.
    bool sizeOwnPalettes();
};
QX_DECLARE_SG_OBJECT_LIST(qxActorList, Core::qxTObjectList, qxActor)

QX_TRAVERSAL_RETURN qxCommonTraverseActor(qxTraversal* traversal, Core::qxObject* node);
QX_TRAVERSAL_RETURN qxCompileTraverseActor(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
