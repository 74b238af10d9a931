#include "engine/sg/qxAnimationDatabase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

const char* const TSPREFIX = "__TS__";

namespace
{
const char* tokenName(const qxAnimationToken* token)
{
    return token && token->_transformName.c_str() ? token->_transformName.c_str() : "";
}

template <class L> qxNamedObject* findNamed(L* list, const char* name)
{
    for (int i = 0; list && name && i < list->getCount(); ++i)
        if (qxNamedObject* object = list->get(i); object && std::strcmp(qxNameOrEmpty(object), name) == 0)
            return object;
    return nullptr;
}

// A track-source key "__TS__ <animation> <track>" read with bounded reads: false for anything else.
bool parseTrackKey(const char* key, std::string& animation, int& track)
{
    const size_t prefix = std::strlen(TSPREFIX);
    if (!key || std::strncmp(key, TSPREFIX, prefix) != 0)
        return false;
    const char* p = key + prefix;
    while (*p && std::isspace((unsigned char)*p))
        ++p;
    const char* start = p;
    // Names of animations are short: a longer word is no key of ours.
    while (*p && !std::isspace((unsigned char)*p) && p - start < 1024)
        ++p;
    if (p == start || (*p && !std::isspace((unsigned char)*p)))
        return false;
    animation.assign(start, (size_t)(p - start));
    while (*p && std::isspace((unsigned char)*p))
        ++p;
    if (!std::isdigit((unsigned char)*p) && *p != '-' && *p != '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (errno || end == p || value < INT_MIN || value > INT_MAX)
        return false;
    track = (int)value;
    return true;
}

bool prepare(qxCompileTraversal* traversal, qxNode* node)
{
    if (!traversal || !node)
        return false;
    Math::qxMatrix44f identity;
    traversal->setViewMatrix(&identity);
    traversal->apply(node);
    return true;
}

// A compile traversal without a visual context, for the forms that are not given one.
qxSmartPointer<qxCompileTraversal> plainCompileTraversal()
{
    qxSmartPointer<qxCompileTraversal> traversal;
    traversal.adopt(qxCompileTraversal::_instantiateFromPool(nullptr));
    if (traversal)
        traversal->setVisualContext(nullptr);
    return traversal;
}
} // namespace

// ---- qxAnimationDatabase

static const qxVoidFunction databaseThen[] = {
    &qxSkeletonList::dazRegister,   &qxAnimationList::dazRegister,         &qxSkinList::dazRegister,
    &qxAppearanceList::dazRegister, &qxAnimationCombinerList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxAnimationDatabase, ::Qon::Core::qxInfo, &qxAnimationDatabase::dazRegisterInitialize,
                      nullptr, databaseThen)

void qxAnimationDatabase::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationDatabase, _skeletonList, qxObjectRefMetaField),
        QX_FIELD(qxAnimationDatabase, _animationList, qxObjectRefMetaField),
        QX_FIELD(qxAnimationDatabase, _skinList, qxObjectRefMetaField),
        QX_FIELD(qxAnimationDatabase, _appearanceList, qxObjectRefMetaField),
        QX_FIELD(qxAnimationDatabase, _combinerList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxSkeletonList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(1), qxAnimationList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxSkinList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(3), qxAppearanceList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(4), qxAnimationCombinerList::getClassTypeLazy(), true);
    declared.complete();
}

bool listAttemptResolve(qxAnimationDatabase* database, qxObjectList* list, qxDirectory* directory,
                        void* object)
{
    if (!database || !list || !directory || !object || list->find(static_cast<qxObject*>(object)) < 0)
        return false;
    auto* named = static_cast<qxObject*>(object);
    if (!named->isOfType(qxNamedObject::getClassTypeSafe()))
        return false;
    return database->publish(directory, qxNameOrEmpty(static_cast<qxNamedObject*>(named)), object);
}

bool qxAnimationDatabase::attemptResolve(qxDirectory* directory, void* object)
{
    if (!directory || !object)
        return false;
    if (object == this)
        return publish(directory, qxNameOrEmpty(this), object);
    qxObjectList* lists[] = {_animationList, _skeletonList, _skinList, _appearanceList, _combinerList};
    for (qxObjectList* list : lists)
        if (listAttemptResolve(this, list, directory, object))
            return true;
    auto* candidate = static_cast<qxObject*>(object);
    if (!_directory || !_directory->contains(object) ||
        !candidate->isOfType(qxTransformSource::getClassTypeSafe()))
        return false;
    for (int a = 0; _animationList && a < _animationList->getCount(); ++a)
    {
        qxAnimation* animation = _animationList->get(a);
        for (int t = 0; animation && t < animation->getTrackCount(); ++t)
            if (qxAnimationTrack* track = animation->getAnimationTrack(t); track && track->_source == object)
            {
                char key[1100];
                std::snprintf(key, sizeof key, "%s %s %d", TSPREFIX, qxNameOrEmpty(animation), t);
                return publish(directory, key, object);
            }
    }
    return false;
}

