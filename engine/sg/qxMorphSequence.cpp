/*
 * Plays key-framed weights: a sequence has one master time line and a list of coefficient tracks,
 * and writes one float per track into a caller's list. An update maps the time into the duration
 * according to the play mode, finds the surrounding keys and blends the track's values between
 * them. A track whose key count is above zero is looked up on its own times; the rest share one
 * master lookup. Editing keeps times, values and control pairs parallel, so key k names the same
 * key in each list. Counts are checked against list lengths, because the two can differ, for
 * instance after a file is read.
 */
#include "engine/sg/qxMorphSequence.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/attrs/qxMorphAttr.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/sg/qxMorphInstance.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;

namespace
{

int morphListCount(const qxDataList* list)
{
    return list ? list->getCount() : 0;
}

// 64-bit times in units of 2^18 ns: the low 32 bits of the shifted value.
unsigned int toMorphUnits(long long t)
{
    // One unit is 262144 ns, about 0.26 ms, and the remainder is dropped, not rounded. One second,
    // 1000000000 ns, becomes 3814 units, which fromMorphUnits turns back into 999817216 ns, so a
    // time read back can be lower than the one set by less than a unit.
    return (unsigned int)(unsigned long long)(t >> 18);
}

long long fromMorphUnits(unsigned int stored)
{
    // The widening has to come before the shift: in 32 bits, anything from 16384 units up, about
    // 4.3 seconds, would lose its high bits.
    return (long long)stored << 18;
}

float lerpMorph(float a, float b, float f)
{
    return a + (b - a) * f;
}

// Inserts a copy of key `key` of a value list and, when the control list holds the key's pair, a
// copy of that pair in front of it.
void insertMorphKey(qxMorphSequenceData* data, int key)
{
    if (data->_dataList && key < data->_dataList->getCount())
    {
        const float value = data->_dataList->get(key);
        data->_dataList->insert(key, 1, &value);
    }
    if (data->_interpList && 2 * key + 1 < data->_interpList->getCount())
    {
        // The pair belongs to the segment that starts at the key, so the moved key keeps its shape
        // and the copy governs the new segment between the two equal keys. Both floats are read
        // into a local first, because the insertion shifts the entries being copied.
        const float pair[2] = {data->_interpList->get(2 * key), data->_interpList->get(2 * key + 1)};
        data->_interpList->insert(2 * key, 2, pair);
    }
}

void removeMorphKey(qxMorphSequenceData* data, int key)
{
    if (data->_dataList && key < data->_dataList->getCount())
        data->_dataList->remove(key);
    // For a key above 0, dropping its pair leaves the pair of key - 1 to shape the joined segment
    // up to the following key.
    if (data->_interpList && 2 * key + 1 < data->_interpList->getCount())
        data->_interpList->remove(2 * key, 2);
}

} // namespace

// ---- qxMorphSequenceData

static const qxVoidFunction morphSequenceDataThen[] = {&qxUnsignedIntList::dazRegister,
                                                       &qxFloatList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxMorphSequenceData, ::Qon::Core::qxObject, &qxMorphSequenceData::dazRegisterInitialize,
                      nullptr, morphSequenceDataThen)
QX_IMPLEMENT_SG_OBJECT_LIST(qxMorphSequenceDataList, ::Qon::Core::qxObjectList, qxMorphSequenceData)

void qxMorphSequenceData::dazRegisterInitialize()
{
    // The numbers passed to as() and field() below are positions in this table, so a row added or
    // moved here has to be matched in those calls.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMorphSequenceData, _keyCount, qxIntMetaField),
        QX_FIELD(qxMorphSequenceData, _timeList, qxObjectRefMetaField),
        QX_FIELD(qxMorphSequenceData, _dataList, qxObjectRefMetaField),
        QX_FIELD(qxMorphSequenceData, _interpList, qxObjectRefMetaField),
        QX_FIELD(qxMorphSequenceData, _lastKey, qxIntMetaField),
        QX_FIELD(qxMorphSequenceData, _unifTime, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxIntMetaField>(0)->setDefault(0);
    Utils::qxRestrictReference(declared.field(1), qxUnsignedIntList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), qxFloatList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(3), qxFloatList::getClassTypeLazy(), true);
    declared.as<qxIntMetaField>(4)->setDefault(-1);
    declared.as<qxBoolMetaField>(5)->setDefault(false);
    declared.complete();
}

