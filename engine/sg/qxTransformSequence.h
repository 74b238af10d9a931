// Key-frame sequences: transform sources that keep keys (time, translation, rotation, scale) and
// interpolate between them, with a play mode for times past the last key. qxTransformSequence is
// the older form kept for old scene files (times in seconds); qxTransformSequence1_5 is the one in
// use (times in nanoseconds) and the one an older stored sequence becomes when read.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/math/qxMathList.h"
#include "engine/sg/qxTransformSource.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Sg
{

class qxCompressedTransformSequence1_5Data;

// The cycle number time / cycleLength, with the remainder written to *remainder. One-entry memo
// shared by every sequence and the combiner. A cycle length of 0 answers cycle 0, remainder 0.
unsigned long long getCycleTime(unsigned long long time, unsigned long long cycleLength,
                                unsigned long long* remainder);

// Serves both as the older form and as the base of the newer one. It leaves the unhinted getMatrix
// of qxTransformSource and the key edits marked = 0 without a body, so it cannot be instantiated
// itself.
class qxTransformSequence : public qxTransformSource
{
    QX_DECLARE_SG_CLASS(qxTransformSequence)
public:
    // Each value is a separate bit, so channels combine in one unsigned char: translation,
    // quaternion rotation and scale give 1 + 2 + 8 = 11. The values are not indexes: SCALE is 8,
    // while the method array of the 1_5 class has three slots.
    enum DRIVEN_CHANNEL
    {
        TRANSLATION = 1,
        QUATERNION_ROTATION = 2,
        EULER_ROTATION = 4,
        SCALE = 8
    };
    enum INTERPOLATION_METHOD
    {
        NONE = 0,
        LINEAR = 1,
        BEZIER = 2,
        SLERP = 3
    };
    // Consecutive numbers, unlike the channel bits, so they are compared and not combined.
    // _playMode keeps the mode as a plain int, which the compiler does not check against these
    // values.
    enum PLAY_MODE
    {
        REPEAT = 0,
        CLAMP = 1,
        BOUNCE = 2,
        LOOP = 3
    };

    qxTransformSequence() {}

    using qxTransformSource::getMatrix;
    using qxTransformSource::getQuaternion;
    // Declaring this overload would hide the other getMatrix forms of qxTransformSource; the using
    // lines above keep them callable through this type. The hint is passed by reference, so each
    // caller can keep its own search position in the same sequence.
    bool getMatrix(Math::qxMatrix44f& m, long long time, int& keyHint,
                   qxTransformSourceParameters* parameters) override;
    bool getQuaternion(Math::qxQuaternionf& q, long long time, int& keyHint,
                       qxTransformSourceParameters* parameters) override;
    bool isTransformable() const override;
    void transform(const Math::qxMatrix44f& m) override;
    void reset() override;

    // The key matrix and its decomposition back into the key.
    virtual void setMatrix(int i, const Math::qxMatrix44f* m);
    virtual void getMatrix(int i, Math::qxMatrix44f* m);
    virtual void removeKeyFrame(int i) = 0;
    virtual void insertKeyFrame(int i) = 0;
    virtual void setKeyFrameCount(int n) = 0;
    virtual int getKeyFrameCount() = 0;
    virtual void setTranslation(int i, const Math::qxVec3f* v) = 0;
    // Kept apart from getKeyFrameCount because a sequence can lack the translation channel while
    // it still has keys; check this count before reading a translation by index.
    virtual int getTranslationCount() = 0;
    virtual Math::qxVec3f* getTranslation(int i) = 0;
    virtual Math::qxVec3fList* getTranslationList() = 0;
    virtual void setQuaternion(int i, const Math::qxQuaternionf* q) = 0;
    virtual Math::qxQuaternionf* getQuaternion(int i) = 0;
    // Has a body in this class, unlike getTranslationList, and the 1_5 class does not override it,
    // so a change to that body acts on both forms.
    virtual Math::qxQuaternionfList* getQuaternionList();
    virtual void setEulerRotation(int i, const Math::qxVec3f* degrees) = 0;
    virtual Math::qxVec3f* getEulerRotation(int i) = 0;
    virtual void setScale(int i, const Math::qxVec3f* s) = 0;
    virtual Math::qxVec3f* getScale(int i) = 0;
    virtual Math::qxVec3fList* getScaleList();
    virtual void setUniformTimeState(bool on);
    virtual bool getInterpolatedQuaternion(Math::qxQuaternionf& q, long long time);
    virtual bool getInterpolatedQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t,
                                                         long long time);
    virtual void setTimeAsLong(int i, long long t) = 0;
    virtual long long getTimeAsLong(int i) = 0;
    virtual void setInterpolationMethod(DRIVEN_CHANNEL channel, INTERPOLATION_METHOD method) = 0;
    virtual void setComponentChannels(unsigned char channels) = 0;
    virtual int getInterpolationMethod(DRIVEN_CHANNEL channel) = 0;
    virtual unsigned char getComponentChannels() = 0;
    virtual void setInterpolationData(int i, DRIVEN_CHANNEL channel, const Math::qxVec3f& a,
                                      const Math::qxVec3f& b) = 0;
    virtual void setKeyFrameTimeOffset(long long offset) = 0;
    virtual long long getKeyFrameTimeOffset() = 0;
    virtual void setDuration(unsigned long long duration) = 0;
    virtual unsigned long long getDuration() = 0;
    virtual void validateKeyframes() = 0;
    virtual void removeTranslationChannel() = 0;
    virtual void removeScaleChannel() = 0;
    virtual int getScaleCount() = 0;

    static Core::qxMetaEnum* getDRIVEN_CHANNELMetaEnum();
    static Core::qxMetaEnum* getINTERPOLATION_METHODMetaEnum();
    static Core::qxMetaEnum* getPLAY_MODEMetaEnum();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_xlateList = nullptr;
    static inline Core::qxMetaField* k_quatList = nullptr;
    static inline Core::qxMetaField* k_scaleList = nullptr;
    static inline Core::qxMetaField* k_timeList = nullptr;
    static inline Core::qxMetaField* k_startTime = nullptr;
    static inline Core::qxMetaField* k_uniformTimeEnabled = nullptr;
    static inline Core::qxMetaField* k_playMode = nullptr;
    static inline Core::qxMetaField* k_lastTime = nullptr;
    static inline Core::qxMetaField* k_centerOfRotation = nullptr;

    // Parallel lists: index i means key i in each of them, so inserting or removing a key has to
    // touch every list that is present.
    Math::qxVec3fList* _xlateList;
    Math::qxQuaternionfList* _quatList;
    Math::qxVec3fList* _scaleList;
    Core::qxDoubleList* _timeList; // seconds
    double _startTime;             // seconds; below 0: none
    bool _uniformTimeEnabled;
    int _playMode;
    // An int is enough for a search position but not for a time in nanoseconds, which would
    // overflow it after about 2.1 seconds.
    int _lastTime; // key-search hint
    Math::qxVec3f _centerOfRotation;
};

