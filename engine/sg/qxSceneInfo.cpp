/*
 * Builds paths through a scene graph and derives from the graph the texture list, camera paths and
 * animation span that a scene record keeps. Textures and the span come from a directory of the
 * objects reachable from _sceneGraph. Cameras need a recursive walk, because each is recorded with
 * the route that leads to it. That walk uses one path as a stack and copies it at a camera. The
 * results are snapshots: setSceneGraph calls none of the update methods, so they have to be run
 * again after the graph changes.
 */
#include "engine/sg/qxSceneInfo.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/attrs/qxTextureAttr.h"
#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

// ---- qxGraphPath

static const qxVoidFunction graphPathFirst[] = {&qxNodeList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxGraphPath, ::Qon::Core::qxObject, &qxGraphPath::dazRegisterInitialize, nullptr,
                      graphPathFirst)
QX_IMPLEMENT_SG_OBJECT_LIST(qxGraphPathList, ::Qon::Core::qxObjectList, qxGraphPath)

void qxGraphPath::dazRegisterInitialize()
{
    qxNodeList::getClassTypeSafe();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxGraphPath, _path, qxObjectRefMetaField),
        QX_FIELD(qxGraphPath, _center, Math::qxVec3fMetaField),
        QX_FIELD(qxGraphPath, _length, qxFloatMetaField),
    };
    // The numbers given to field() and as() are positions in the array above, so _length is 2;
    // reordering the array means renumbering them.
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxNodeList::getClassTypeSafe(), true);
    declared.field(0)->_resetMethod = qxMetaField::kResetByNoReset;
    declared.as<qxFloatMetaField>(2)->setDefault(1.0f);
    declared.complete();
}

void qxGraphPath::configure(qxNode* node)
{
    if (_path)
        _path->append(node);
}

void qxGraphPath::configure(qxGraphPath* other)
{
    // A path copied onto itself has to stop here, because removeAll would empty the source before
    // it is read. A null other leaves the path alone, whereas a null list in the overload below
    // empties it.
    if (!other || other == this || !_path)
        return;
    _path->removeAll();
    if (other->_path)
        _path->concatenate(other->_path);
}

void qxGraphPath::configure(qxNodeList* nodes)
{
    if (!_path || nodes == _path)
        return;
    _path->removeAll();
    if (nodes)
        _path->concatenate(nodes);
}

void qxGraphPath::pushNode(int i)
{
    // An index out of range is ignored silently, and a popNode paired with it would then remove an
    // older node.
    qxGroup* group = qxGroup::dynamicCast(getTop());
    if (group && i >= 0 && i < group->getChildCount())
        _path->append(group->getChild(i));
}

qxNode* qxGraphPath::popNode()
{
    if (getDepth() <= 1)
        return nullptr;
    qxNode* top = getTop();
    _path->remove(getDepth() - 1);
    return top;
}

qxNode* qxGraphPath::getTop() const
{
    return getDepth() > 0 ? _path->get(getDepth() - 1) : nullptr;
}

int qxGraphPath::getDepth() const
{
    // A missing _path counts as depth 0, which is what keeps getTop and getParent from touching
    // it.
    return _path ? _path->getCount() : 0;
}

qxNode* qxGraphPath::getParent() const
{
    return getDepth() > 1 ? _path->get(getDepth() - 2) : nullptr;
}

int qxGraphPath::getTopIndex() const
{
    qxGroup* parent = qxGroup::dynamicCast(getParent());
    return parent ? parent->getChild(getTop()) : -1;
}

