/*
 * Plays back keyframed transforms: for a given time it picks one key, or two keys and a fraction
 * between them, and builds a matrix, quaternion or translation from parallel lists.
 * qxTransformSequence declares the common stored fields and key-by-key helpers, while
 * qxTransformSequence1_5 does the evaluation, editing and comparison of keys. A time query first
 * goes through evaluate, which applies offset and play mode, and then through helpers steered by
 * _drivenChannels and _interpolationMethod. Queries without a key hint of their own use _lastTime,
 * so they change the object. Key i is entry i of each channel list.
 */
#include "engine/sg/qxTransformSequence.h"

#include "engine/sg/qxAnimationSequence.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;

// ---- cycles

namespace
{
// One-entry cache for getCycleTime: the last inputs with their quotient and remainder. The zero
// start values can't give a false hit, because a cycle length of 0 returns before the cache is
// looked at.
unsigned long long prevTime = 0;
unsigned long long prevCycleTime = 0;
unsigned long long resultCycle = 0;
unsigned long long resultDelta = 0;

// A time difference as a float in units of 2^18 ns: fractions are ratios of two of these.
float timeUnits(long long d)
{
    // One second, 1000000000 ns, becomes 3814 units, and a difference below 262144 ns becomes 0.
    // Only the low 32 bits are kept, which covers spans up to 2^50 ns, about 13 days.
    return (float)(unsigned int)((unsigned long long)d >> 18);
}

// Seconds of an older file as nanoseconds; values past the 64-bit range saturate and NaN reads as 0.
long long secondsToNanoseconds(double seconds)
{
    const double ns = seconds * 1e9;
    // NaN is the one value that differs from itself. It has to be caught first, since both range
    // tests below are false for it and the cast would then be undefined.
    if (!(ns == ns))
        return 0;
    // The limit is the largest double below 2^63, so a value that passes both range tests fits the
    // cast.
    if (ns >= 9.2233720368547748e18)
        return std::numeric_limits<long long>::max();
    if (ns <= -9.2233720368547758e18)
        return std::numeric_limits<long long>::min();
    return (long long)ns;
}

// Times, durations and offsets come from files: sums and differences of them saturate instead of
// overflowing, so a sequence whose times span past the 64-bit range plays clamped at its ends.
long long plusClamped(long long a, long long b)
{
    long long r;
    // The builtin returns true on overflow. A sum can only overflow when both operands have the
    // same sign, so the sign of b alone tells which end to return.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    return r;
}

// A difference can only overflow when the operands have different signs, so a negative b means the
// result ran past the top: the maximum minus -1 stays the maximum.
long long minusClamped(long long a, long long b)
{
    long long r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    return r;
}

// A product that overflows has no zero factor, so comparing the two signs is enough to choose the
// end. It gives the time of the last key under uniform spacing.
long long timesClamped(long long a, long long b)
{
    long long r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<long long>::min()
                                  : std::numeric_limits<long long>::max();
    return r;
}

// Callers pass whole counts from timeUnits, so the threshold in effect catches 0. Two keys that
// fall into the same time unit give fraction 0, which selects the first of them instead of
// dividing by zero.
float fractionOf(float numerator, float denominator)
{
    return denominator < 1e-6f ? 0.0f : numerator / denominator;
}

qxVec3f lerp3(const qxVec3f& a, const qxVec3f& b, float f)
{
    return qxVec3f(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

// Cubic Bezier curve with end points p0 and p3 and control points p1 and p2. The four weights add
// up to 1, for example 0.125, 0.375, 0.375 and 0.125 at t = 0.5, and the curve meets the keys
// exactly at t = 0 and t = 1.
qxVec3f bezier3(const qxVec3f& p0, const qxVec3f& p1, const qxVec3f& p2, const qxVec3f& p3, float t)
{
    const float s = 1 - t;
    const float a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return qxVec3f(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                   a * p0.z + b * p1.z + c * p2.z + d * p3.z);
}

// Allocates the list from the owner's memory pool. The caller holds the new reference and passes
// it on through setList, which releases it.
template <class L> L* makeList(const qxObject* owner)
{
    return static_cast<L*>(L::_instantiateFromPool(owner->getMemoryPool()));
}

// Resizes a list to n elements, filling new ones with a value.
template <class L, class T> void sizeList(L* list, int n, const T& fill)
{
    if (!list || n < 0)
        return;
    const int old = list->getCount();
    // Capacity grows through growCapacity, not to exactly n. T has to be the list's real element
    // type, because its size sets the bytes per element.
    if (n > list->getCapacity())
        list->setCapacity(qxDataList::growCapacity(list->getCapacity(), n), (int)sizeof(T));
    // If the capacity could not be raised, the list keeps its old count, so the count never covers
    // elements without storage.
    if (n > list->getCapacity())
        return;
    // Going from 3 to 5 elements fills entries 3 and 4. Going from 5 to 3 only lowers the count,
    // and the loop doesn't run.
    list->_count = n;
    for (int i = old; i < n; ++i)
        list->get(i) = fill;
}
} // namespace

// Splits a time into whole cycles and a rest: time 2500 with length 1000 returns 2 and sets the
// remainder to 500. The remainder pointer may be null. Both inputs are unsigned, so callers
// subtract the sequence start first.
unsigned long long getCycleTime(unsigned long long time, unsigned long long cycleLength,
                                unsigned long long* remainder)
{
    // A sequence of zero duration has no cycles. Returning 0 with remainder 0 leaves the repeating
    // play modes at their first time and avoids a division by zero.
    if (cycleLength == 0)
    {
        if (remainder)
            *remainder = 0;
        return 0;
    }
    // Divides only if an input changed, so repeated queries for the same time and length reuse the
    // stored result.
    if (time != prevTime || cycleLength != prevCycleTime)
    {
        prevTime = time;
        prevCycleTime = cycleLength;
        resultCycle = time / cycleLength;
        resultDelta = time % cycleLength;
    }
    if (remainder)
        *remainder = resultDelta;
    return resultCycle;
}

// ---- qxTransformSequence

static const qxVoidFunction sequenceThen[] = {&Math::qxVec3fList::dazRegister,
                                              &Math::qxQuaternionfList::dazRegister,
                                              &qxDoubleList::dazRegister, &qxLongList::dazRegister, nullptr};
QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxTransformSequence, qxTransformSource,
                               &qxTransformSequence::dazRegisterInitialize, nullptr, sequenceThen)

qxMetaEnum* qxTransformSequence::getDRIVEN_CHANNELMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"TRANSLATION", "QUATERNION_ROTATION", "EULER_ROTATION", "SCALE"};
    // Single bits, because _drivenChannels combines them: translation, quaternion rotation and
    // scale together are 1 + 2 + 8 = 11.
    static const int values[] = {1, 2, 4, 8};
    return qxMetaEnum::getOrCreate(&meta, "DRIVEN_CHANNEL", names, values, 4);
}