// Inherits the list of times in seconds and adds one in nanoseconds, so two time fields exist side
// by side: 1.5 in the first corresponds to 1500000000 in the second.
class qxTransformSequence1_5 : public qxTransformSequence
{
    QX_DECLARE_SG_CLASS(qxTransformSequence1_5)
public:
    qxTransformSequence1_5() {}

    void makeConcrete(Core::qxMetaObject* storedAs) override;
    void postFileRead() override;

    using qxTransformSequence::getMatrix;
    using qxTransformSequence::getQuaternion;
    bool getMatrix(Math::qxMatrix44f& m, long long time) override;
    // Replaces a default that builds a whole matrix and extracts the rotation from it; the result
    // still has to agree with getMatrix at the same time.
    bool getQuaternion(Math::qxQuaternionf& q, long long time) override;
    bool getQuaternion(Math::qxQuaternionf& q, long long time, int& keyHint,
                       qxTransformSourceParameters* parameters) override;
    bool getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time) override;
    bool getQuaternionAndTranslation(Math::qxQuaternionf& q, Math::qxVec3f& t, long long time, int& keyHint,
                                     qxTransformSourceParameters* parameters) override;
    bool isTransformable() const override;
    long long getFirstFrameTime() override;
    long long getLastFrameTime() override;

    void setMatrix(int i, const Math::qxMatrix44f* m) override;
    void getMatrix(int i, Math::qxMatrix44f* m) override;
    void removeKeyFrame(int i) override;
    void insertKeyFrame(int i) override;
    void setKeyFrameCount(int n) override;
    int getKeyFrameCount() override;
    void setTranslation(int i, const Math::qxVec3f* v) override;
    int getTranslationCount() override;
    Math::qxVec3f* getTranslation(int i) override;
    // Hands out the list itself, not a copy: it is null when the sequence holds none, and changes
    // made through it reach the keys without passing setTranslation.
    Math::qxVec3fList* getTranslationList() override { return _xlateList; }
    void setQuaternion(int i, const Math::qxQuaternionf* q) override;
    Math::qxQuaternionf* getQuaternion(int i) override;
    void setEulerRotation(int i, const Math::qxVec3f* degrees) override;
    Math::qxVec3f* getEulerRotation(int i) override;
    void setScale(int i, const Math::qxVec3f* s) override;
    Math::qxVec3f* getScale(int i) override;
    void setTimeAsLong(int i, long long t) override;
    long long getTimeAsLong(int i) override;
    void setInterpolationMethod(DRIVEN_CHANNEL channel, INTERPOLATION_METHOD method) override;
    void setComponentChannels(unsigned char channels) override;
    int getInterpolationMethod(DRIVEN_CHANNEL channel) override;
    unsigned char getComponentChannels() override { return _drivenChannels; }
    void setInterpolationData(int i, DRIVEN_CHANNEL channel, const Math::qxVec3f& a,
                              const Math::qxVec3f& b) override;
    void setKeyFrameTimeOffset(long long offset) override { _keyframeTimeOffset = offset; }
    long long getKeyFrameTimeOffset() override { return _keyframeTimeOffset; }
    // Stored signed: the largest unsigned value becomes -1, which stands for not set, and other
    // values above 9223372036854775807 also come out negative.
    void setDuration(unsigned long long duration) override { _animationDuration = (long long)duration; }
    // While the field is -1 this returns 18446744073709551615, so a caller has to compare with
    // that value; a test for less than zero is never true on an unsigned result.
    unsigned long long getDuration() override { return (unsigned long long)_animationDuration; }
    void validateKeyframes() override;
    void removeTranslationChannel() override;
    void removeScaleChannel() override;
    int getScaleCount() override;
    void addTranslationChannel();

    // 16-bit copies of the keys: compress fails when a copy exists, uncompress when none does.
    bool compress(bool releaseUncompressed);
    // Needs an existing 16-bit copy, so compress comes first. A second compress in a row fails,
    // because the copy from the first is still held.
    bool uncompress(bool releaseCompressed);
    void releaseUncompressedData();
    void releaseCompressedData();

    // Comparisons used by tools; the list forms are false for the same sequence or a shared list.
    static bool compareTimes(long long a, long long b, long long tolerance);
    bool compareTimeLists(qxTransformSequence1_5* other, long long tolerance);
    static bool compareTranslations(const Math::qxVec3f& a, const Math::qxVec3f& b, float tolerance);
    static bool compareQuaternions(const Math::qxQuaternionf& a, const Math::qxQuaternionf& b,
                                   float tolerance);
    bool compareTranslationLists(qxTransformSequence1_5* other, float tolerance);
    bool compareQuaternionLists(qxTransformSequence1_5* other, float tolerance);
    bool compareKeyFrames(int i, int j, float translationTolerance, double quaternionTolerance,
                          float eulerTolerance, float scaleTolerance);

    // The interval (lower, upper) around t with lower time <= t <= upper time, walking from the hint.
    void findKeyframe(long long t, int& lower, int& upper, float& fraction, int& hint);

    static void dazRegisterInitialize();
    // A second variable that hides the base's k_timeList; name the class whose field is meant,
    // since setting one does not set the other.
    static inline Core::qxMetaField* k_timeList = nullptr;
    static inline Core::qxMetaField* k_timeListLong = nullptr;
    static inline Core::qxMetaField* k_interpolationDataTranslation = nullptr;
    static inline Core::qxMetaField* k_interpolationDataRotation = nullptr;
    static inline Core::qxMetaField* k_interpolationDataScale = nullptr;
    static inline Core::qxMetaField* k_drivenChannels = nullptr;
    static inline Core::qxMetaField* k_interpolationMethod = nullptr;
    static inline Core::qxMetaField* k_keyframeTimeOffset = nullptr;
    static inline Core::qxMetaField* k_animationDuration = nullptr;
    static inline Core::qxMetaField* k_compressedDataObject = nullptr;

    // findKeyframe walks along these times from its hint, so unsorted entries would break its rule
    // that lower time <= t <= upper time.
    Core::qxLongList* _timeListLong; // ns, ascending
    Math::qxVec3fList* _interpolationDataTranslation;
    Math::qxVec3fList* _interpolationDataRotation;
    Math::qxVec3fList* _interpolationDataScale;
    // DRIVEN_CHANNEL bits ORed together and tested with a bitwise and: 11 & 4 is 0, so a value of
    // 11 has no Euler rotation.
    unsigned char _drivenChannels;
    // Both rotation channels share the middle slot, so a DRIVEN_CHANNEL value has to be mapped to
    // 0, 1 or 2 before it is used as an index.
    unsigned char _interpolationMethod[3]; // translation, rotation, scale
    long long _keyframeTimeOffset;
    long long _animationDuration; // -1: not set
    qxCompressedTransformSequence1_5Data* _compressedDataObject;

