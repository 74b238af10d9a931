#include "engine/sg/qxAnimationSequence.h"

#include <algorithm>

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using Math::qxMatrix44f;
using Math::qxQuaternionf;
using Math::qxVec3f;

namespace
{
// Codes of n floats over one shared base and range; an all-equal list codes as 0.
void quantise(const float* values, int n, unsigned short* codes, float& base, float& range)
{
    base = range = 0;
    if (n <= 0)
        return;
    float lo = values[0], hi = values[0];
    for (int i = 1; i < n; ++i)
    {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    base = lo;
    range = hi - lo;
    for (int i = 0; i < n; ++i)
    {
        const float q = range > 0 ? (values[i] - base) * 65535.0f / range : 0.0f;
        codes[i] = q <= 0 ? 0 : q >= 65535.0f ? 65535 : (unsigned short)q;
    }
}

float dequantise(unsigned short code, float base, float range)
{
    return (float)code * range / 65535.0f + base;
}

// A list of unsigned shorts sized to n, owned by the field of the owner.
qxUnsignedShortList* ensureCodes(qxObject* owner, qxMetaField* field, qxUnsignedShortList* list, int n)
{
    if (!list)
    {
        list = static_cast<qxUnsignedShortList*>(
            qxUnsignedShortList::_instantiateFromPool(owner->getMemoryPool()));
        if (!list)
            return nullptr;
        Utils::qxSetReference(owner, field, list);
        list->release();
    }
    list->resizeAndSetCount(n, (int)sizeof(unsigned short));
    if (list->getCount() != n)
        return nullptr;
    list->setCapacity(n, (int)sizeof(unsigned short));
    return list;
}

// Empties a list and gives its storage back.
void emptyList(qxDataList* list, int elementSize)
{
    if (!list)
        return;
    list->_count = 0;
    list->setCapacity(0, elementSize);
}

void emptyCodes(qxUnsignedShortList* list)
{
    emptyList(list, (int)sizeof(unsigned short));
}

float timeUnitsQS(long long d)
{
    return (float)(unsigned int)((unsigned long long)d >> 18);
}

qxVec3f lerpQS(const qxVec3f& a, const qxVec3f& b, float f)
{
    return qxVec3f(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}
} // namespace

// ---- qxCompressedTransformSequence1_5Data

static const qxVoidFunction dataThen[] = {&qxUnsignedShortList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxCompressedTransformSequence1_5Data, ::Qon::Core::qxObject,
                      &qxCompressedTransformSequence1_5Data::dazRegisterInitialize, nullptr, dataThen)

void qxCompressedTransformSequence1_5Data::dazRegisterInitialize()
{
    using D = qxCompressedTransformSequence1_5Data;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(D, _compressedTranslationList, qxObjectRefMetaField),
        QX_FIELD(D, _compressedQuatList, qxObjectRefMetaField),
        QX_FIELD(D, _compressedScaleList, qxObjectRefMetaField),
        QX_FIELD(D, _compressedTimeList, qxObjectRefMetaField),
        QX_FIELD(D, _translationBase, qxFloatMetaField),
        QX_FIELD(D, _translationRange, qxFloatMetaField),
        QX_FIELD(D, _quatBase, qxFloatMetaField),
        QX_FIELD(D, _quatRange, qxFloatMetaField),
        QX_FIELD(D, _scaleBase, qxFloatMetaField),
        QX_FIELD(D, _scaleRange, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    for (int k = 0; k < 4; ++k)
        Utils::qxRestrictReference(declared.field(k), qxUnsignedShortList::getClassTypeLazy(), false);
    declared.complete();
}

void qxCompressedTransformSequence1_5Data::compress(qxTransformSequence1_5* sequence, bool release)
{
    if (!sequence)
        return;
    const int n = sequence->getKeyFrameCount();
    const unsigned char channels = sequence->getComponentChannels();
    // Only full lists are coded: a list shorter than the keys (a damaged file) is left as it is.
    if ((channels & qxTransformSequence::TRANSLATION) && sequence->_xlateList &&
        sequence->_xlateList->getCount() >= n)
        if (auto* codes = ensureCodes(this, k_compressedTranslationList, _compressedTranslationList, 3 * n))
            quantise(reinterpret_cast<const float*>(sequence->_xlateList->getArray()), 3 * n,
                     codes->getArray(), _translationBase, _translationRange);
    if ((channels & qxTransformSequence::QUATERNION_ROTATION) && sequence->_quatList &&
        sequence->_quatList->getCount() >= n)
        if (auto* codes = ensureCodes(this, k_compressedQuatList, _compressedQuatList, 4 * n))
            quantise(reinterpret_cast<const float*>(sequence->_quatList->getArray()), 4 * n,
                     codes->getArray(), _quatBase, _quatRange);
    if ((channels & qxTransformSequence::SCALE) && sequence->_scaleList &&
        sequence->_scaleList->getCount() >= n)
        if (auto* codes = ensureCodes(this, k_compressedScaleList, _compressedScaleList, 3 * n))
            quantise(reinterpret_cast<const float*>(sequence->_scaleList->getArray()), 3 * n,
                     codes->getArray(), _scaleBase, _scaleRange);
    if (release)
        sequence->releaseUncompressedData();
}

void qxCompressedTransformSequence1_5Data::uncompress(qxTransformSequence1_5* sequence, bool release)
{
    if (!sequence)
        return;
    const int n = sequence->getKeyFrameCount();
    const unsigned char channels = sequence->getComponentChannels();
    // Codes are read only where a whole list of them was stored.
    auto fill = [n](qxDataList* list, int width, const qxUnsignedShortList* codes, float base, float range)
    {
        if (!list || !codes || codes->getCount() < width * n)
            return;
        list->resizeAndSetCount(n, width * (int)sizeof(float));
        if (list->getCount() != n)
            return;
        float* out = static_cast<float*>(list->getData());
        for (int i = 0; i < width * n; ++i)
            out[i] = dequantise(codes->get(i), base, range);
    };
    if (channels & qxTransformSequence::TRANSLATION)
        fill(sequence->_xlateList, 3, _compressedTranslationList, _translationBase, _translationRange);
    if (channels & qxTransformSequence::QUATERNION_ROTATION)
        fill(sequence->_quatList, 4, _compressedQuatList, _quatBase, _quatRange);
    if (channels & qxTransformSequence::SCALE)
        fill(sequence->_scaleList, 3, _compressedScaleList, _scaleBase, _scaleRange);
    if (release)
        releaseCompressedData();
}

void qxCompressedTransformSequence1_5Data::releaseCompressedData()
{
    emptyCodes(_compressedTranslationList);
    emptyCodes(_compressedQuatList);
    emptyCodes(_compressedScaleList);
    emptyCodes(_compressedTimeList);
}

// ---- qxTransformSequence1_5's compressed state

bool qxTransformSequence1_5::compress(bool releaseUncompressed)
{
    if (_compressedDataObject)
        return false;
    auto* data = static_cast<qxCompressedTransformSequence1_5Data*>(
        qxCompressedTransformSequence1_5Data::_instantiateFromPool(getMemoryPool()));
    if (!data)
        return false;
    Utils::qxSetReference(this, k_compressedDataObject, data);
    data->release();
    data->compress(this, releaseUncompressed);
    return true;
}

bool qxTransformSequence1_5::uncompress(bool releaseCompressed)
{
    if (!_compressedDataObject)
        return false;
    _compressedDataObject->uncompress(this, false);
    if (releaseCompressed)
        releaseCompressedData();
    return true;
}

void qxTransformSequence1_5::releaseUncompressedData()
{
    auto empty = emptyList;
    empty(_xlateList, (int)sizeof(qxVec3f));
    // Euler angles have no compressed copy: they stay so that no key is lost.
    if (!(_drivenChannels & EULER_ROTATION) || (_drivenChannels & QUATERNION_ROTATION))
        empty(_quatList, (int)sizeof(qxQuaternionf));
    empty(_scaleList, (int)sizeof(qxVec3f));
}

void qxTransformSequence1_5::releaseCompressedData()
{
    Utils::qxSetReference(this, k_compressedDataObject, nullptr);
}

// ---- qxAnimationSequence

QX_IMPLEMENT_SG_ABSTRACT_CLASS(qxAnimationSequence, qxTransformSource, nullptr, nullptr, nullptr)

// The same channels and play modes as the key-frame sequences.
qxMetaEnum* qxAnimationSequence::getDRIVEN_CHANNELMetaEnum()
{
    return qxTransformSequence::getDRIVEN_CHANNELMetaEnum();
}

qxMetaEnum* qxAnimationSequence::getPLAY_MODEMetaEnum()
{
    return qxTransformSequence::getPLAY_MODEMetaEnum();
}

// ---- qxCompressedAnimationSequenceQS

static const qxVoidFunction compressedThen[] = {&qxUnsignedShortList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxCompressedAnimationSequenceQS, qxAnimationSequence,
                      &qxCompressedAnimationSequenceQS::dazRegisterInitialize, nullptr, compressedThen)

void qxCompressedAnimationSequenceQS::dazRegisterInitialize()
{
    using S = qxCompressedAnimationSequenceQS;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(S, _compressedTranslationList, qxObjectRefMetaField),
        QX_FIELD(S, _compressedQuaternionList, qxObjectRefMetaField),
        QX_FIELD(S, _compressedTimeList, qxObjectRefMetaField),
        QX_FIELD(S, _translationBase, qxFloatMetaField),
        QX_FIELD(S, _translationRangeOverMaxUShort, qxFloatMetaField),
        QX_FIELD(S, _quaternionBase, qxFloatMetaField),
        QX_FIELD(S, _quaternionRangeOverMaxUShort, qxFloatMetaField),
        QX_FIELD(S, _animationDuration, qxUnsignedLongMetaField),
        QX_FIELD(S, _playMode, qxEnumMetaField),
        QX_FIELD(S, _lastTime, qxIntMetaField),
        QX_FIELD(S, _channels, qxUnsignedCharMetaField),
        QX_FIELD(S, _interpolationMethod, qxUnsignedCharArrayMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    for (int k = 0; k < 3; ++k)
        Utils::qxRestrictReference(declared.field(k), qxUnsignedShortList::getClassTypeLazy(), false);
    declared.as<qxUnsignedLongMetaField>(7)->setDefault(~0ULL);
    declared.as<qxEnumMetaField>(8)->_getMetaEnumFunction = &qxAnimationSequence::getPLAY_MODEMetaEnum;
    declared.as<qxIntMetaField>(9)->setDefault(1);
    declared.field(9)->_persistent = false;
    declared.as<qxUnsignedCharArrayMetaField>(11)->_num = 3;
    declared.complete();
    qxAnimationSequence::getDRIVEN_CHANNELMetaEnum();
}

void qxCompressedAnimationSequenceQS::setList(qxMetaField* field, qxObject* list)
{
    Utils::qxSetReference(this, field, list);
    if (list)
        list->release();
}

qxUnsignedShortList* qxCompressedAnimationSequenceQS::freshList(qxMetaField* field, int count)
{
    auto* current = static_cast<qxUnsignedShortList*>(static_cast<qxObjectRefMetaField*>(field)->get(this));
    return ensureCodes(this, field, current, count);
}

unsigned short qxCompressedAnimationSequenceQS::encodeTime(long long t)
{
    if (t >= 0)
        return (unsigned short)((unsigned long long)t >> 23);
    return (unsigned short)(0x8000 | (unsigned short)((0ULL - (unsigned long long)t) >> 23));
}

long long qxCompressedAnimationSequenceQS::decodeTime(unsigned short code)
{
    const long long magnitude = (long long)(code & 0x7FFF) << 23;
    return (code & 0x8000) ? -magnitude : magnitude;
}

int qxCompressedAnimationSequenceQS::getTimeCount() const
{
    return _compressedTimeList ? _compressedTimeList->getCount() : 0;
}

long long qxCompressedAnimationSequenceQS::getTimeAsLong(int i)
{
    return i >= 0 && i < getTimeCount() ? decodeTime(_compressedTimeList->get(i)) : 0;
}

void qxCompressedAnimationSequenceQS::setTime(int i, long long t)
{
    if (i >= 0 && i < getTimeCount())
        _compressedTimeList->get(i) = encodeTime(t);
}

long long qxCompressedAnimationSequenceQS::getLastTime()
{
    return getTimeAsLong(getTimeCount() - 1);
}

void qxCompressedAnimationSequenceQS::getTranslation(int i, qxVec3f& v)
{
    v = qxVec3f(0, 0, 0);
    if (!_compressedTranslationList || i < 0 || 3 * i + 2 >= _compressedTranslationList->getCount())
        return;
    const unsigned short* c = _compressedTranslationList->getArray() + 3 * i;
    const float step = _translationRangeOverMaxUShort, base = _translationBase;
    v = qxVec3f(c[0] * step + base, c[1] * step + base, c[2] * step + base);
}

qxVec3f* qxCompressedAnimationSequenceQS::getTranslation(int i)
{
    static qxVec3f shared;
    getTranslation(i, shared);
    return &shared;
}

void qxCompressedAnimationSequenceQS::getQuaternion(int i, qxQuaternionf& q)
{
    q = qxQuaternionf();
    if (!_compressedQuaternionList || i < 0 || 4 * i + 3 >= _compressedQuaternionList->getCount())
        return;
    const unsigned short* c = _compressedQuaternionList->getArray() + 4 * i;
    const float step = _quaternionRangeOverMaxUShort, base = _quaternionBase;
    q = qxQuaternionf(c[0] * step + base, c[1] * step + base, c[2] * step + base, c[3] * step + base);
}

void qxCompressedAnimationSequenceQS::getLastTranslation(qxVec3f& v)
{
    getTranslation(getTimeCount() - 1, v);
}

void qxCompressedAnimationSequenceQS::getLastQuaternion(qxQuaternionf& q)
{
    getQuaternion(getTimeCount() - 1, q);
}

static unsigned short codeOf(float value, float base, float step)
{
    const float q = step > 0 ? (value - base) / step : 0.0f;
    return q <= 0 ? 0 : q >= 65535.0f ? 65535 : (unsigned short)q;
}

void qxCompressedAnimationSequenceQS::setTranslation(int i, const qxVec3f& v)
{
    if (!_compressedTranslationList || i < 0 || 3 * i + 2 >= _compressedTranslationList->getCount())
        return;
    unsigned short* c = _compressedTranslationList->getArray() + 3 * i;
    c[0] = codeOf(v.x, _translationBase, _translationRangeOverMaxUShort);
    c[1] = codeOf(v.y, _translationBase, _translationRangeOverMaxUShort);
    c[2] = codeOf(v.z, _translationBase, _translationRangeOverMaxUShort);
}

void qxCompressedAnimationSequenceQS::setQuaternion(int i, const qxQuaternionf& q)
{
    if (!_compressedQuaternionList || i < 0 || 4 * i + 3 >= _compressedQuaternionList->getCount())
        return;
    unsigned short* c = _compressedQuaternionList->getArray() + 4 * i;
    const float v[4] = {q.x, q.y, q.z, q.w};
    for (int k = 0; k < 4; ++k)
        c[k] = codeOf(v[k], _quaternionBase, _quaternionRangeOverMaxUShort);
}

void qxCompressedAnimationSequenceQS::removeTranslationChannel()
{
    _channels &= (unsigned char)~qxTransformSequence::TRANSLATION;
    setList(k_compressedTranslationList, nullptr);
}

void qxCompressedAnimationSequenceQS::compressTimeList(qxLongList* times)
{
    const int n = times ? times->getCount() : 0;
    if (auto* codes = freshList(k_compressedTimeList, n))
        for (int i = 0; i < n; ++i)
            codes->get(i) = encodeTime(times->get(i));
}

void qxCompressedAnimationSequenceQS::compressTranslationList(Math::qxVec3fList* translations)
{
    const int n = translations ? translations->getCount() : 0;
    float range = 0;
    if (auto* codes = freshList(k_compressedTranslationList, 3 * n))
        quantise(n ? reinterpret_cast<const float*>(translations->getArray()) : nullptr, 3 * n,
                 codes->getArray(), _translationBase, range);
    _translationRangeOverMaxUShort = range * (1.0f / 65535.0f);
}

void qxCompressedAnimationSequenceQS::compressQuaternionList(Math::qxQuaternionfList* rotations)
{
    const int n = rotations ? rotations->getCount() : 0;
    float range = 0;
    if (auto* codes = freshList(k_compressedQuaternionList, 4 * n))
        quantise(n ? reinterpret_cast<const float*>(rotations->getArray()) : nullptr, 4 * n,
                 codes->getArray(), _quaternionBase, range);
    _quaternionRangeOverMaxUShort = range * (1.0f / 65535.0f);
}

void qxCompressedAnimationSequenceQS::configure(qxTransformSequence1_5* source)
{
    if (!source)
        return;
    const int n = source->getKeyFrameCount();
    _channels = source->getComponentChannels();
    _animationDuration = source->getDuration();
    _playMode = source->_playMode;
    if (_channels & qxTransformSequence::TRANSLATION)
        _interpolationMethod[0] =
            (unsigned char)source->getInterpolationMethod(qxTransformSequence::TRANSLATION);
    if (_channels & qxTransformSequence::QUATERNION_ROTATION)
        _interpolationMethod[1] =
            (unsigned char)source->getInterpolationMethod(qxTransformSequence::QUATERNION_ROTATION);
    // Keys a damaged source lacks are coded as the rest values.
    auto translations = qxSmartPointer<Math::qxVec3fList>();
    translations.adopt(
        static_cast<Math::qxVec3fList*>(Math::qxVec3fList::_instantiateFromPool(getMemoryPool())));
    auto rotations = qxSmartPointer<Math::qxQuaternionfList>();
    rotations.adopt(static_cast<Math::qxQuaternionfList*>(
        Math::qxQuaternionfList::_instantiateFromPool(getMemoryPool())));
    if (!translations || !rotations)
        return;
    for (int i = 0; i < n; ++i)
    {
        const qxVec3f* t = source->getTranslation(i);
        translations->append(t ? *t : qxVec3f(0, 0, 0));
        const qxQuaternionf* q = source->getQuaternion(i);
        rotations->append(q ? *q : qxQuaternionf());
    }
    compressTranslationList(translations.get());
    compressQuaternionList(rotations.get());
    if (auto* codes = freshList(k_compressedTimeList, n))
        for (int i = 0; i < n; ++i)
            codes->get(i) = encodeTime(source->getTimeAsLong(i));
}

void qxCompressedAnimationSequenceQS::findKeyframe(long long u, int& lower, int& upper, float& numerator,
                                                   float& denominator)
{
    const int n = getTimeCount();
    int i = _lastTime < 0 ? 0 : (_lastTime > n - 1 ? n - 1 : _lastTime);
    if (i < 0)
        i = 0;
    if (u <= getTimeAsLong(i))
    {
        while (i >= 1 && getTimeAsLong(i - 1) > u)
            --i;
    }
    else
    {
        while (i < n - 1 && getTimeAsLong(i) < u)
            ++i;
    }
    if (i < 1)
        i = 1;
    if (i > n - 1)
        i = n - 1;
    _lastTime = i;
    upper = i;
    lower = i - 1 < 0 ? 0 : i - 1;
    numerator = timeUnitsQS(u - getTimeAsLong(lower));
    denominator = timeUnitsQS(getTimeAsLong(upper) - getTimeAsLong(lower));
}

void qxCompressedAnimationSequenceQS::computeKeyframe(bool& useFirst, bool& useLast, int& lower, int& upper,
                                                      float& numerator, float& denominator, long long time)
{
    useFirst = useLast = false;
    lower = upper = 0;
    numerator = denominator = 0;
    const int n = getTimeCount();
    if (n == 0)
    {
        useFirst = true;
        return;
    }
    const long long first = getTimeAsLong(0);
    const long long last = getLastTime();
    const long long end = (long long)((unsigned long long)first + _animationDuration);
    long long u = time;
    if (time > end)
    {
        unsigned long long r = 0;
        switch (_playMode)
        {
        case qxTransformSequence::CLAMP:
            useLast = true;
            return;
        case qxTransformSequence::BOUNCE:
        {
            const unsigned long long cycle =
                getCycleTime((unsigned long long)(time - first), _animationDuration, &r);
            u = (cycle & 1) ? end - (long long)r : first + (long long)r;
            break;
        }
        case qxTransformSequence::REPEAT:
        case qxTransformSequence::LOOP:
            getCycleTime((unsigned long long)(time - first), _animationDuration, &r);
            u = first + (long long)r;
            if (_lastTime != 1 && _lastTime - 1 >= 0 && u < getTimeAsLong(_lastTime - 1))
                _lastTime = 1;
            break;
        default:
            useFirst = true;
            return;
        }
    }
    else if (time < first)
    {
        useFirst = true;
        return;
    }
    if (u <= last)
    {
        if (n < 2)
        {
            useFirst = true;
            return;
        }
        findKeyframe(u, lower, upper, numerator, denominator);
    }
    else if (_playMode == qxTransformSequence::LOOP)
    {
        lower = n - 1;
        upper = 0;
        numerator = timeUnitsQS(u - last);
        denominator = timeUnitsQS(end - last);
    }
    else
        useLast = true;
}

void qxCompressedAnimationSequenceQS::constructInterpolatedTranslation(qxVec3f& v, int lower, int upper,
                                                                       float fraction)
{
    qxVec3f a;
    getTranslation(lower, a);
    if (_interpolationMethod[0] == qxTransformSequence::NONE)
    {
        v = a;
        return;
    }
    qxVec3f b;
    getTranslation(upper, b);
    v = lerpQS(a, b, fraction);
}

void qxCompressedAnimationSequenceQS::constructInterpolatedQuaternion(qxQuaternionf& q, int lower, int upper,
                                                                      float fraction)
{
    qxQuaternionf a, b;
    getQuaternion(lower, a);
    if (_interpolationMethod[1] == qxTransformSequence::NONE)
    {
        q = a;
        return;
    }
    getQuaternion(upper, b);
    if (_interpolationMethod[1] == qxTransformSequence::SLERP)
        q.slerp(fraction, a, b);
    else
        q.lerp(fraction, a, b);
}

bool qxCompressedAnimationSequenceQS::getQuaternionAndTranslation(qxQuaternionf& q, qxVec3f& t,
                                                                  long long time)
{
    bool useFirst, useLast;
    int lower, upper;
    float numerator, denominator;
    computeKeyframe(useFirst, useLast, lower, upper, numerator, denominator, time);
    if (useFirst || useLast)
    {
        const int key = useFirst ? 0 : getTimeCount() - 1;
        getQuaternion(key, q);
        getTranslation(key, t);
        return true;
    }
    const float fraction = denominator < 1e-6f ? 0.0f : numerator / denominator;
    constructInterpolatedQuaternion(q, lower, upper, fraction);
    constructInterpolatedTranslation(t, lower, upper, fraction);
    return true;
}

bool qxCompressedAnimationSequenceQS::getQuaternion(qxQuaternionf& q, long long time)
{
    qxVec3f t;
    return getQuaternionAndTranslation(q, t, time);
}

bool qxCompressedAnimationSequenceQS::getMatrix(qxMatrix44f& m, long long time)
{
    qxQuaternionf q;
    qxVec3f t;
    getQuaternionAndTranslation(q, t, time);
    m.makeIdentity();
    q.getMatrix(m);
    if (_channels & qxTransformSequence::TRANSLATION)
        m.setTranslation(t);
    return true;
}

// ---- qxCompressedBezierAnimationSequenceQS

QX_IMPLEMENT_SG_CLASS(qxCompressedBezierAnimationSequenceQS, qxCompressedAnimationSequenceQS,
                      &qxCompressedBezierAnimationSequenceQS::dazRegisterInitialize, nullptr, nullptr)

void qxCompressedBezierAnimationSequenceQS::dazRegisterInitialize()
{
    using S = qxCompressedBezierAnimationSequenceQS;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(S, _compressedBezierTranslationData, qxObjectRefMetaField),
        QX_FIELD(S, _bezierTranslationBase, qxFloatMetaField),
        QX_FIELD(S, _bezierTranslationRangeOverMaxUShort, qxFloatMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    Utils::qxRestrictReference(declared.field(0), qxUnsignedShortList::getClassTypeLazy(), false);
    declared.complete();
}

void qxCompressedBezierAnimationSequenceQS::configure(qxTransformSequence1_5* source)
{
    qxCompressedAnimationSequenceQS::configure(source);
    if (!source || !(_channels & qxTransformSequence::TRANSLATION) ||
        _interpolationMethod[0] != qxTransformSequence::BEZIER || !source->_interpolationDataTranslation)
        return;
    Math::qxVec3fList* data = source->_interpolationDataTranslation;
    const int n = data->getCount();
    float range = 0;
    if (auto* codes = freshList(k_compressedBezierTranslationData, 3 * n))
        quantise(n ? reinterpret_cast<const float*>(data->getArray()) : nullptr, 3 * n, codes->getArray(),
                 _bezierTranslationBase, range);
    _bezierTranslationRangeOverMaxUShort = range * (1.0f / 65535.0f);
}

void qxCompressedBezierAnimationSequenceQS::getInterpolationDataTranslation(int i, qxVec3f& v)
{
    v = qxVec3f(0, 0, 0);
    if (!_compressedBezierTranslationData || i < 0 ||
        3 * i + 2 >= _compressedBezierTranslationData->getCount())
        return;
    const unsigned short* c = _compressedBezierTranslationData->getArray() + 3 * i;
    const float step = _bezierTranslationRangeOverMaxUShort, base = _bezierTranslationBase;
    v = qxVec3f(c[0] * step + base, c[1] * step + base, c[2] * step + base);
}

void qxCompressedBezierAnimationSequenceQS::constructInterpolatedTranslation(qxVec3f& v, int lower, int upper,
                                                                             float fraction)
{
    if (_interpolationMethod[0] != qxTransformSequence::BEZIER)
    {
        qxCompressedAnimationSequenceQS::constructInterpolatedTranslation(v, lower, upper, fraction);
        return;
    }
    qxVec3f p0, p1, p2, p3;
    getTranslation(lower, p0);
    getInterpolationDataTranslation(2 * lower, p1);
    getInterpolationDataTranslation(2 * lower + 1, p2);
    getTranslation(upper, p3);
    const float t = fraction, s = 1 - t;
    const float a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    v = qxVec3f(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                a * p0.z + b * p1.z + c * p2.z + d * p3.z);
}

} // namespace Qon::Sg