void qxMorphSequenceData::postFileRead()
{
    qxObject::postFileRead();
    // A positive count without a time list becomes 0, which turns the track into a follower of the
    // master keys instead of one that looks up times it does not have.
    if (_keyCount > morphListCount(_timeList))
        _keyCount = morphListCount(_timeList);
}

// ---- qxMorphSequence

static const qxVoidFunction morphSequenceThen[] = {&qxMorphSequenceDataList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxMorphSequence, ::Qon::Core::qxObject, &qxMorphSequence::dazRegisterInitialize,
                      nullptr, morphSequenceThen)

qxMetaEnum* qxMorphSequence::getPLAY_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"REPEAT", "CLAMP", "BOUNCE", "LOOP", "BOUNCEONCE"};
    static const int values[] = {REPEAT, CLAMP, BOUNCE, LOOP, BOUNCEONCE};
    return qxMetaEnum::getOrCreate(&meta, "PLAY_MODE", names, values, 5);
}

qxMetaEnum* qxMorphSequence::getINTERPOLATION_METHODMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"NONE", "LINEAR", "BEZIER"};
    static const int values[] = {NONE, LINEAR, BEZIER};
    return qxMetaEnum::getOrCreate(&meta, "INTERPOLATION_METHOD", names, values, 3);
}

void qxMorphSequence::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMorphSequence, _playMode, qxEnumMetaField),
        QX_FIELD(qxMorphSequence, _interpolationMethod, qxEnumMetaField),
        QX_FIELD(qxMorphSequence, _coefCount, qxIntMetaField),
        QX_FIELD(qxMorphSequence, _coefList, qxObjectRefMetaField),
        QX_FIELD(qxMorphSequence, _keyCount, qxIntMetaField),
        QX_FIELD(qxMorphSequence, _timeList, qxObjectRefMetaField),
        QX_FIELD(qxMorphSequence, _lastKey, qxIntMetaField),
        QX_FIELD(qxMorphSequence, _unifTime, qxBoolMetaField),
        QX_FIELD(qxMorphSequence, _startTime, qxFloatMetaField),
        QX_FIELD(qxMorphSequence, _keyFrameTimeOffset, qxLongMetaField),
        QX_FIELD(qxMorphSequence, _animationDuration, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxEnumMetaField>(0)->_getMetaEnumFunction = &qxMorphSequence::getPLAY_MODEMetaEnum;
    declared.as<qxEnumMetaField>(0)->setDefault(REPEAT);
    declared.as<qxEnumMetaField>(1)->_getMetaEnumFunction = &qxMorphSequence::getINTERPOLATION_METHODMetaEnum;
    declared.as<qxEnumMetaField>(1)->setDefault(LINEAR);
    declared.as<qxIntMetaField>(2)->setDefault(0);
    Utils::qxRestrictReference(declared.field(3), qxMorphSequenceDataList::getClassTypeLazy(), true);
    // Until keys are set the count is -1. getKeyPoint treats that as an empty time line, and
    // keysOf raises it to 0.
    declared.as<qxIntMetaField>(4)->setDefault(-1);
    Utils::qxRestrictReference(declared.field(5), qxUnsignedIntList::getClassTypeLazy(), true);
    declared.as<qxIntMetaField>(6)->setDefault(0);
    declared.as<qxBoolMetaField>(7)->setDefault(false);
    declared.as<qxFloatMetaField>(8)->setDefault(0.0f);
    declared.as<qxLongMetaField>(9)->setDefault(0);
    declared.as<qxUnsignedIntMetaField>(10)->setDefault(0);
    declared.complete();
    getPLAY_MODEMetaEnum();
    getINTERPOLATION_METHODMetaEnum();
}

