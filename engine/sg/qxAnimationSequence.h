// Key storage in 16 bits per component: the compressed copy a qxTransformSequence1_5 can carry
// beside or instead of its float lists, and compressed sequences that are transform sources of
// their own, evaluated straight from the stored codes. A code q of a list with base b and range r
// stands for q * r / 65535 + b; times keep a sign bit and 15 bits in units of 2^23 ns.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"

namespace Qon::Sg
{

class qxCompressedTransformSequence1_5Data : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxCompressedTransformSequence1_5Data)
public:
    qxCompressedTransformSequence1_5Data() {}

    // Quantises the sequence's driven translation, rotation and scale keys; with release, the
    // sequence then drops its float lists.
    void compress(qxTransformSequence1_5* sequence, bool release);
    // Dequantises into the sequence's lists, sized to its key count; with release, drops the codes.
    void uncompress(qxTransformSequence1_5* sequence, bool release);
    void releaseCompressedData();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_compressedTranslationList = nullptr;
    static inline Core::qxMetaField* k_compressedQuatList = nullptr;
    static inline Core::qxMetaField* k_compressedScaleList = nullptr;
    static inline Core::qxMetaField* k_compressedTimeList = nullptr;
    static inline Core::qxMetaField* k_translationBase = nullptr;
    static inline Core::qxMetaField* k_translationRange = nullptr;
    static inline Core::qxMetaField* k_quatBase = nullptr;
    static inline Core::qxMetaField* k_quatRange = nullptr;
    static inline Core::qxMetaField* k_scaleBase = nullptr;
    static inline Core::qxMetaField* k_scaleRange = nullptr;

    Core::qxUnsignedShortList* _compressedTranslationList;
    Core::qxUnsignedShortList* _compressedQuatList;
    Core::qxUnsignedShortList* _compressedScaleList;
    Core::qxUnsignedShortList* _compressedTimeList;
    float _translationBase, _translationRange;
    float _quatBase, _quatRange;
    float _scaleBase, _scaleRange;
};

// Abstract base of compressed and computed sources.
class qxAnimationSequence : public qxTransformSource
{
    QX_DECLARE_SG_CLASS(qxAnimationSequence)
public:
    qxAnimationSequence() {}

    virtual unsigned char getComponentChannels() = 0;
    virtual int getTranslationCount() = 0;
    virtual Math::qxVec3f* getTranslation(int i) = 0;
    virtual void removeTranslationChannel() = 0;
    virtual int getScaleCount() = 0;
    virtual Math::qxVec3f* getScale(int i) = 0;
    virtual void removeScaleChannel() = 0;
    virtual long long getKeyframeTimeOffset() = 0;
    virtual long long getTimeAsLong(int i) = 0;
    virtual unsigned long long getDuration() = 0;

    static Core::qxMetaEnum* getDRIVEN_CHANNELMetaEnum();
    static Core::qxMetaEnum* getPLAY_MODEMetaEnum();
};

// Translation and quaternion rotation in 16-bit codes; no scale, Euler rotation or key offset.
class qxCompressedAnimationSequenceQS : public qxAnimationSequence
{
    QX_DECLARE_SG_CLASS(qxCompressedAnimationSequenceQS)
public:
    qxCompressedAnimationSequenceQS() {}

