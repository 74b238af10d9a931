/*
 * Chooses which children of a group are shown, by three rules that tie a child's index to an entry
 * in a parallel list. The switch refits its mask after each insert, append or remove. The time
 * switch stores a child and its end time at one index, then turns a time into a position within
 * the play period and bisects for the child. The level-of-detail group caches its last answer with
 * the distance interval where it holds, so select changes state and reset empties that interval.
 */
#include "engine/sg/qxSwitch.h"

#include <cmath>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

// ---- qxSwitch

static const qxVoidFunction switchThen[] = {&qxBitMask::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxSwitch, qxGroup, &qxSwitch::dazRegisterInitialize, nullptr, switchThen)

void qxSwitch::dazRegisterInitialize()
{
    // The numbers passed to field() and as() are positions in this table, so moving a row means
    // changing them too.
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxSwitch, _childMask, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxBitMask::getClassTypeLazy(), true);
    declared.complete();
}

bool qxSwitch::isChildrenOrdered() const
{
    return true;
}

void qxSwitch::fitMask()
{
    // A switch may have no mask: children can still be added and removed, and isChildActive is
    // false for all of them.
    if (_childMask)
        _childMask->setBitCount((unsigned int)getChildCount());
}

bool qxSwitch::insertChild(int index, qxNode* child)
{
    bool ok = qxGroup::insertChild(index, child);
    // Comes after the group's own change because it reads the new child count.
    fitMask();
    return ok;
}

int qxSwitch::appendChild(qxNode* child)
{
    int n = qxGroup::appendChild(child);
    fitMask();
    return n;
}

qxNode* qxSwitch::removeChild(int index)
{
    qxNode* removed = qxGroup::removeChild(index).get();
    fitMask();
    return removed;
}

void qxSwitch::activateChild(unsigned int i)
{
    if (_childMask && i < _childMask->getBitCount())
        _childMask->setBit(i);
}

void qxSwitch::deactivateChild(unsigned int i)
{
    if (_childMask && i < _childMask->getBitCount())
        _childMask->clearBit(i);
}

void qxSwitch::activateAllChildren()
{
    if (_childMask)
        _childMask->setAll();
}

void qxSwitch::deactivateAllChildren()
{
    if (_childMask)
        _childMask->clearAll();
}

void qxSwitch::setChildMask(qxBitMask* mask)
{
    Utils::qxSetReference(this, k_childMask, mask);
}

bool qxSwitch::isChildActive(unsigned int i) const
{
    return _childMask && i < _childMask->getBitCount() && _childMask->isBitSet(i);
}

// ---- qxTimeSwitch

static const qxVoidFunction timeSwitchThen[] = {&qxSpecialDoubleList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxTimeSwitch, qxGroup, &qxTimeSwitch::dazRegisterInitialize, nullptr, timeSwitchThen)

qxMetaEnum* qxTimeSwitch::getPLAY_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"REPEAT", "CLAMP", "BOUNCE"};
    static const int values[] = {0, 1, 2};
    return qxMetaEnum::getOrCreate(&meta, "PLAY_MODE", names, values, 3);
}

void qxTimeSwitch::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTimeSwitch, _timeList, qxObjectRefMetaField),
        QX_FIELD(qxTimeSwitch, _startTime, qxDoubleMetaField),
        QX_FIELD(qxTimeSwitch, _playMode, qxEnumMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxSpecialDoubleList::getClassTypeLazy(), true);
    // A negative start time means the clock has not started; getNode then takes the time it is
    // given as the start.
    declared.as<qxDoubleMetaField>(1)->setDefault(-1.0);
    declared.as<qxEnumMetaField>(2)->_getMetaEnumFunction = &qxTimeSwitch::getPLAY_MODEMetaEnum;
    declared.complete();
}

bool qxTimeSwitch::isChildrenOrdered() const
{
    return true;
}

void qxTimeSwitch::appendChild(qxNode* child, double endTime)
{
    if (!_timeList)
        return;
    // With end times {2, 5}, 3 gives index 1 and 9 gives 2. An equal time gives the index of its
    // last match, so the new child goes in front of that one.
    int i = _timeList->findIndex(endTime);
    if (i > getChildCount())
        i = getChildCount();
    // The time is stored only once the child is in, so a refused child leaves no stray entry to
    // shift the pairing.
    if (insertChild(i, child))
        _timeList->insert(i, 1, &endTime);
}