qxMetaEnum* qxTransformSequence::getINTERPOLATION_METHODMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"NONE", "LINEAR", "BEZIER", "SLERP"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&meta, "INTERPOLATION_METHOD", names, values, 4);
}

qxMetaEnum* qxTransformSequence::getPLAY_MODEMetaEnum()
{
    static qxMetaEnum* meta = nullptr;
    static const char* const names[] = {"REPEAT", "CLAMP", "BOUNCE", "LOOP"};
    static const int values[] = {0, 1, 2, 3};
    return qxMetaEnum::getOrCreate(&meta, "PLAY_MODE", names, values, 4);
}

void qxTransformSequence::dazRegisterInitialize()
{
    // The calls on declared below address fields by their position in this array, so adding or
    // moving an entry means renumbering them.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTransformSequence, _xlateList, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence, _quatList, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence, _scaleList, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence, _timeList, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence, _startTime, qxDoubleMetaField),
        QX_FIELD(qxTransformSequence, _uniformTimeEnabled, qxBoolMetaField),
        QX_FIELD(qxTransformSequence, _playMode, qxEnumMetaField),
        QX_FIELD(qxTransformSequence, _lastTime, qxIntMetaField),
        QX_FIELD(qxTransformSequence, _centerOfRotation, Math::qxVec3fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), Math::qxVec3fList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(1), Math::qxQuaternionfList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(2), Math::qxVec3fList::getClassTypeLazy(), true);
    Utils::qxRestrictReference(declared.field(3), qxDoubleList::getClassTypeLazy(), true);
    // A negative start time stands for none given; qxTransformSequence1_5::makeConcrete takes the
    // value over only if it is 0 or more.
    declared.as<qxDoubleMetaField>(4)->setDefault(-1.0);
    declared.as<qxEnumMetaField>(6)->_getMetaEnumFunction = &qxTransformSequence::getPLAY_MODEMetaEnum;
    declared.as<qxIntMetaField>(7)->setDefault(1);
    // _lastTime is the remembered position of the key search, not part of the animation, so it
    // isn't saved. Its default 1 is the lowest index an upper key can have.
    declared.field(7)->_persistent = false;
    declared.complete();
    getDRIVEN_CHANNELMetaEnum();
    getINTERPOLATION_METHODMetaEnum();
    // Names the concrete class for objects recorded under this abstract type.
    // qxTransformSequence1_5::makeConcrete converts their contents.
    _Meta->_abstractProxy = &qxTransformSequence1_5::getClassMetaSafe;
}

// The hint and the parameters are not used here; the search position comes from the object itself
// through the time-only version.
bool qxTransformSequence::getMatrix(qxMatrix44f& m, long long time, int&, qxTransformSourceParameters*)
{
    return getMatrix(m, time);
}

bool qxTransformSequence::getQuaternion(qxQuaternionf& q, long long time, int& keyHint,
                                        qxTransformSourceParameters* parameters)
{
    return qxTransformSource::getQuaternion(q, time, keyHint, parameters);
}

bool qxTransformSequence::isTransformable() const
{
    return _centerOfRotation == qxVec3f(0, 0, 0);
}

// Multiplies each key by m and splits the product back into the channels. The centre is cleared
// only after the loop: getMatrix needs it for the keys still to come, while the stored
// translations already contain its effect and would get it twice if it stayed.
void qxTransformSequence::transform(const qxMatrix44f& m)
{
    const int n = getKeyFrameCount();
    for (int i = 0; i < n; ++i)
    {
        qxMatrix44f key;
        getMatrix(i, &key);
        key.multiply(key, m);
        setMatrix(i, &key);
    }
    _centerOfRotation = qxVec3f(0, 0, 0);
}

// Puts the key search back to the first interval, whose upper key is 1. The keys themselves don't
// change.
void qxTransformSequence::reset()
{
    _lastTime = 1;
}

void qxTransformSequence::getMatrix(int i, qxMatrix44f* m)
{
    if (!m)
        return;
    m->makeIdentity();
    if (const qxQuaternionf* q = getQuaternion(i))
        q->getMatrix(*m);
    // To turn about a centre c, c must map to itself, so the translation is c minus the turned c.
    // With c = (1, 0, 0) and a half turn about z, the turned point is (-1, 0, 0) and the
    // translation (2, 0, 0).
    if (_centerOfRotation != qxVec3f(0, 0, 0))
    {
        qxVec3f turned;
        m->transformVectors(&_centerOfRotation, &turned, 1);
        m->setTranslation(_centerOfRotation - turned);
    }
    if (const qxVec3f* t = getTranslation(i))
        m->setTranslation(m->getTranslation() + *t);
    // Scale comes last so that the centre above is turned by a pure rotation. Applied earlier, it
    // would also scale the centre and shift the result.
    if (const qxVec3f* s = getScale(i))
        m->preScale(*s);
}

// Scale: the row lengths, all negated for a mirroring matrix; the rotation from the unscaled rows.
static void decompose(const qxMatrix44f& m, qxVec3f& scale, qxMatrix44f& rotation)
{
    scale = qxVec3f(qxVec3f(m[0], m[1], m[2]).length(), qxVec3f(m[4], m[5], m[6]).length(),
                    qxVec3f(m[8], m[9], m[10]).length());
    // A quaternion can't express a mirroring. Negating all three factors leaves a proper rotation
    // after the division: rows (-1, 0, 0), (0, 1, 0), (0, 0, 1) give scale (-1, -1, -1) and a half
    // turn about x.
    if (m.determinant() < 0)
        scale = qxVec3f(-scale.x, -scale.y, -scale.z);
    rotation = m;
    // A row of length 0 gets the factor 0 instead of a division by zero, so it stays a zero row in
    // the rotation.
    qxVec3f inverse(scale.x != 0 ? 1 / scale.x : 0, scale.y != 0 ? 1 / scale.y : 0,
                    scale.z != 0 ? 1 / scale.z : 0);
    rotation.preScale(inverse);
}

// Splits m into translation, scale and rotation for key i. The whole translation is stored, with
// nothing taken off for the centre of rotation, which is why transform clears the centre when it
// has rewritten the keys.
void qxTransformSequence::setMatrix(int i, const qxMatrix44f* m)
{
    if (!m)
        return;
    qxVec3f t = m->getTranslation();
    setTranslation(i, &t);
    qxVec3f s;
    qxMatrix44f r;
    decompose(*m, s, r);
    setScale(i, &s);
    qxQuaternionf q;
    q.setMatrix(r);
    setQuaternion(i, &q);
}