void qxGraphPath::getTransformMatrix(int depth, Math::qxMatrix44f* m, long long time)
{
    if (!m)
        return;
    // The identity is the answer when depth is zero or negative, as for the exclusive matrix of an
    // empty path.
    m->makeIdentity();
    if (depth > getDepth())
        depth = getDepth();
    // The walk has to run from the root down because time changes on the way: a transform above a
    // time transform is updated with the caller's time, one below it with the mapped time.
    for (int i = 0; i < depth; ++i)
    {
        qxNode* node = _path->get(i);
        if (qxTransform* transform = qxTransform::dynamicCast(node))
        {
            if (transform->_target == 0)
            {
                transform->update(time);
                m->multiply(transform->_m);
            }
        }
        else if (qxTimeTransform* timeTransform = qxTimeTransform::dynamicCast(node))
            time = timeTransform->getTransformedTime(time);
    }
}

void qxGraphPath::getTransformMatrixInclusive(Math::qxMatrix44f* m, long long time)
{
    getTransformMatrix(getDepth(), m, time);
}

void qxGraphPath::getTransformMatrixExclusive(Math::qxMatrix44f* m, long long time)
{
    getTransformMatrix(getDepth() - 1, m, time);
}

// ---- qxSceneInfo

static const qxVoidFunction sceneInfoFirst[] = {&qxNode::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxSceneInfo, ::Qon::Core::qxInfo, &qxSceneInfo::dazRegisterInitialize, nullptr,
                      sceneInfoFirst)

void qxSceneInfo::dazRegisterInitialize()
{
    // The created lists must be known before an info creates them.
    Attrs::qxTextureList::getClassTypeSafe();
    qxGraphPathList::getClassTypeSafe();
    qxNodeList::getClassTypeSafe();
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxSceneInfo, _sceneGraph, qxObjectRefMetaField),
        QX_FIELD(qxSceneInfo, _textures, qxObjectRefMetaField),
        QX_FIELD(qxSceneInfo, _cameras, qxObjectRefMetaField),
        QX_FIELD(qxSceneInfo, _animationBegin, qxLongMetaField),
        QX_FIELD(qxSceneInfo, _animationEnd, qxLongMetaField),
        QX_FIELD(qxSceneInfo, _upVector, Math::qxVec3fMetaField),
        QX_FIELD(qxSceneInfo, _sceneGraphList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxNode::getClassTypeLazy(), false);
    Utils::qxRestrictReference(declared.field(1), Attrs::qxTextureList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(2), qxGraphPathList::getClassTypeSafe(), true);
    declared.as<Math::qxVec3fMetaField>(5)->setDefault(Math::qxVec3f(0.0f, 1.0f, 0.0f));
    Utils::qxRestrictReference(declared.field(6), qxNodeList::getClassTypeSafe(), true);
    declared.complete();
}

void* qxSceneInfo::resolve(const char* key)
{
    // Under the info's own name the answer is _sceneGraph even when that is null; the base is not
    // asked then.
    if (key && std::strcmp(key, getName()) == 0)
        return _sceneGraph;
    return qxInfo::resolve(key);
}

void qxSceneInfo::setSceneGraph(qxNode* root)
{
    Utils::qxSetReference(this, k_sceneGraph, root);
}

namespace
{
// A directory holding every object reachable from the graph; the caller owns the reference.
qxSmartPointer<qxDirectory> reachableObjects(qxNode* root)
{
    qxSmartPointer<qxDirectory> directory;
    directory.adopt(qxDirectory::_instantiateFromPool(nullptr));
    // A null root gives an empty directory; the result is null only when no directory could be
    // created.
    if (directory && root)
        directory->addObject(root, nullptr, 0);
    return directory;
}

qxObject* entryObject(qxDirectory* directory, int i)
{
    qxDirEntry* entry = directory->getShared(i);
    if (!entry || !entry->isOfType(qxObjectDirEntry::getClassTypeSafe()))
        return nullptr;
    return static_cast<qxObjectDirEntry*>(entry)->getObject();
}
} // namespace