qxNode* qxTimeSwitch::getNode(double t)
{
    if (_startTime < 0)
        _startTime = t;
    int n = getChildCount();
    if (n == 0 || !_timeList || _timeList->getCount() == 0)
        return nullptr;
    // A time list shorter than the children (a damaged file) ends with its own last entry.
    int last = (n < _timeList->getCount() ? n : _timeList->getCount()) - 1;
    double period = _timeList->get(last);
    double elapsed = t - _startTime;
    if (elapsed < 0)
        elapsed = 0;
    double x = 0;
    // With a zero period, or an elapsed time that is infinite or not a number, x stays 0 and no
    // division is done.
    if (period > 0 && std::isfinite(elapsed))
    {
        double q = elapsed / period;
        double whole = std::floor(q);
        double fraction = q - whole;
        // With end times {2, 5} and 9 seconds elapsed, q is 1.8, whole 1 and fraction 0.8. REPEAT
        // gives x = 4, child 1; CLAMP gives 5, child 1; BOUNCE runs odd periods backwards and
        // gives 1, child 0.
        switch (_playMode)
        {
        case CLAMP:
            // Past the first period the last child stays.
            x = whole >= 1 ? period : fraction * period;
            break;
        case BOUNCE:
            x = std::fmod(whole, 2.0) != 0 ? period - fraction * period : fraction * period;
            break;
        default:
            x = fraction * period;
            break;
        }
    }
    int i = _timeList->findIndex(x);
    // The search covers the whole time list, which may be longer than the children. With times {2,
    // 5, 5}, two children and x = 5 it returns 2, which is cut to 1.
    if (i > last)
        i = last;
    return getChild(i);
}

// ---- qxLod

QX_IMPLEMENT_SG_CLASS(qxLod, qxGroup, &qxLod::dazRegisterInitialize, nullptr, nullptr)

void qxLod::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxLod, _rangeList, qxObjectRefMetaField),
        QX_FIELD(qxLod, _lastRange, qxObjectRefMetaField),
        QX_FIELD(qxLod, _lastIndex, qxIntMetaField),
        QX_FIELD(qxLod, _lastLower, qxFloatMetaField),
        QX_FIELD(qxLod, _lastUpper, qxFloatMetaField),
        QX_FIELD(qxLod, _center, Math::qxVec3fMetaField),
        QX_FIELD(qxLod, _hysteresisList, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxFloatList::getClassTypeSafe(), true);
    Utils::qxRestrictReference(declared.field(1), qxNode::getClassTypeLazy(), false);
    declared.as<qxIntMetaField>(2)->setDefault(-1);
    // Fields 1 to 4 are the cached selection, not scene data; postFileRead resets them after
    // loading.
    for (int i = 1; i <= 4; ++i)
        declared.field(i)->_persistent = false;
    Utils::qxRestrictReference(declared.field(6), qxFloatList::getClassTypeSafe(), false);
    declared.complete();
}

bool qxLod::isChildrenOrdered() const
{
    return true;
}

void qxLod::reset()
{
    Utils::qxSetReference(this, k_lastRange, nullptr);
    _lastIndex = -1;
    // Equal bounds make the interval empty, so the next select cannot return the cached node and
    // searches from the first range.
    _lastLower = 0;
    _lastUpper = 0;
}

void qxLod::postFileRead()
{
    qxGroup::postFileRead();
    reset();
}

void qxLod::transform(const Math::qxMatrix44f& m)
{
    qxGroup::transform(m);
    Math::qxVec3f c = _center;
    _center.transformPoint(c, m);
}

qxNode* qxLod::select(float d2)
{
    if (_lastLower <= d2 && d2 < _lastUpper)
        return _lastRange;
    int n = _rangeList ? _rangeList->getCount() : 0;
    const float* R = n ? _rangeList->getArray() : nullptr;
    int i;
    if (d2 < _lastLower)
    {
        // Moving closer, the search steps down from the last index. The cut to n - 1 covers a
        // range list that has become shorter since the last call.
        i = _lastIndex < n ? _lastIndex : n - 1;
        while (i >= 0 && R[i] > d2)
            --i;
    }
    else
    {
        // From the first boundary not yet known to lie below d2; after a reset that is range 0, so
        // a distance below the first range selects nothing, the same on every call.
        int j = _lastIndex + 1;
        if (j < 0)
            j = 0;
        while (j < n && d2 >= R[j])
            ++j;
        i = j - 1;
    }
    _lastIndex = i;
    qxNode* chosen = nullptr;
    if (i >= 0)
    {
        _lastLower = R[i];
        // A range with no child selects nothing. With ranges {100, 400} and one child, a d2 of 500
        // gives index 1 and null, so a spare last range acts as a far limit.
        if (i < getChildCount())
            chosen = getChild(i);
    }
    else
        _lastLower = 0;
    Utils::qxSetReference(this, k_lastRange, chosen);
    _lastUpper = i + 1 < n ? R[i + 1] : 3.4028235e38f;
    int m = _hysteresisList ? _hysteresisList->getCount() : 0;
    if (m > 0)
    {
        const float* H = _hysteresisList->getArray();
        // Hysteresis widens the cached interval so that small moves around a boundary do not flip
        // the choice. The ranges are squared, so each bound becomes (sqrt(bound) - h)^2 or
        // (sqrt(bound) + h)^2. With ranges {100, 400} and h = 1 at both, child 0 holds from 81 up
        // to 441.
        if (i >= 0 && i < m)
        {
            float h = H[i];
            _lastLower = _lastLower + h * h - 2 * h * std::sqrt(_lastLower);
        }
        if (i + 1 < m)
        {
            float h = H[i + 1];
            _lastUpper = _lastUpper + h * h + 2 * h * std::sqrt(_lastUpper);
        }
    }
    return _lastRange;
}

} // namespace Qon::Sg
