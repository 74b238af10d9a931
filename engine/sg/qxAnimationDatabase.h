// Animated content in scene files: an animation database holds a character's skeletons, skins,
// animations, appearances and combiners and lets other files refer to them (and to the sources of
// its tracks) by name; an actor info holds actors; an animation info names the sources that drive
// the transforms of an ordinary graph.
#pragma once

#include "engine/core/qxDirectory.h"
#include "engine/core/qxObjectList.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxAnimation.h"
#include "engine/sg/qxAnimationCombiner.h"
#include "engine/sg/qxSkeleton.h"
#include "engine/sg/qxSkin.h"

namespace Qon::Sg
{

class qxCompileTraversal;
class qxTransformSource;

// Prefix of the key under which a track's source is published: "__TS__ <animation> <track>".
extern const char* const TSPREFIX;

class qxAnimationDatabase : public Core::qxInfo
{
    QX_DECLARE_SG_CLASS(qxAnimationDatabase)
public:
    qxAnimationDatabase() {}

    bool attemptResolve(Core::qxDirectory* directory, void* object) override;
    void* resolve(const char* name) override;

    bool extractSkeletonFromGraph(qxNode* node, qxSmartPointer<qxSkeleton>& skeleton, const char* name,
                                  qxCompileTraversal* traversal);
    bool extractSkinFromGraph(qxNode* node, qxSmartPointer<qxSkin>& skin, const char* name,
                              qxCompileTraversal* traversal);
    bool extractAnimationFromGraph(qxNode* node, qxSmartPointer<qxAnimation>& animation, const char* name,
                                   qxCompileTraversal* traversal);
    bool extractSkeletonFromGraph(qxNode* node, qxSmartPointer<qxSkeleton>& skeleton, const char* name);
    bool extractSkinFromGraph(qxNode* node, qxSmartPointer<qxSkin>& skin, const char* name);
    bool extractAnimationFromGraph(qxNode* node, qxSmartPointer<qxAnimation>& animation, const char* name);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_skeletonList = nullptr;
    static inline Core::qxMetaField* k_animationList = nullptr;
    static inline Core::qxMetaField* k_skinList = nullptr;
    static inline Core::qxMetaField* k_appearanceList = nullptr;
    static inline Core::qxMetaField* k_combinerList = nullptr;

    qxSkeletonList* _skeletonList;
    qxAnimationList* _animationList;
    qxSkinList* _skinList;
    qxAppearanceList* _appearanceList;
    qxAnimationCombinerList* _combinerList;
};

// Publishes an object of the list under its name on behalf of the database.
bool listAttemptResolve(qxAnimationDatabase* database, Core::qxObjectList* list, Core::qxDirectory* directory,
                        void* object);

class qxActorInfo : public Core::qxInfo
{
    QX_DECLARE_SG_CLASS(qxActorInfo)
public:
    qxActorInfo() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_actor = nullptr;
    static inline Core::qxMetaField* k_actorList = nullptr;
    static inline Core::qxMetaField* k_animationDatabase = nullptr;
    static inline Core::qxMetaField* k_combinerList = nullptr;
    static inline Core::qxMetaField* k_appearanceList = nullptr;

    qxActor* _actor;
    qxActorList* _actorList;
    qxAnimationDatabase* _animationDatabase;
    qxAnimationCombinerList* _combinerList;
    qxAppearanceList* _appearanceList;
};

class qxAnimationToken : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxAnimationToken)
public:
    qxAnimationToken() {}

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_transformName = nullptr;
    static inline Core::qxMetaField* k_source = nullptr;

    Core::qxStringRef _transformName;
    qxTransformSource* _source;
};
QX_DECLARE_SG_OBJECT_LIST(qxAnimationTokenList, Core::qxTObjectList, qxAnimationToken)

class qxAnimationInfo : public Core::qxInfo
{
    QX_DECLARE_SG_CLASS(qxAnimationInfo)
public:
    qxAnimationInfo() {}

    // Tokens read from a file are put back in order, so that the search by halving holds.
    void postFileRead() override;
    bool attemptResolve(Core::qxDirectory* directory, void* object) override;
    void* resolve(const char* name) override;

    void addToken(qxAnimationToken* token);
    void addToken(const char* name, qxTransformSource* source);
    int getTokenCount() const;
    qxAnimationToken* getToken(int i) const;
    qxTransformSource* getSource(const char* name) const;
    qxResult patchAnimation(qxNode* node);
    static int compareTokenFunction(const void* a, const void* b);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;

    qxAnimationTokenList* _data;
};

} // namespace Qon::Sg