Math::qxQuaternionfList* qxTransformSequence::getQuaternionList()
{
    return _quatList;
}

Math::qxVec3fList* qxTransformSequence::getScaleList()
{
    return _scaleList;
}

void qxTransformSequence::setUniformTimeState(bool on)
{
    _uniformTimeEnabled = on;
}

bool qxTransformSequence::getInterpolatedQuaternion(qxQuaternionf& q, long long time)
{
    return getQuaternion(q, time);
}

bool qxTransformSequence::getInterpolatedQuaternionAndTranslation(qxQuaternionf& q, qxVec3f& t,
                                                                  long long time)
{
    return getQuaternionAndTranslation(q, t, time);
}

// ---- qxTransformSequence1_5

static const qxVoidFunction sequence15Then[] = {&qxCompressedTransformSequence1_5Data::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxTransformSequence1_5, qxTransformSequence,
                      &qxTransformSequence1_5::dazRegisterInitialize, nullptr, sequence15Then)

void qxTransformSequence1_5::dazRegisterInitialize()
{
    // Only converted older files carry seconds: the time list is no longer made with the object.
    for (int i = 0; i < _Meta->getMetaFieldCount(); ++i)
    {
        // Looks for the inherited entry by identity, so that it can be replaced in this class's
        // own table while the base class keeps its field.
        if (_Meta->getIndexedMetaField(i) != qxTransformSequence::k_timeList)
            continue;
        auto* inherited = static_cast<qxObjectRefMetaField*>(qxTransformSequence::k_timeList);
        qxObjectRefMetaField* field =
            qxObjectRefMetaField::_instantiateFromPool(DazCore->_metaObjectMemoryPool);
        if (!field)
            break;
        // The copy takes over the flags, target type and offset, so it reaches the same _timeList
        // member. Only _construct differs.
        field->_persistent = inherited->_persistent;
        field->_destruct = inherited->_destruct;
        field->_refCounted = inherited->_refCounted;
        field->_metaObject = inherited->_metaObject;
        field->_construct = false;
        field->setBasicProperties("_timeList", &qxTransformSequence1_5::k_timeList, inherited->_offset,
                                  _Meta);
        _Meta->validateAndSetMetaField(i, field);
        break;
    }
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxTransformSequence1_5, _timeListLong, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence1_5, _interpolationDataTranslation, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence1_5, _interpolationDataRotation, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence1_5, _interpolationDataScale, qxObjectRefMetaField),
        QX_FIELD(qxTransformSequence1_5, _drivenChannels, qxUnsignedCharMetaField),
        QX_FIELD(qxTransformSequence1_5, _interpolationMethod, qxUnsignedCharArrayMetaField),
        QX_FIELD(qxTransformSequence1_5, _keyframeTimeOffset, qxLongMetaField),
        QX_FIELD(qxTransformSequence1_5, _animationDuration, qxLongMetaField),
        QX_FIELD(qxTransformSequence1_5, _compressedDataObject, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxLongList::getClassTypeLazy(), true);
    for (int k = 1; k <= 3; ++k)
        Utils::qxRestrictReference(declared.field(k), Math::qxVec3fList::getClassTypeLazy(), false);
    declared.as<qxUnsignedCharMetaField>(4)->setDefault(TRANSLATION | QUATERNION_ROTATION | SCALE);
    auto* methods = declared.as<qxUnsignedCharArrayMetaField>(5);
    // Index 0 is the method for translation, 1 for rotation in either form and 2 for scale. The
    // same order holds wherever _interpolationMethod is used.
    methods->_num = 3;
    // -1 marks a duration that wasn't given; postFileRead then replaces it with the span of the
    // keys.
    declared.as<qxLongMetaField>(7)->setDefault(-1);
    Utils::qxRestrictReference(declared.field(8), qxCompressedTransformSequence1_5Data::getClassTypeSafe(),
                               false);
    declared.complete();
    methods->setDefault(0, (unsigned char)LINEAR);
    methods->setDefault(1, (unsigned char)SLERP);
    methods->setDefault(2, (unsigned char)LINEAR);
}

// Converts an object stored under the abstract base type, whose times are seconds in _timeList, to
// nanoseconds in _timeListLong. Objects stored under another type return early with their data as
// read.
void qxTransformSequence1_5::makeConcrete(qxMetaObject* storedAs)
{
    qxTransformSequence::makeConcrete(storedAs);
    if (storedAs != qxTransformSequence::getClassMeta())
        return;
    if (!_timeListLong)
        setList(k_timeListLong, makeList<qxLongList>(this));
    if (_timeList && _timeListLong)
    {
        for (int i = 0; i < _timeList->getCount(); ++i)
            _timeListLong->append(secondsToNanoseconds(_timeList->get(i)));
        // Empties the old list once its times are converted (0.5 becomes 500000000), so another
        // pass would append nothing.
        _timeList->resizeAndSetCount(0, (int)sizeof(double));
    }
    // The default start of -1 fails this test and leaves the offset as it is; a start of 0 is a
    // real value and is copied.
    if (_startTime >= 0)
        _keyframeTimeOffset = secondsToNanoseconds(_startTime);
    _interpolationMethod[0] = LINEAR;
    _interpolationMethod[1] = SLERP;
    _interpolationMethod[2] = LINEAR;
}

void qxTransformSequence1_5::postFileRead()
{
    qxTransformSequence::postFileRead();
    const int n = getKeyFrameCount();
    // Without a stored duration the span from first to last key is used: keys at 1, 2 and 4
    // seconds give 3 seconds. A sequence without keys keeps -1.
    if (_animationDuration == -1 && n > 0)
        _animationDuration = minusClamped(timeAt(n - 1), timeAt(0));
}

// Hands a newly made list to a reference field and then drops the caller's reference, leaving the
// field to hold it. A list that the caller only borrowed must not be passed, as its count would
// fall by one too many. Null clears the field.
void qxTransformSequence1_5::setList(qxMetaField* field, qxObject* list)
{
    Utils::qxSetReference(this, field, list);
    if (list)
        list->release();
}

// ---- stored values

long long qxTransformSequence1_5::timeAt(int i) const
{
    // A missing list or an index out of range reads as time 0, so evaluate can call this without
    // checks of its own.
    return _timeListLong && i >= 0 && i < _timeListLong->getCount() ? _timeListLong->get(i) : 0;
}