void qxMorphSequence::postFileRead()
{
    qxObject::postFileRead();
    if (_keyCount > morphListCount(_timeList))
        _keyCount = morphListCount(_timeList);
    _coefCount = std::clamp(_coefCount, 0, morphListCount(_coefList));
}

int qxMorphSequence::masterKeys() const
{
    return std::min(_keyCount, morphListCount(_timeList));
}

int qxMorphSequence::keysOf(const qxMorphSequenceData* data) const
{
    return data->_keyCount > 0 ? data->_keyCount : std::max(_keyCount, 0);
}

qxMorphSequenceData* qxMorphSequence::getCoefficient(int coef) const
{
    if (coef < 0 || coef >= std::min(_coefCount, morphListCount(_coefList)))
        return nullptr;
    return _coefList->get(coef);
}

void qxMorphSequence::setDuration(long long t)
{
    _animationDuration = toMorphUnits(t);
}

long long qxMorphSequence::getDuration() const
{
    return fromMorphUnits(_animationDuration);
}

void qxMorphSequence::setTimeAsLong(int key, long long t)
{
    if (key < 0 || key >= morphListCount(_timeList))
        return;
    const unsigned int stored = toMorphUnits(t);
    _timeList->get(key) = stored;
    // The comparison is made in stored units, after truncation. The duration grows here but does
    // not shrink: moving the last key earlier leaves it as it was, and setDuration has to be
    // called to shorten it.
    if (stored > _animationDuration)
        _animationDuration = stored;
}

long long qxMorphSequence::getTimeAsLong(int key) const
{
    return key >= 0 && key < morphListCount(_timeList) ? fromMorphUnits(_timeList->get(key)) : 0;
}

void qxMorphSequence::setTimeAsLong(int coef, int key, long long t)
{
    qxMorphSequenceData* data = getCoefficient(coef);
    if (data && key >= 0 && key < morphListCount(data->_timeList))
        data->_timeList->get(key) = toMorphUnits(t);
}

long long qxMorphSequence::getTimeAsLong(int coef, int key) const
{
    qxMorphSequenceData* data = getCoefficient(coef);
    if (!data || key < 0 || key >= morphListCount(data->_timeList))
        return 0;
    return fromMorphUnits(data->_timeList->get(key));
}

int qxMorphSequence::getKeyFrameCount(int coef) const
{
    qxMorphSequenceData* data = getCoefficient(coef);
    return data ? data->_keyCount : 0;
}

void qxMorphSequence::setKeyFrameCount(int n)
{
    if (n < 0)
        return;
    Attrs::qxSetMorphListCount(_timeList, n, (int)sizeof(unsigned int));
    _keyCount = n;
    _lastKey = 0;
    for (int i = 0; i < std::min(_coefCount, morphListCount(_coefList)); ++i)
    {
        qxMorphSequenceData* data = _coefList->get(i);
        // Tracks with their own keys keep their lengths. The others index their values by master
        // key, so their lists follow the new count.
        if (!data || data->_keyCount > 0)
            continue;
        Attrs::qxSetMorphListCount(data->_dataList, n, (int)sizeof(float));
        // Control pairs are sized under BEZIER alone. If the method is switched to it later,
        // evaluate reads the missing entries as 0 until the lists are grown.
        if (_interpolationMethod == BEZIER)
            Attrs::qxSetMorphListCount(data->_interpList, 2 * n, (int)sizeof(float));
    }
}