void* qxAnimationDatabase::resolve(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(qxNameOrEmpty(this), name) == 0)
        return this;
    if (qxNamedObject* found = findNamed(_skeletonList, name))
        return found;
    if (qxNamedObject* found = findNamed(_skinList, name))
        return found;
    if (qxNamedObject* found = findNamed(_animationList, name))
        return found;
    if (qxNamedObject* found = findNamed(_appearanceList, name))
        return found;
    if (qxNamedObject* found = findNamed(_combinerList, name))
        return found;
    std::string animationName;
    int track = -1;
    if (!parseTrackKey(name, animationName, track))
        return nullptr;
    auto* animation = static_cast<qxAnimation*>(findNamed(_animationList, animationName.c_str()));
    qxAnimationTrack* found = animation ? animation->getAnimationTrack(track) : nullptr;
    return found ? found->_source : nullptr;
}

bool qxAnimationDatabase::extractSkeletonFromGraph(qxNode* node, qxSmartPointer<qxSkeleton>& skeleton,
                                                   const char* name, qxCompileTraversal* traversal)
{
    if (!prepare(traversal, node) || !_skeletonList)
        return false;
    skeleton.adopt(qxSkeleton::_instantiateFromPool(getMemoryPool()));
    if (!skeleton)
        return false;
    const bool result = skeleton->extractFromCompileTraversal(traversal, name);
    _skeletonList->append(skeleton.get());
    return result;
}

bool qxAnimationDatabase::extractSkinFromGraph(qxNode* node, qxSmartPointer<qxSkin>& skin, const char* name,
                                               qxCompileTraversal* traversal)
{
    if (!prepare(traversal, node) || !_skinList)
        return false;
    skin.adopt(qxSkin::_instantiateFromPool(getMemoryPool()));
    if (!skin)
        return false;
    const bool result = skin->extractFromCompileTraversal(traversal, node, name);
    _skinList->append(skin.get());
    return result;
}

bool qxAnimationDatabase::extractAnimationFromGraph(qxNode* node, qxSmartPointer<qxAnimation>& animation,
                                                    const char* name, qxCompileTraversal* traversal)
{
    if (!prepare(traversal, node) || !_animationList)
        return false;
    animation.adopt(qxAnimation::_instantiateFromPool(getMemoryPool()));
    if (!animation)
        return false;
    const bool result = animation->extractFromCompileTraversal(traversal, name);
    _animationList->append(animation.get());
    return result;
}

bool qxAnimationDatabase::extractSkeletonFromGraph(qxNode* node, qxSmartPointer<qxSkeleton>& skeleton,
                                                   const char* name)
{
    qxSmartPointer<qxCompileTraversal> traversal = plainCompileTraversal();
    return extractSkeletonFromGraph(node, skeleton, name, traversal.get());
}

bool qxAnimationDatabase::extractSkinFromGraph(qxNode* node, qxSmartPointer<qxSkin>& skin, const char* name)
{
    qxSmartPointer<qxCompileTraversal> traversal = plainCompileTraversal();
    return extractSkinFromGraph(node, skin, name, traversal.get());
}

bool qxAnimationDatabase::extractAnimationFromGraph(qxNode* node, qxSmartPointer<qxAnimation>& animation,
                                                    const char* name)
{
    qxSmartPointer<qxCompileTraversal> traversal = plainCompileTraversal();
    return extractAnimationFromGraph(node, animation, name, traversal.get());
}

// ---- qxActorInfo

QX_IMPLEMENT_SG_CLASS(qxActorInfo, ::Qon::Core::qxInfo, &qxActorInfo::dazRegisterInitialize, nullptr, nullptr)

void qxActorInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxActorInfo, _actor, qxObjectRefMetaField),
        QX_FIELD(qxActorInfo, _actorList, qxObjectRefMetaField),
        QX_FIELD(qxActorInfo, _animationDatabase, qxObjectRefMetaField),
        QX_FIELD(qxActorInfo, _combinerList, qxObjectRefMetaField),
        QX_FIELD(qxActorInfo, _appearanceList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxActor::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), qxActorList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxAnimationDatabase::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(3), qxAnimationCombinerList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(4), qxAppearanceList::getClassTypeLazy(), true);
    declared.complete();
}