private:
    // Where an evaluation lands: one key, or an interval with a fraction.
    struct Evaluation
    {
        // When set, one key gives the answer without blending, so fraction carries no meaning.
        bool single;
        int lower;
        int upper;
        float fraction;
    };
    // Evaluation has no default values, so e is to be read only after a successful call.
    bool evaluate(long long t, int& hint, Evaluation& e);
    void interpolatedMatrix(Math::qxMatrix44f& m, int i, int j, float f);
    void interpolatedQuaternion(Math::qxQuaternionf& q, int i, int j, float f);
    void interpolatedTranslation(Math::qxVec3f& v, int i, int j, float f);
    void resultQuaternion(Math::qxQuaternionf& q, const Evaluation& e);
    // Stored values with defaults for keys a damaged file left out.
    Math::qxVec3f translationAt(int i) const;
    // Returned by value, unlike the pointer from getQuaternion(int), because a default for a
    // left-out key has no list entry to point to.
    Math::qxQuaternionf quaternionAt(int i) const;
    Math::qxVec3f eulerAt(int i) const;
    Math::qxVec3f scaleAt(int i) const;
    Math::qxVec3f controlPoint(const Math::qxVec3fList* list, int i) const;
    long long timeAt(int i) const;
    void rotationMatrix(Math::qxMatrix44f& m, int i, int j, float f, bool single);
    // Takes the field descriptor so that one function can serve several list members; the list has
    // to be of the type that field expects.
    void setList(Core::qxMetaField* field, Core::qxObject* list);
};

} // namespace Qon::Sg