// The readers from here to scaleAt return a neutral value for a missing entry, such as no offset
// here and a factor of 1 for scale, so a short or absent list leaves that part of the transform
// unchanged.
qxVec3f qxTransformSequence1_5::translationAt(int i) const
{
    return _xlateList && i >= 0 && i < _xlateList->getCount() ? _xlateList->get(i) : qxVec3f(0, 0, 0);
}

qxQuaternionf qxTransformSequence1_5::quaternionAt(int i) const
{
    return _quatList && i >= 0 && i < _quatList->getCount() ? _quatList->get(i) : qxQuaternionf();
}

// The rotation list serves both forms. For Euler angles x, y and z hold the angles and w carries
// nothing.
qxVec3f qxTransformSequence1_5::eulerAt(int i) const
{
    const qxQuaternionf q = quaternionAt(i);
    return _quatList && i >= 0 && i < _quatList->getCount() ? qxVec3f(q.x, q.y, q.z) : qxVec3f(0, 0, 0);
}

qxVec3f qxTransformSequence1_5::scaleAt(int i) const
{
    return _scaleList && i >= 0 && i < _scaleList->getCount() ? _scaleList->get(i) : qxVec3f(1, 1, 1);
}

// Control points are stored in pairs: entries 2 * i and 2 * i + 1 shape the curve that starts at
// key i. For key 3 these are entries 6 and 7.
qxVec3f qxTransformSequence1_5::controlPoint(const Math::qxVec3fList* list, int i) const
{
    return list && i >= 0 && i < list->getCount() ? list->get(i) : qxVec3f(0, 0, 0);
}

// ---- evaluation

void qxTransformSequence1_5::findKeyframe(long long t, int& lower, int& upper, float& fraction, int& hint)
{
    // Finds neighbouring keys around t by walking from the hint, so steady playback needs only a
    // step or two per call. The times must be in ascending order. With keys at 0, 10, 20 and 30, t
    // = 25 and hint 1, d moves from 1 to 3, which gives lower 2 and upper 3.
    const int n = _timeListLong ? _timeListLong->getCount() : 0;
    // There is no interval with fewer than two keys, and the clamping of the hint below needs n -
    // 1 to be at least 1.
    if (n < 2)
    {
        lower = upper = 0;
        fraction = 0;
        return;
    }
    // A hint from another sequence or an older key count may lie outside this one.
    int d = hint < 1 ? 1 : (hint > n - 1 ? n - 1 : hint);
    const long long* time = _timeListLong->getArray();
    if (t <= time[d])
    {
        // Stops at 1, because d is the upper key and d - 1 must still be a valid index.
        while (d > 1 && time[d - 1] > t)
            --d;
    }
    else
    {
        while (d < n - 1 && t > time[d])
            ++d;
    }
    // Left for the caller's next query, which starts its walk from this interval.
    hint = d;
    lower = d - 1;
    upper = d;
    // The share of the interval that has passed: t = 25 units between 20 and 30 gives 0.5. Keys
    // with equal times give 0.
    fraction =
        fractionOf(timeUnits(minusClamped(t, time[d - 1])), timeUnits(minusClamped(time[d], time[d - 1])));
}

// Turns a time into the keys to show. It removes the offset, folds times past the end according to
// the play mode, and then chooses a single key or an interval with its fraction. It returns false
// only if there are no keys.
bool qxTransformSequence1_5::evaluate(long long t, int& hint, Evaluation& e)
{
    const int n = getKeyFrameCount();
    // Starts as key 0 alone. The early returns below that don't touch e depend on this.
    e = Evaluation{true, 0, 0, 0};
    if (n == 0)
        return false;
    // With uniform times the first entry of the time list is the spacing between keys, not a time.
    // Five rotation keys with spacing 100 then run from 0 to 400.
    const long long spacing = timeAt(0);
    long long first, last;
    if (_uniformTimeEnabled)
    {
        const int rotations = _quatList ? _quatList->getCount() : 0;
        first = 0;
        last = timesClamped(rotations > 0 ? rotations - 1 : 0, spacing);
    }
    else
    {
        first = timeAt(0);
        last = timeAt(n - 1);
    }
    long long u = minusClamped(t, _keyframeTimeOffset);
    // The end comes from the duration, not from the last key, so there can be a stretch after the
    // last key that still belongs to the cycle.
    const long long end = plusClamped(first, _animationDuration);
    // A time equal to the end isn't folded, so playback reaches the end before it wraps or turns.
    if (u > end)
    {
        unsigned long long r = 0;
        switch (_playMode)
        {
        case CLAMP:
            e.lower = e.upper = n - 1;
            return true;
        case BOUNCE:
        {
            // Odd cycles run backwards. With first 0 and duration 1000, a time of 1300 is cycle 1
            // with rest 300 and gives 700, while 2300 is cycle 2 and gives 300.
            const unsigned long long cycle = getCycleTime((unsigned long long)minusClamped(u, first),
                                                          (unsigned long long)_animationDuration, &r);
            u = (cycle & 1) ? minusClamped(end, (long long)r) : plusClamped(first, (long long)r);
            break;
        }
        case REPEAT:
        case LOOP:
            // REPEAT and LOOP fold the time the same way. They differ only after the last key,
            // where LOOP blends back to the first one.
            getCycleTime((unsigned long long)minusClamped(u, first), (unsigned long long)_animationDuration,
                         &r);
            u = plusClamped(first, (long long)r);
            // After a wrap the remembered interval may lie later than the new time. Going back to
            // 1 lets the search walk forward from the start. The range checks come first because
            // the hint may belong to another sequence.
            if (hint != 1 && hint - 1 >= 0 && hint - 1 < n && u < timeAt(hint - 1))
                hint = 1;
            break;
        // A play mode outside the known values shows the first key.
        default:
            return true;
        }
    }
    else if (u < first)
        return true;

    if (u <= last)
    {
        if (_uniformTimeEnabled)
        {
            // Finds the interval by division instead of a search: a spacing of 100 units and a
            // time of 250 units give key 2 and fraction 0.5. The hint isn't needed here.
            const float s = timeUnits(spacing);
            const float v = timeUnits(u);
            if (s < 1e-6f)
                return true;
            int k = (int)std::floor(v / s);
            const int keys = _quatList ? _quatList->getCount() : n;
            if (k < 0)
                k = 0;
            // The last key has no following key to blend with, so it is shown alone.
            if (k >= keys - 1)
            {
                e.lower = e.upper = keys > 0 ? keys - 1 : 0;
                return true;
            }
            e = Evaluation{false, k, k + 1, fractionOf(std::fmod(v, s), s)};
            return true;
        }
        if (n < 2)
            return true;
        e.single = false;
        findKeyframe(u, e.lower, e.upper, e.fraction, hint);
        return true;
    }
    // Between the last key and the end, LOOP blends from the last key to key 0, which closes the
    // cycle without a jump. With the last key at 800 and the end at 1000, a time of 900 is
    // halfway.
    if (_playMode == LOOP)
    {
        float f;
        if (_uniformTimeEnabled)
        {
            // Under uniform times the fraction is the position within one spacing, not within the
            // stretch up to the end.
            const float s = timeUnits(spacing);
            f = s < 1e-6f ? 0.0f : fractionOf(std::fmod(timeUnits(u), s), s);
        }
        else
            f = fractionOf(timeUnits(minusClamped(u, last)), timeUnits(minusClamped(end, last)));
        e = Evaluation{false, n - 1, 0, f};
        return true;
    }
    // The other modes hold the last key until the duration is over.
    e.lower = e.upper = n - 1;
    return true;
}

