// Groups that choose which children a rendering traversal visits: qxSwitch by a bit per child,
// qxTimeSwitch one child at a time by the traversal's time, qxLod by the eye's distance.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/math/qxVec.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxSpecialDoubleList.h"

namespace Qon::Sg
{

class qxSwitch : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxSwitch)
public:
    qxSwitch() {}

    bool isChildrenOrdered() const override;

    // The group operations, then the mask's bit count follows the child count (bits are not moved:
    // a new child is inactive until activated).
    bool insertChild(int index, qxNode* child);
    int appendChild(qxNode* child);
    // The removed child as a plain pointer, valid only while someone else holds it; null when
    // nothing was removed.
    qxNode* removeChild(int index);

    void activateChild(unsigned int i);
    void deactivateChild(unsigned int i);
    void activateAllChildren();
    void deactivateAllChildren();
    void setChildMask(qxBitMask* mask);
    qxBitMask* getChildMask() const { return _childMask; }
    bool isChildActive(unsigned int i) const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_childMask = nullptr;

    qxBitMask* _childMask;

private:
    void fitMask();
};

class qxTimeSwitch : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxTimeSwitch)
public:
    enum PLAY_MODE
    {
        REPEAT = 0,
        CLAMP = 1,
        BOUNCE = 2
    };

    qxTimeSwitch() {}

    bool isChildrenOrdered() const override;

    // Inserts the child at the place its end time (seconds) takes in the time list.
    void appendChild(qxNode* child, double endTime);
    // The child to show at time t (seconds), or null. The first request starts the clock.
    qxNode* getNode(double t);

    static Core::qxMetaEnum* getPLAY_MODEMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_timeList = nullptr;
    static inline Core::qxMetaField* k_startTime = nullptr;
    static inline Core::qxMetaField* k_playMode = nullptr;

    qxSpecialDoubleList* _timeList;
    double _startTime;
    int _playMode;
};

class qxLod : public qxGroup
{
    QX_DECLARE_SG_CLASS(qxLod)
public:
    qxLod() {}

    void transform(const Math::qxMatrix44f& m) override;
    void reset() override;
    void postFileRead() override;
    bool isChildrenOrdered() const override;

    // The child to show for the squared eye distance d2, or null.
    qxNode* select(float d2);
    int getLastSelectedLod() const { return _lastRange ? _lastIndex : -1; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_rangeList = nullptr;
    static inline Core::qxMetaField* k_lastRange = nullptr;
    static inline Core::qxMetaField* k_lastIndex = nullptr;
    static inline Core::qxMetaField* k_lastLower = nullptr;
    static inline Core::qxMetaField* k_lastUpper = nullptr;
    static inline Core::qxMetaField* k_center = nullptr;
    static inline Core::qxMetaField* k_hysteresisList = nullptr;

    Core::qxFloatList* _rangeList; // squared distances, ascending
    qxNode* _lastRange;
    int _lastIndex;
    float _lastLower;
    float _lastUpper;
    Math::qxVec3f _center;
    Core::qxFloatList* _hysteresisList; // plain distances per range boundary; optional
};

} // namespace Qon::Sg