void qxSceneInfo::updateTextureList()
{
    qxSmartPointer<Attrs::qxTextureList> textures;
    textures.adopt(Attrs::qxTextureList::_instantiateFromPool(nullptr));
    // A new list replaces the old one, so a holder of the old list sees no change in it. If
    // creation failed, the field becomes null and the test below ends the update.
    Utils::qxSetReference(this, k_textures, textures.get());
    qxSmartPointer<qxDirectory> directory = reachableObjects(_sceneGraph);
    if (!directory || !_textures)
        return;
    for (int i = 0; i < directory->getEntryCount(); ++i)
        if (Attrs::qxTextureAttr* texture =
                Attrs::qxTextureAttr::dynamicCast(entryObject(directory.get(), i)))
            _textures->append(texture);
}

void qxSceneInfo::updateAnimationTime()
{
    qxSmartPointer<qxDirectory> directory = reachableObjects(_sceneGraph);
    if (directory)
        updateAnimationTime(directory.get());
}

void qxSceneInfo::updateAnimationTime(qxDirectory* directory)
{
    // Starting both ends at 0 keeps time 0 in the span. A single source from 2000 to 5000 gives 0
    // to 5000; one from -1000 to 3000 gives -1000 to 3000.
    _animationBegin = 0;
    _animationEnd = 0;
    if (!directory)
        return;
    for (int i = 0; i < directory->getEntryCount(); ++i)
    {
        qxObject* object = entryObject(directory, i);
        if (!object || !object->isOfType(qxTransformSource::getClassTypeSafe()))
            continue;
        auto* source = static_cast<qxTransformSource*>(object);
        const long long first = source->getFirstFrameTime();
        long long last = source->getLastFrameTime();
        // A sequence lasts its whole duration, which may run past its last key.
        if (auto* sequence = qxTransformSequence1_5::dynamicCast(source))
        {
            // With first 1000, last key 4000 and duration 5000, end is 6000 and replaces last. A
            // duration of zero or less, or a sum that would overflow, makes end equal to first, so
            // the last key decides. Testing duration > 0 first keeps the subtraction from
            // LLONG_MAX in range.
            const long long duration = (long long)sequence->getDuration();
            const long long end = duration > 0 && first <= LLONG_MAX - duration ? first + duration : first;
            last = std::max(last, end);
        }
        if (first < _animationBegin)
            _animationBegin = first;
        if (last > _animationEnd)
            _animationEnd = last;
    }
}

void qxSceneInfo::updateCameraList()
{
    qxSmartPointer<qxGraphPathList> cameras;
    cameras.adopt(qxGraphPathList::_instantiateFromPool(nullptr));
    // The new list is set before the graph is tested, so an info without a graph ends up with an
    // empty list, not old paths.
    Utils::qxSetReference(this, k_cameras, cameras.get());
    qxSmartPointer<qxGraphPath> path;
    path.adopt(qxGraphPath::_instantiateFromPool(nullptr));
    if (!path || !_sceneGraph)
        return;
    path->configure(_sceneGraph);
    updateCameraListInfo(this, _sceneGraph, path.get());
}

// On entry p must already end in n, since pushNode takes the child from the path's last node.
// Children are walked before n itself is tested, so cameras below a camera are listed ahead of it.
// The recursion ends only at nodes without children, so the graph must have no cycles.
void updateCameraListInfo(qxSceneInfo* info, qxNode* n, qxGraphPath* p)
{
    if (!info || !n || !p)
        return;
    if (qxGroup* group = qxGroup::dynamicCast(n))
        for (int i = 0; i < group->getChildCount(); ++i)
        {
            p->pushNode(i);
            updateCameraListInfo(info, group->getChild(i), p);
            // The index was valid, so this removes the node just pushed and p ends in n again for
            // the next child.
            p->popNode();
        }
    if (qxCamera::dynamicCast(n) && info->_cameras)
    {
        qxSmartPointer<qxGraphPath> copy;
        copy.adopt(qxGraphPath::_instantiateFromPool(nullptr));
        if (!copy)
            return;
        // The walk goes on changing p, so the list gets a copy of the nodes as they are now.
        copy->configure(p);
        info->_cameras->append(copy.get());
    }
}

} // namespace Qon::Sg