// NONE holds key i for the whole interval. Methods other than NONE and SLERP use lerp, and that
// includes BEZIER, since control points aren't read for quaternions.
void qxTransformSequence1_5::interpolatedQuaternion(qxQuaternionf& q, int i, int j, float f)
{
    const qxQuaternionf a = quaternionAt(i), b = quaternionAt(j);
    switch (_interpolationMethod[1])
    {
    case NONE:
        q = a;
        break;
    case SLERP:
        q.slerp(f, a, b);
        break;
    default:
        q.lerp(f, a, b);
        break;
    }
}

// NONE holds key i, BEZIER uses the control point pair of key i, and other values, SLERP among
// them, blend in a straight line.
void qxTransformSequence1_5::interpolatedTranslation(qxVec3f& v, int i, int j, float f)
{
    const qxVec3f a = translationAt(i), b = translationAt(j);
    switch (_interpolationMethod[0])
    {
    case NONE:
        v = a;
        break;
    case BEZIER:
        v = bezier3(a, controlPoint(_interpolationDataTranslation, 2 * i),
                    controlPoint(_interpolationDataTranslation, 2 * i + 1), b, f);
        break;
    default:
        v = lerp3(a, b, f);
        break;
    }
}

// The rotation part (upper 3 by 3) of an interval or a single key, from quaternions or Euler angles.
void qxTransformSequence1_5::rotationMatrix(qxMatrix44f& m, int i, int j, float f, bool single)
{
    // The quaternion bit wins if both rotation bits are set. With neither, m keeps what the caller
    // put there.
    if (_drivenChannels & QUATERNION_ROTATION)
    {
        qxQuaternionf q = quaternionAt(i);
        if (!single)
            interpolatedQuaternion(q, i, j, f);
        q.getMatrix(m);
    }
    else if (_drivenChannels & EULER_ROTATION)
    {
        // The three angles are blended as separate numbers, not along the shortest turn: from 350
        // to 10 the middle is 180.
        qxVec3f angles = eulerAt(i);
        if (!single && _interpolationMethod[1] == BEZIER)
            angles = bezier3(angles, controlPoint(_interpolationDataRotation, 2 * i),
                             controlPoint(_interpolationDataRotation, 2 * i + 1), eulerAt(j), f);
        else if (!single && _interpolationMethod[1] != NONE)
            angles = lerp3(angles, eulerAt(j), f);
        m.setRotation(angles.x, angles.y, angles.z);
    }
}

// Builds the matrix in the same order as the version for a single key, namely rotation, centre,
// translation and scale. The two must stay in step, or the result would jump when playback moves
// from an interval to a held key.
void qxTransformSequence1_5::interpolatedMatrix(qxMatrix44f& m, int i, int j, float f)
{
    m.makeIdentity();
    rotationMatrix(m, i, j, f, false);
    // Without a rotation the turned centre equals the centre and the offset would be zero, so the
    // step can be skipped.
    if (_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION))
    {
        qxVec3f turned;
        m.transformVectors(&_centerOfRotation, &turned, 1);
        m.setTranslation(_centerOfRotation - turned);
    }
    if (_drivenChannels & TRANSLATION)
    {
        qxVec3f v;
        interpolatedTranslation(v, i, j, f);
        m.setTranslation(m.getTranslation() + v);
    }
    if (_drivenChannels & SCALE)
    {
        const qxVec3f a = scaleAt(i), b = scaleAt(j);
        qxVec3f s = lerp3(a, b, f);
        if (_interpolationMethod[2] == NONE)
            s = a;
        else if (_interpolationMethod[2] == BEZIER)
            s = bezier3(a, controlPoint(_interpolationDataScale, 2 * i),
                        controlPoint(_interpolationDataScale, 2 * i + 1), b, f);
        m.preScale(s);
    }
}

void qxTransformSequence1_5::resultQuaternion(qxQuaternionf& q, const Evaluation& e)
{
    // Quaternion keys are used directly, with no detour through a matrix.
    if (_drivenChannels & QUATERNION_ROTATION)
    {
        q = quaternionAt(e.lower);
        if (!e.single)
            interpolatedQuaternion(q, e.lower, e.upper, e.fraction);
        return;
    }
    // Euler angles or no rotation: through the rotation matrix.
    qxMatrix44f m;
    rotationMatrix(m, e.lower, e.upper, e.fraction, e.single);
    q.setMatrix(m);
}

// Uses _lastTime as the hint and updates it. A sequence without keys gives the identity matrix and
// still returns true, so the return value doesn't tell whether there was data.
bool qxTransformSequence1_5::getMatrix(qxMatrix44f& m, long long time)
{
    Evaluation e;
    if (!evaluate(time, _lastTime, e))
        m.makeIdentity();
    else if (e.single)
        getMatrix(e.lower, &m);
    else
        interpolatedMatrix(m, e.lower, e.upper, e.fraction);
    return true;
}

bool qxTransformSequence1_5::getQuaternion(qxQuaternionf& q, long long time)
{
    return getQuaternion(q, time, _lastTime, nullptr);
}

// The caller's own keyHint replaces _lastTime, so several users can play one sequence at different
// times without disturbing each other's search position.
bool qxTransformSequence1_5::getQuaternion(qxQuaternionf& q, long long time, int& keyHint,
                                           qxTransformSourceParameters*)
{
    Evaluation e;
    if (!evaluate(time, keyHint, e))
        q = qxQuaternionf();
    else
        resultQuaternion(q, e);
    return true;
}