    using qxTransformSource::getMatrix;
    using qxTransformSource::getQuaternion;
    using qxTransformSource::getQuaternionAndTranslation;
    bool getMatrix(Math::qxMatrix44f& m, long long time) override;
    bool getQuaternion(Math::qxQuaternionf& q, long long time) override;
    bool getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time) override;

    unsigned char getComponentChannels() override { return _channels; }
    int getTranslationCount() override { return getTimeCount(); }
    // One shared vector, valid until the next call.
    Math::qxVec3f* getTranslation(int i) override;
    void removeTranslationChannel() override;
    int getScaleCount() override { return 0; }
    Math::qxVec3f* getScale(int) override { return nullptr; }
    void removeScaleChannel() override {}
    long long getKeyframeTimeOffset() override { return 0; }
    long long getTimeAsLong(int i) override;
    unsigned long long getDuration() override { return _animationDuration; }

    virtual void configure(qxTransformSequence1_5* source);
    virtual void setDuration(unsigned long long duration) { _animationDuration = duration; }
    virtual void getTranslation(int i, Math::qxVec3f& v);
    virtual void constructInterpolatedTranslation(Math::qxVec3f& v, int lower, int upper, float fraction);
    virtual void constructInterpolatedQuaternion(Math::qxQuaternionf& q, int lower, int upper,
                                                 float fraction);

    void compressTimeList(Core::qxLongList* times);
    void compressTranslationList(Math::qxVec3fList* translations);
    void compressQuaternionList(Math::qxQuaternionfList* rotations);
    long long getTime(int i) { return getTimeAsLong(i); }
    void setTime(int i, long long t);
    void setTimeAsLong(int i, long long t) { setTime(i, t); }
    int getTimeCount() const;
    int getQuaternionCount() const { return getTimeCount(); }
    long long getLastTime();
    void getQuaternion(int i, Math::qxQuaternionf& q);
    void getLastTranslation(Math::qxVec3f& v);
    void getLastQuaternion(Math::qxQuaternionf& q);
    void setTranslation(int i, const Math::qxVec3f& v);
    void setQuaternion(int i, const Math::qxQuaternionf& q);

    // The 16-bit time code of t and back.
    static unsigned short encodeTime(long long t);
    static long long decodeTime(unsigned short code);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_compressedTranslationList = nullptr;
    static inline Core::qxMetaField* k_compressedQuaternionList = nullptr;
    static inline Core::qxMetaField* k_compressedTimeList = nullptr;
    static inline Core::qxMetaField* k_translationBase = nullptr;
    static inline Core::qxMetaField* k_translationRangeOverMaxUShort = nullptr;
    static inline Core::qxMetaField* k_quaternionBase = nullptr;
    static inline Core::qxMetaField* k_quaternionRangeOverMaxUShort = nullptr;
    static inline Core::qxMetaField* k_animationDuration = nullptr;
    static inline Core::qxMetaField* k_playMode = nullptr;
    static inline Core::qxMetaField* k_lastTime = nullptr;
    static inline Core::qxMetaField* k_channels = nullptr;
    static inline Core::qxMetaField* k_interpolationMethod = nullptr;

    Core::qxUnsignedShortList* _compressedTranslationList;
    Core::qxUnsignedShortList* _compressedQuaternionList;
    Core::qxUnsignedShortList* _compressedTimeList;
    float _translationBase;
    float _translationRangeOverMaxUShort;
    float _quaternionBase;
    float _quaternionRangeOverMaxUShort;
    unsigned long long _animationDuration;
    int _playMode;
    int _lastTime; // key-search hint
    unsigned char _channels;
    unsigned char _interpolationMethod[3]; // translation, rotation, scale

    // Where a query lands: the first key, the last key, or an interval with its two time spans.
    void computeKeyframe(bool& useFirst, bool& useLast, int& lower, int& upper, float& numerator,
                         float& denominator, long long time);
    void findKeyframe(long long u, int& lower, int& upper, float& numerator, float& denominator);

protected:
    void setList(Core::qxMetaField* field, Core::qxObject* list);
    Core::qxUnsignedShortList* freshList(Core::qxMetaField* field, int count);
};

class qxCompressedBezierAnimationSequenceQS : public qxCompressedAnimationSequenceQS
{
    QX_DECLARE_SG_CLASS(qxCompressedBezierAnimationSequenceQS)
public:
    qxCompressedBezierAnimationSequenceQS() {}

    void configure(qxTransformSequence1_5* source) override;
    void constructInterpolatedTranslation(Math::qxVec3f& v, int lower, int upper, float fraction) override;
    void getInterpolationDataTranslation(int i, Math::qxVec3f& v);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_compressedBezierTranslationData = nullptr;
    static inline Core::qxMetaField* k_bezierTranslationBase = nullptr;
    static inline Core::qxMetaField* k_bezierTranslationRangeOverMaxUShort = nullptr;

    Core::qxUnsignedShortList* _compressedBezierTranslationData;
    float _bezierTranslationBase;
    float _bezierTranslationRangeOverMaxUShort;
};

} // namespace Qon::Sg