void qxMorphSequence::setKeyFrameCount(int coef, int n)
{
    qxMorphSequenceData* data = getCoefficient(coef);
    if (!data || n < 0)
        return;
    Attrs::qxSetMorphListCount(data->_timeList, n, (int)sizeof(unsigned int));
    Attrs::qxSetMorphListCount(data->_dataList, n, (int)sizeof(float));
    if (_interpolationMethod == BEZIER)
        Attrs::qxSetMorphListCount(data->_interpList, 2 * n, (int)sizeof(float));
    // A count above 0 detaches the track from the master time line; passing 0 hands it back with
    // its lists emptied, and update then skips it until it has values again.
    data->_keyCount = n;
    data->_lastKey = 0;
}

void qxMorphSequence::useMasterKeyFrames(int coef)
{
    qxMorphSequenceData* data = getCoefficient(coef);
    // The values stay in place and are read against the master keys from now on, which needs
    // equally many of them. Own times that differ from the master's are given up, so the motion
    // takes the master's timing.
    if (!data || data->_keyCount != _keyCount)
        return;
    Attrs::qxSetMorphListCount(data->_timeList, 0, (int)sizeof(unsigned int));
    data->_keyCount = 0;
}

void qxMorphSequence::setCoefficientCount(int n)
{
    if (n < 0 || !_coefList)
        return;
    const int old = std::clamp(_coefCount, 0, morphListCount(_coefList));
    _coefList->setCount(n);
    if (_coefList->getCount() != n)
        return;
    for (int i = old; i < n; ++i)
    {
        qxSmartPointer<qxMorphSequenceData> data;
        data.adopt(qxMorphSequenceData::_instantiateFromPool(nullptr));
        if (!data)
            return;
        if (_keyCount > 0)
        {
            Attrs::qxSetMorphListCount(data->_dataList, _keyCount, (int)sizeof(float));
            if (_interpolationMethod == BEZIER)
                Attrs::qxSetMorphListCount(data->_interpList, 2 * _keyCount, (int)sizeof(float));
        }
        _coefList->set(i, data.get());
        // The count moves up after each stored track, so a failed allocation leaves it at the
        // tracks stored so far. Going from 2 to 5 with the third allocation failing ends at 4.
        _coefCount = i + 1;
    }
    _coefCount = n;
}

void qxMorphSequence::setKeyCoefficient(int coef, const float* values)
{
    qxMorphSequenceData* data = getCoefficient(coef);
    if (!data || !values || !data->_dataList)
        return;
    // The caller's array must hold one float for each key the track follows, its own or the
    // master's, since its length cannot be checked here.
    const int n = keysOf(data);
    if (data->_dataList->getCount() < n)
        Attrs::qxSetMorphListCount(data->_dataList, n, (int)sizeof(float));
    for (int k = 0; k < std::min(n, data->_dataList->getCount()); ++k)
        data->_dataList->get(k) = values[k];
}

void qxMorphSequence::setKeyCoefficient(int coef, int key, float value)
{
    qxMorphSequenceData* data = getCoefficient(coef);
    if (data && key >= 0 && key < morphListCount(data->_dataList))
        data->_dataList->get(key) = value;
}

void qxMorphSequence::setInterpolationData(int coef, int key, float a, float b)
{
    qxMorphSequenceData* data = getCoefficient(coef);
    if (!data || !data->_interpList || key < 0)
        return;
    const int n = keysOf(data);
    // The list is grown to the track's key count and no further, so a key beyond its end is
    // ignored by the test below.
    if (data->_interpList->getCount() < 2 * n)
        Attrs::qxSetMorphListCount(data->_interpList, 2 * n, (int)sizeof(float));
    if (2 * key + 1 < data->_interpList->getCount())
    {
        data->_interpList->get(2 * key) = a;
        data->_interpList->get(2 * key + 1) = b;
    }
}