bool qxTransformSequence1_5::getQuaternionAndTranslation(qxQuaternionf& q, qxVec3f& t, long long time)
{
    return getQuaternionAndTranslation(q, t, time, _lastTime, nullptr);
}

// Evaluates once for both results. The translation is the value of its channel alone, as the
// centre of rotation enters only the matrix results.
bool qxTransformSequence1_5::getQuaternionAndTranslation(qxQuaternionf& q, qxVec3f& t, long long time,
                                                         int& keyHint, qxTransformSourceParameters*)
{
    Evaluation e;
    if (!evaluate(time, keyHint, e))
    {
        q = qxQuaternionf();
        t = qxVec3f(0, 0, 0);
        return true;
    }
    resultQuaternion(q, e);
    if (!(_drivenChannels & TRANSLATION))
        t = qxVec3f(0, 0, 0);
    else if (e.single)
        t = translationAt(e.lower);
    else
        interpolatedTranslation(t, e.lower, e.upper, e.fraction);
    return true;
}

// Control points also rule out a transform, because transform rewrites only the keys and the
// curves between them would no longer fit.
bool qxTransformSequence1_5::isTransformable() const
{
    return _centerOfRotation == qxVec3f(0, 0, 0) && !_interpolationDataTranslation &&
           !_interpolationDataRotation && !_interpolationDataScale;
}

// The offset is added back here, the reverse of its removal in evaluate. Without keys the offset
// alone is returned.
long long qxTransformSequence1_5::getFirstFrameTime()
{
    return getKeyFrameCount() > 0 ? plusClamped(timeAt(0), _keyframeTimeOffset) : _keyframeTimeOffset;
}

// Based on the duration, not on the time of the last key: a first key at 100, a duration of 500
// and an offset of 50 give 650.
long long qxTransformSequence1_5::getLastFrameTime()
{
    return getKeyFrameCount() > 0
               ? plusClamped(plusClamped(timeAt(0), _animationDuration), _keyframeTimeOffset)
               : _keyframeTimeOffset;
}

// ---- keys

void qxTransformSequence1_5::getMatrix(int i, qxMatrix44f* m)
{
    if (!m)
        return;
    m->makeIdentity();
    // With single set to true the second index and the fraction aren't used.
    rotationMatrix(*m, i, i, 0, true);
    if (_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION))
    {
        qxVec3f turned;
        m->transformVectors(&_centerOfRotation, &turned, 1);
        m->setTranslation(_centerOfRotation - turned);
    }
    if (_drivenChannels & TRANSLATION)
        m->setTranslation(m->getTranslation() + translationAt(i));
    if (_drivenChannels & SCALE)
        m->preScale(scaleAt(i));
}

// Writes only the driven channels, so parts of m that have no channel are dropped.
void qxTransformSequence1_5::setMatrix(int i, const qxMatrix44f* m)
{
    if (!m)
        return;
    if (_drivenChannels & TRANSLATION)
    {
        const qxVec3f t = m->getTranslation();
        setTranslation(i, &t);
    }
    // Stays a full copy of m if scale isn't driven; otherwise decompose replaces it with the
    // unscaled rotation.
    qxMatrix44f r = *m;
    if (_drivenChannels & SCALE)
    {
        qxVec3f s;
        decompose(*m, s, r);
        setScale(i, &s);
    }
    qxQuaternionf q;
    q.setMatrix(r);
    if (_drivenChannels & QUATERNION_ROTATION)
        setQuaternion(i, &q);
    else if (_drivenChannels & EULER_ROTATION)
    {
        qxVec3f degrees;
        q.getRotation(degrees);
        setEulerRotation(i, &degrees);
    }
}

// The time list decides how many keys there are. The channel lists are sized to match it.
int qxTransformSequence1_5::getKeyFrameCount()
{
    return _timeListLong ? _timeListLong->getCount() : 0;
}

// New keys get time 0 and neutral values. Their times have to be set in ascending order before the
// sequence is evaluated, since the key search depends on it.
void qxTransformSequence1_5::setKeyFrameCount(int n)
{
    if (n < 0)
        return;
    sizeList(_timeListLong, n, 0LL);
    if (_drivenChannels & TRANSLATION)
        sizeList(_xlateList, n, qxVec3f(0, 0, 0));
    // The fill depends on what the entries mean: a default quaternion, or three zero angles with
    // an unused fourth number.
    if (_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION))
        sizeList(_quatList, n,
                 (_drivenChannels & QUATERNION_ROTATION) ? qxQuaternionf() : qxQuaternionf(0, 0, 0, 0));
    if (_drivenChannels & SCALE)
        sizeList(_scaleList, n, qxVec3f(1, 1, 1));
}

void qxTransformSequence1_5::removeKeyFrame(int i)
{
    // The index is checked against each list's own count, so an invalid one changes nothing and a
    // shorter list is left alone.
    auto drop = [i](qxDataList* list)
    {
        if (list && i >= 0 && i < list->getCount())
            list->remove(i, list->getElementSize());
    };
    drop(_timeListLong);
    if (_drivenChannels & TRANSLATION)
        drop(_xlateList);
    if (_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION))
        drop(_quatList);
    if (_drivenChannels & SCALE)
        drop(_scaleList);
}

// Makes room for a key by doubling key i: A, B, C with i = 1 becomes A, B, B, C. Both copies have
// the same time until the caller sets one. An index equal to the count does nothing, so this can't
// append.
void qxTransformSequence1_5::insertKeyFrame(int i)
{
    auto duplicate = [i](auto* list)
    {
        if (list && i >= 0 && i < list->getCount())
        {
            // Copied out first, because inserting may move the storage that get refers to.
            auto value = list->get(i);
            list->insert(i, 1, &value);
        }
    };
    // Control points go in as a pair at 2 * i, so that later keys still find theirs at twice their
    // index.
    auto duplicatePair = [i](Math::qxVec3fList* data)
    {
        if (data && i >= 0 && 2 * i + 1 < data->getCount())
        {
            const qxVec3f pair[2] = {data->get(2 * i), data->get(2 * i + 1)};
            data->insert(2 * i, 2, pair);
        }
    };
    duplicate(_timeListLong);
    if (_drivenChannels & TRANSLATION)
        duplicate(_xlateList);
    if (_drivenChannels & (QUATERNION_ROTATION | EULER_ROTATION))
        duplicate(_quatList);
    if (_drivenChannels & SCALE)
        duplicate(_scaleList);
    duplicatePair(_interpolationDataTranslation);
    duplicatePair(_interpolationDataRotation);
    duplicatePair(_interpolationDataScale);
}

