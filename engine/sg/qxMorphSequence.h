// Morph sequences: key frames of morph weights, one key track per coefficient, either on the
// sequence's master time line or on the coefficient's own keys. Key times and the duration are
// kept in units of 2^18 ns (the 64-bit time shifted right by 18), as unsigned 32-bit values.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObjectList.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Sg
{

class qxMorphInstance;

// The key track of one coefficient.
class qxMorphSequenceData : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxMorphSequenceData)
public:
    qxMorphSequenceData() {}

    // Keys, values and control pairs cut to what was read, so that no count reaches past its list.
    void postFileRead() override;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_keyCount = nullptr;
    static inline Core::qxMetaField* k_timeList = nullptr;
    static inline Core::qxMetaField* k_dataList = nullptr;
    static inline Core::qxMetaField* k_interpList = nullptr;
    static inline Core::qxMetaField* k_lastKey = nullptr;
    static inline Core::qxMetaField* k_unifTime = nullptr;

    int _keyCount; // 0 or less: follows the master keys of its sequence
    Core::qxUnsignedIntList* _timeList;
    Core::qxFloatList* _dataList;
    Core::qxFloatList* _interpList; // entries 2k and 2k + 1 shape the segment from key k to k + 1
    int _lastKey;
    bool _unifTime;
};
QX_DECLARE_SG_OBJECT_LIST(qxMorphSequenceDataList, Core::qxTObjectList, qxMorphSequenceData)

class qxMorphSequence : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxMorphSequence)
public:
    enum PLAY_MODE
    {
        REPEAT = 0,
        CLAMP = 1,
        BOUNCE = 2,
        LOOP = 3,
        BOUNCEONCE = 4
    };
    enum INTERPOLATION_METHOD
    {
        NONE = 0,
        LINEAR = 1,
        BEZIER = 2
    };

    qxMorphSequence() {}

    void postFileRead() override;

    void setDuration(long long t);
    long long getDuration() const;
    // Master key times; a stored time past the duration lengthens it.
    void setTimeAsLong(int key, long long t);
    long long getTimeAsLong(int key) const;
    // A coefficient's own key times; the duration stays.
    void setTimeAsLong(int coef, int key, long long t);
    long long getTimeAsLong(int coef, int key) const;
    int getKeyFrameCount(int coef) const;
    void setKeyFrameCount(int n);
    void setKeyFrameCount(int coef, int n);
    void useMasterKeyFrames(int coef);
    void setCoefficientCount(int n);
    int getCoefficientCount() const { return _coefCount; }
    qxMorphSequenceData* getCoefficient(int coef) const;
    void setKeyCoefficient(int coef, const float* values);
    void setKeyCoefficient(int coef, int key, float value);
    void setInterpolationData(int coef, int key, float a, float b);
    // The new key copies key `key`, so the weights stay as they were until it is edited.
    void insertKeyFrame(int key);
    void removeKeyFrame(int key);
    void insertKeyFrame(int key, int coef);
    void removeKeyFrame(int key, int coef);

    // The weight of every coefficient at the time; entries of `out` past its count are not
    // written, and coefficients without values leave theirs unchanged.
    void update(Core::qxFloatList* out, long long time);
    void update(qxMorphInstance* instance, long long time);
    void getKeyPoint(int& lower, int& upper, float& fraction, const Core::qxUnsignedIntList* times, int count,
                     unsigned int time) const;
    // Every coefficient with values at its first value, or its last when `last` is non-zero.
    void clampAll(Core::qxFloatList* out, int last);

    static Core::qxMetaEnum* getPLAY_MODEMetaEnum();
    static Core::qxMetaEnum* getINTERPOLATION_METHODMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_playMode = nullptr;
    static inline Core::qxMetaField* k_interpolationMethod = nullptr;
    static inline Core::qxMetaField* k_coefCount = nullptr;
    static inline Core::qxMetaField* k_coefList = nullptr;
    static inline Core::qxMetaField* k_keyCount = nullptr;
    static inline Core::qxMetaField* k_timeList = nullptr;
    static inline Core::qxMetaField* k_lastKey = nullptr;
    static inline Core::qxMetaField* k_unifTime = nullptr;
    static inline Core::qxMetaField* k_startTime = nullptr;
    static inline Core::qxMetaField* k_keyFrameTimeOffset = nullptr;
    static inline Core::qxMetaField* k_animationDuration = nullptr;

    int _playMode;            // PLAY_MODE
    int _interpolationMethod; // INTERPOLATION_METHOD, for every coefficient
    int _coefCount;
    qxMorphSequenceDataList* _coefList;
    int _keyCount; // master keys
    Core::qxUnsignedIntList* _timeList;
    int _lastKey;
    bool _unifTime;
    float _startTime;
    long long _keyFrameTimeOffset; // ns subtracted from every query time
    unsigned int _animationDuration;

private:
    // Keys whose times the lists hold: the stored count cut to the time list.
    int masterKeys() const;
    // The keys a coefficient's values follow: its own when above 0, else the master's.
    int keysOf(const qxMorphSequenceData* data) const;
    float evaluate(const qxMorphSequenceData* data, int lower, int upper, float fraction) const;
};

} // namespace Qon::Sg