// ---- qxAnimationToken and qxAnimationInfo

QX_IMPLEMENT_SG_CLASS(qxAnimationToken, ::Qon::Core::qxObject, &qxAnimationToken::dazRegisterInitialize,
                      nullptr, nullptr)
QX_IMPLEMENT_SG_OBJECT_LIST(qxAnimationTokenList, ::Qon::Core::qxObjectList, qxAnimationToken)
QX_IMPLEMENT_SG_CLASS(qxAnimationInfo, ::Qon::Core::qxInfo, &qxAnimationInfo::dazRegisterInitialize, nullptr,
                      nullptr)

void qxAnimationToken::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationToken, _transformName, qxStringMetaField),
        QX_FIELD(qxAnimationToken, _source, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(1), qxTransformSource::getClassTypeLazy(), false);
    declared.complete();
}

void qxAnimationInfo::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxAnimationInfo, _data, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxAnimationTokenList::getClassTypeLazy(), true);
    declared.complete();
}

int qxAnimationInfo::compareTokenFunction(const void* a, const void* b)
{
    return std::strcmp(tokenName(static_cast<const qxAnimationToken*>(a)),
                       tokenName(static_cast<const qxAnimationToken*>(b)));
}

void qxAnimationInfo::postFileRead()
{
    qxInfo::postFileRead();
    if (!_data)
        return;
    // A stable sort, with null tokens dropped: the halving search needs them in order.
    for (int i = _data->getCount() - 1; i >= 0; --i)
        if (!_data->get(i))
            _data->remove(i);
    for (int i = 1; i < _data->getCount(); ++i)
        for (int j = i; j > 0 && compareTokenFunction(_data->get(j - 1), _data->get(j)) > 0; --j)
        {
            qxSmartPointer<qxAnimationToken> moved(_data->get(j));
            _data->remove(j);
            _data->insert(j - 1, moved.get());
        }
}

int qxAnimationInfo::getTokenCount() const
{
    return _data ? _data->getCount() : 0;
}

qxAnimationToken* qxAnimationInfo::getToken(int i) const
{
    return i >= 0 && i < getTokenCount() ? _data->get(i) : nullptr;
}

void qxAnimationInfo::addToken(qxAnimationToken* token)
{
    if (!token || !_data)
        return;
    int lo = 0, hi = _data->getCount();
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        const int c = compareTokenFunction(_data->get(mid), token);
        if (c == 0)
            return;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    _data->insert(lo, token);
}

void qxAnimationInfo::addToken(const char* name, qxTransformSource* source)
{
    qxSmartPointer<qxAnimationToken> token;
    token.adopt(qxAnimationToken::_instantiateFromPool(getMemoryPool()));
    if (!token)
        return;
    token->_transformName = name;
    Utils::qxSetReference(token.get(), qxAnimationToken::k_source, source);
    addToken(token.get());
}

qxTransformSource* qxAnimationInfo::getSource(const char* name) const
{
    if (!name)
        return nullptr;
    int lo = 0, hi = getTokenCount();
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        qxAnimationToken* token = _data->get(mid);
        const int c = std::strcmp(tokenName(token), name);
        if (c == 0)
            return token ? token->_source : nullptr;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

void* qxAnimationInfo::resolve(const char* name)
{
    return getSource(name);
}

bool qxAnimationInfo::attemptResolve(qxDirectory* directory, void* object)
{
    for (int i = 0; directory && object && i < getTokenCount(); ++i)
        if (qxAnimationToken* token = _data->get(i); token && token->_source == object)
            return publish(directory, tokenName(token), object);
    return false;
}

qxResult qxAnimationInfo::patchAnimation(qxNode* node)
{
    if (!node)
        return kFailure;
    if (auto* transform = qxTransform::dynamicCast(node))
    {
        if (qxTransformSource* source = getSource(transform->getName()))
            transform->setTransformInput(source);
        else if (transform->_transformInput)
            transform->setTransformInput(nullptr);
    }
    if (auto* group = qxGroup::dynamicCast(node))
        for (int i = 0; i < group->getChildCount(); ++i)
            if (qxNode* child = group->getChild(i))
                patchAnimation(child);
    return kSuccess;
}

} // namespace Qon::Sg