// Writes the time as given, without sorting and without touching _animationDuration. The caller
// keeps the order ascending.
void qxTransformSequence1_5::setTimeAsLong(int i, long long t)
{
    if (_timeListLong && i >= 0 && i < _timeListLong->getCount())
        _timeListLong->get(i) = t;
}

long long qxTransformSequence1_5::getTimeAsLong(int i)
{
    return timeAt(i);
}

void qxTransformSequence1_5::setTranslation(int i, const qxVec3f* v)
{
    if (v && _xlateList && i >= 0 && i < _xlateList->getCount())
        _xlateList->get(i) = *v;
}

int qxTransformSequence1_5::getTranslationCount()
{
    return _xlateList ? _xlateList->getCount() : 0;
}

// Points straight into the list, so writing through it changes the key, and the pointer must not
// be kept across calls that resize or replace the list. Null means there is no such entry.
qxVec3f* qxTransformSequence1_5::getTranslation(int i)
{
    return _xlateList && i >= 0 && i < _xlateList->getCount() ? &_xlateList->get(i) : nullptr;
}

void qxTransformSequence1_5::setQuaternion(int i, const qxQuaternionf* q)
{
    if (q && _quatList && i >= 0 && i < _quatList->getCount())
        _quatList->get(i) = *q;
}

qxQuaternionf* qxTransformSequence1_5::getQuaternion(int i)
{
    return _quatList && i >= 0 && i < _quatList->getCount() ? &_quatList->get(i) : nullptr;
}

// Stores the angles in x, y and z of the rotation entry with w set to 0, the layout that eulerAt
// reads.
void qxTransformSequence1_5::setEulerRotation(int i, const qxVec3f* degrees)
{
    if (degrees && _quatList && i >= 0 && i < _quatList->getCount())
        _quatList->get(i) = qxQuaternionf(degrees->x, degrees->y, degrees->z, 0);
}

qxVec3f* qxTransformSequence1_5::getEulerRotation(int i)
{
    // The first three floats of the rotation entry hold the angles.
    return _quatList && i >= 0 && i < _quatList->getCount() ? reinterpret_cast<qxVec3f*>(&_quatList->get(i))
                                                            : nullptr;
}

void qxTransformSequence1_5::setScale(int i, const qxVec3f* s)
{
    if (s && _scaleList && i >= 0 && i < _scaleList->getCount())
        _scaleList->get(i) = *s;
}

qxVec3f* qxTransformSequence1_5::getScale(int i)
{
    return _scaleList && i >= 0 && i < _scaleList->getCount() ? &_scaleList->get(i) : nullptr;
}

int qxTransformSequence1_5::getScaleCount()
{
    return _scaleList ? _scaleList->getCount() : 0;
}

// ---- channels and methods

int qxTransformSequence1_5::getInterpolationMethod(DRIVEN_CHANNEL channel)
{
    switch (channel)
    {
    case TRANSLATION:
        return _interpolationMethod[0];
    case QUATERNION_ROTATION:
    case EULER_ROTATION:
        return _interpolationMethod[1];
    case SCALE:
        return _interpolationMethod[2];
    }
    // Reached by values that aren't one single channel, such as a mask of 3.
    return -1;
}

// Changes the set of driven channels. A channel in both the old and new set keeps its list, an
// added one starts with neutral keys, and a removed one loses its list: going from 11 to 9 drops
// only the rotation. The methods of the channels now driven return to their defaults.
void qxTransformSequence1_5::setComponentChannels(unsigned char channels)
{
    // Saved before the new mask is stored, because the tests below compare the two.
    const unsigned char old = _drivenChannels;
    const int n = getKeyFrameCount();
    _drivenChannels = channels;
    if (channels & TRANSLATION)
    {
        _interpolationMethod[0] = LINEAR;
        if (!(old & TRANSLATION) || !_xlateList)
        {
            setList(k_xlateList, makeList<Math::qxVec3fList>(this));
            sizeList(_xlateList, n, qxVec3f(0, 0, 0));
        }
    }
    else
        setList(k_xlateList, nullptr);
    if (channels & (QUATERNION_ROTATION | EULER_ROTATION))
    {
        _interpolationMethod[1] = (channels & QUATERNION_ROTATION) ? SLERP : LINEAR;
        if (!(old & (QUATERNION_ROTATION | EULER_ROTATION)) || !_quatList)
        {
            setList(k_quatList, makeList<Math::qxQuaternionfList>(this));
            sizeList(_quatList, n,
                     (channels & QUATERNION_ROTATION) ? qxQuaternionf() : qxQuaternionf(0, 0, 0, 0));
        }
    }
    else
        setList(k_quatList, nullptr);
    if (channels & SCALE)
    {
        _interpolationMethod[2] = LINEAR;
        if (!(old & SCALE) || !_scaleList)
        {
            setList(k_scaleList, makeList<Math::qxVec3fList>(this));
            sizeList(_scaleList, n, qxVec3f(1, 1, 1));
        }
    }
    else
        setList(k_scaleList, nullptr);
    // No driven channel uses BEZIER any more at this point, so the control points are dropped for
    // all of them.
    setList(k_interpolationDataTranslation, nullptr);
    setList(k_interpolationDataRotation, nullptr);
    setList(k_interpolationDataScale, nullptr);
}

// Sets the method of one channel and keeps its control point list in line with it: BEZIER gets a
// list and other methods have none. Both rotation forms share one method entry.
void qxTransformSequence1_5::setInterpolationMethod(DRIVEN_CHANNEL channel, INTERPOLATION_METHOD method)
{
    qxMetaField* data = nullptr;
    switch (channel)
    {
    case TRANSLATION:
        _interpolationMethod[0] = (unsigned char)method;
        data = k_interpolationDataTranslation;
        break;
    case QUATERNION_ROTATION:
        _interpolationMethod[1] = (unsigned char)method;
        // Quaternions have no Bezier form here, so rotation control points go whichever method was
        // chosen.
        setList(k_interpolationDataRotation, nullptr);
        return;
    case EULER_ROTATION:
        _interpolationMethod[1] = (unsigned char)method;
        data = k_interpolationDataRotation;
        break;
    case SCALE:
        _interpolationMethod[2] = (unsigned char)method;
        data = k_interpolationDataScale;
        break;
    default:
        return;
    }
    // Two points per key, all zero until setInterpolationData fills them. Choosing BEZIER again
    // makes a fresh list and loses points set before.
    if (method == BEZIER)
    {
        auto* list = makeList<Math::qxVec3fList>(this);
        sizeList(list, 2 * getKeyFrameCount(), qxVec3f(0, 0, 0));
        setList(data, list);
    }
    else
        setList(data, nullptr);
}