void qxMorphSequence::insertKeyFrame(int key)
{
    const int n = masterKeys();
    if (key < 0 || key >= n)
        return;
    // The range test excludes key == n, so nothing is appended past the last key here;
    // setKeyFrameCount does that. Times 0, 10, 20 with key 1 become 0, 10, 10, 20.
    const unsigned int time = _timeList->get(key);
    _timeList->insert(key, 1, &time);
    for (int i = 0; i < std::min(_coefCount, morphListCount(_coefList)); ++i)
        if (qxMorphSequenceData* data = _coefList->get(i); data && data->_keyCount <= 0)
            insertMorphKey(data, key);
    // Set from n instead of incremented, so a stored count that ran past the time list is
    // corrected as well.
    _keyCount = n + 1;
}

void qxMorphSequence::removeKeyFrame(int key)
{
    const int n = masterKeys();
    if (key < 0 || key >= n)
        return;
    _timeList->remove(key);
    for (int i = 0; i < std::min(_coefCount, morphListCount(_coefList)); ++i)
        if (qxMorphSequenceData* data = _coefList->get(i); data && data->_keyCount <= 0)
            removeMorphKey(data, key);
    _keyCount = n - 1;
}

void qxMorphSequence::insertKeyFrame(int key, int coef)
{
    // The arguments come as key, then coefficient, the reverse of setTimeAsLong and
    // setKeyCoefficient.
    qxMorphSequenceData* data = getCoefficient(coef);
    if (!data || key < 0 || key >= std::min(data->_keyCount, morphListCount(data->_timeList)))
        return;
    const unsigned int time = data->_timeList->get(key);
    data->_timeList->insert(key, 1, &time);
    insertMorphKey(data, key);
    ++data->_keyCount;
}

void qxMorphSequence::removeKeyFrame(int key, int coef)
{
    qxMorphSequenceData* data = getCoefficient(coef);
    if (!data || key < 0 || key >= std::min(data->_keyCount, morphListCount(data->_timeList)))
        return;
    data->_timeList->remove(key);
    removeMorphKey(data, key);
    --data->_keyCount;
}

void qxMorphSequence::getKeyPoint(int& lower, int& upper, float& fraction, const qxUnsignedIntList* times,
                                  int count, unsigned int time) const
{
    lower = upper = 0;
    fraction = 0.0f;
    count = std::min(count, morphListCount(times));
    if (count <= 0)
        return;
    const unsigned int* t = times->getArray();
    int k = 0;
    // Stops at the first key that is not earlier than the time, so the times have to ascend.
    // Because t[k - 1] < time <= t[k], the divisor below is positive even where neighbouring keys
    // share a time. With times 10, 20, 40 and time 25, k is 2 and the fraction is 5 / 20 = 0.25.
    while (k < count && t[k] < time)
        ++k;
    if (k == 0)
        return;
    if (k < count)
    {
        lower = k - 1;
        upper = k;
        fraction = (float)(time - t[k - 1]) / (float)(t[k] - t[k - 1]);
        return;
    }
    lower = upper = count - 1;
    // Past the last key a looping sequence blends back into the first key before the cycle ends.
    if (_playMode == LOOP && _animationDuration > t[count - 1])
    {
        // Times 0 and 100 with a duration of 150 give, at 125, lower 1, upper 0 and a fraction of
        // 25 / 50 = 0.5.
        upper = 0;
        fraction = (float)(time - t[count - 1]) / (float)(_animationDuration - t[count - 1]);
    }
}

void qxMorphSequence::clampAll(qxFloatList* out, int last)
{
    if (!out)
        return;
    const int n = std::min({_coefCount, morphListCount(_coefList), out->getCount()});
    for (int i = 0; i < n; ++i)
    {
        qxMorphSequenceData* data = _coefList->get(i);
        const int values = data ? morphListCount(data->_dataList) : 0;
        if (values > 0)
            out->get(i) = data->_dataList->get(last ? values - 1 : 0);
    }
}