// Sets the two control points between key i and the next one. Without a list, that is before
// BEZIER was chosen or for quaternion rotation, the call does nothing.
void qxTransformSequence1_5::setInterpolationData(int i, DRIVEN_CHANNEL channel, const qxVec3f& a,
                                                  const qxVec3f& b)
{
    Math::qxVec3fList* list = channel == TRANSLATION      ? _interpolationDataTranslation
                              : channel == EULER_ROTATION ? _interpolationDataRotation
                              : channel == SCALE          ? _interpolationDataScale
                                                          : nullptr;
    if (!list)
        return;
    // An empty list, made while there were no keys, is sized here to the current number of keys.
    if (list->getCount() == 0)
        sizeList(list, 2 * getKeyFrameCount(), qxVec3f(0, 0, 0));
    if (i >= 0 && 2 * i + 1 < list->getCount())
    {
        list->get(2 * i) = a;
        list->get(2 * i + 1) = b;
    }
}

// Returns early if the channel is already driven, so existing keys and their method aren't
// overwritten.
void qxTransformSequence1_5::addTranslationChannel()
{
    if (_drivenChannels & TRANSLATION)
        return;
    _drivenChannels |= TRANSLATION;
    _interpolationMethod[0] = LINEAR;
    setList(k_xlateList, makeList<Math::qxVec3fList>(this));
    sizeList(_xlateList, getKeyFrameCount(), qxVec3f(0, 0, 0));
    setList(k_interpolationDataTranslation, nullptr);
}

// The bit and the list go together, so that the mask doesn't announce a channel without data.
void qxTransformSequence1_5::removeTranslationChannel()
{
    _drivenChannels &= (unsigned char)~TRANSLATION;
    setList(k_xlateList, nullptr);
}

void qxTransformSequence1_5::removeScaleChannel()
{
    _drivenChannels &= (unsigned char)~SCALE;
    setList(k_scaleList, nullptr);
}

// A quaternion and its negative describe the same rotation, but blending between the two would
// pass through values that belong to neither. Neighbours that are nearly exact negatives get the
// same sign.
void qxTransformSequence1_5::validateKeyframes()
{
    if (!(_drivenChannels & QUATERNION_ROTATION) || !_quatList)
        return;
    for (int i = 0; i + 1 < _quatList->getCount(); ++i)
    {
        qxQuaternionf& next = _quatList->get(i + 1);
        // The changed key is compared with its follower in the next round, so a sign change
        // carries on: q, -q, -q becomes q, q, q. A dot product of -0.5 is a real turn and stays.
        if (_quatList->get(i).dot(next) < -0.99999f)
            next = qxQuaternionf(-next.x, -next.y, -next.z, -next.w);
    }
}

// ---- comparisons

bool qxTransformSequence1_5::compareTimes(long long a, long long b, long long tolerance)
{
    const long long d = a > b ? a - b : b - a;
    return d <= tolerance;
}

// True only for two separate lists of equal length whose times agree within the tolerance. The
// same sequence, or one already sharing this list, gives false, so false doesn't always mean that
// the times differ.
bool qxTransformSequence1_5::compareTimeLists(qxTransformSequence1_5* other, long long tolerance)
{
    if (!other || other == this || !_timeListLong || !other->_timeListLong ||
        _timeListLong == other->_timeListLong)
        return false;
    if (_timeListLong->getCount() != other->_timeListLong->getCount())
        return false;
    for (int i = 0; i < _timeListLong->getCount(); ++i)
        if (!compareTimes(_timeListLong->get(i), other->_timeListLong->get(i), tolerance))
            return false;
    return true;
}

bool qxTransformSequence1_5::compareTranslations(const qxVec3f& a, const qxVec3f& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// For unit quaternions the dot product is 1 when they are equal, so a tolerance of 0.001 accepts
// 0.9995. A quaternion and its negative count as different, though they turn the same way.
bool qxTransformSequence1_5::compareQuaternions(const qxQuaternionf& a, const qxQuaternionf& b,
                                                float tolerance)
{
    const float d = a.dot(b);
    return d >= 0 && 1 - d <= tolerance;
}

// Both sequences must drive translation. As with the times, a list that is already shared gives
// false.
bool qxTransformSequence1_5::compareTranslationLists(qxTransformSequence1_5* other, float tolerance)
{
    if (!other || other == this || !(_drivenChannels & TRANSLATION) ||
        !(other->_drivenChannels & TRANSLATION) || !_xlateList || !other->_xlateList ||
        _xlateList == other->_xlateList || _xlateList->getCount() != other->_xlateList->getCount())
        return false;
    for (int i = 0; i < _xlateList->getCount(); ++i)
        if (!compareTranslations(_xlateList->get(i), other->_xlateList->get(i), tolerance))
            return false;
    return true;
}

// Follows the same rules for quaternion keys; rotations stored as Euler angles always give false.
bool qxTransformSequence1_5::compareQuaternionLists(qxTransformSequence1_5* other, float tolerance)
{
    if (!other || other == this || !(_drivenChannels & QUATERNION_ROTATION) ||
        !(other->_drivenChannels & QUATERNION_ROTATION) || !_quatList || !other->_quatList ||
        _quatList == other->_quatList || _quatList->getCount() != other->_quatList->getCount())
        return false;
    for (int i = 0; i < _quatList->getCount(); ++i)
        if (!compareQuaternions(_quatList->get(i), other->_quatList->get(i), tolerance))
            return false;
    return true;
}

// Compares two keys of this sequence in the driven channels only, so channels that aren't driven
// can't make them differ. Times aren't compared.
bool qxTransformSequence1_5::compareKeyFrames(int i, int j, float translationTolerance,
                                              double quaternionTolerance, float eulerTolerance,
                                              float scaleTolerance)
{
    if ((_drivenChannels & TRANSLATION) &&
        !compareTranslations(translationAt(i), translationAt(j), translationTolerance))
        return false;
    if (_drivenChannels & QUATERNION_ROTATION)
    {
        // The deviation from 1 counts in both directions, so a dot product above 1 can fail as
        // well, unlike in compareQuaternions.
        const double d = quaternionAt(i).dot(quaternionAt(j));
        if (d < 0 || std::fabs(1 - d) > quaternionTolerance)
            return false;
    }
    else if ((_drivenChannels & EULER_ROTATION) &&
             !compareTranslations(eulerAt(i), eulerAt(j), eulerTolerance))
        return false;
    if ((_drivenChannels & SCALE) && !compareTranslations(scaleAt(i), scaleAt(j), scaleTolerance))
        return false;
    return true;
}

} // namespace Qon::Sg