float qxMorphSequence::evaluate(const qxMorphSequenceData* data, int lower, int upper, float fraction) const
{
    // Values or controls that a short list lacks read as 0, the rest weight.
    auto value = [&](int k) { return k < morphListCount(data->_dataList) ? data->_dataList->get(k) : 0.0f; };
    auto control = [&](int k)
    { return k < morphListCount(data->_interpList) ? data->_interpList->get(k) : 0.0f; };
    const float a = value(lower);
    switch (_interpolationMethod)
    {
    case NONE:
        return a;
    case BEZIER:
    {
        const float b = value(upper);
        // Both controls are taken from the lower key, so the closing segment of a LOOP is shaped
        // by the last key's pair.
        const float c0 = control(2 * lower);
        const float c1 = control(2 * lower + 1);
        const float p0 = lerpMorph(a, c0, fraction);
        const float p1 = lerpMorph(c0, c1, fraction);
        const float p2 = lerpMorph(c1, b, fraction);
        // De Casteljau's construction of a cubic curve. With a = 0, c0 = 0, c1 = 1, b = 1 and a
        // fraction of 0.25, the inner blends give 0.0625 and 0.4375, and the result is 0.15625.
        return lerpMorph(lerpMorph(p0, p1, fraction), lerpMorph(p1, p2, fraction), fraction);
    }
    default:
        return lerpMorph(a, value(upper), fraction);
    }
}

void qxMorphSequence::update(qxFloatList* out, long long time)
{
    if (!out)
        return;
    long long u;
    // A difference that does not fit saturates toward the side it overflowed: a positive offset
    // can only push it below the range, a negative one above.
    if (__builtin_sub_overflow(time, _keyFrameTimeOffset, &u))
        u = _keyFrameTimeOffset > 0 ? LLONG_MIN : LLONG_MAX;
    if (u <= 0)
    {
        clampAll(out, 0);
        return;
    }
    unsigned long long e = toMorphUnits(u);
    // Held in 64 bits so that 2 * duration in the bouncing modes cannot overflow.
    const unsigned long long duration = _animationDuration;
    // A sequence without a duration stays at its start instead of dividing by zero.
    switch (_playMode)
    {
    case CLAMP:
        if (e > duration)
        {
            clampAll(out, 1);
            return;
        }
        break;
    case BOUNCEONCE:
    case BOUNCE:
        if (_playMode == BOUNCEONCE && e >= 2 * duration)
        {
            clampAll(out, 0);
            return;
        }
        // One period is the way out and back. With a duration of 100, a position of 130 stays 130
        // after the modulo by 200 and is then mirrored to 70.
        e = duration ? e % (2 * duration) : 0;
        if (e > duration)
            e = 2 * duration - e;
        break;
    default:
        // REPEAT and LOOP wrap alike. They differ past the last key, where getKeyPoint holds that
        // key for REPEAT and blends toward the first for LOOP.
        e = duration ? e % duration : 0;
        break;
    }
    int masterLower, masterUpper;
    float masterFraction;
    // Looked up once for the tracks without keys of their own. The position no longer exceeds the
    // duration here, so the cast to 32 bits loses nothing.
    getKeyPoint(masterLower, masterUpper, masterFraction, _timeList, _keyCount, (unsigned int)e);
    const int n = std::min({_coefCount, morphListCount(_coefList), out->getCount()});
    for (int i = 0; i < n; ++i)
    {
        const qxMorphSequenceData* data = _coefList->get(i);
        if (!data || morphListCount(data->_dataList) == 0)
            continue;
        int lower = masterLower, upper = masterUpper;
        float fraction = masterFraction;
        if (data->_keyCount > 0)
            getKeyPoint(lower, upper, fraction, data->_timeList, data->_keyCount, (unsigned int)e);
        out->get(i) = evaluate(data, lower, upper, fraction);
    }
}

void qxMorphSequence::update(qxMorphInstance* instance, long long time)
{
    if (instance && instance->_coef)
        update(instance->_coef, time);
}

} // namespace Qon::Sg
