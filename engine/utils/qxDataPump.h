// Data pumps animate one field of one engine object: a source holds keyed values over a time list,
// an interface turns a time into a value (linear or cubic Bezier), and the pump copies that value
// into a meta field of a destination object. Times are engine times (signed 64-bit nanoseconds).
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxObject.h"
#include "engine/core/qxObjectList.h"
#include "engine/core/qxSmartPointer.h"
#include "engine/math/qxMathList.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Utils
{

class qxDataPumpInfo;

// The keyed time list and how times outside it map into it.
class qxDataPumpSource : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxDataPumpSource)
public:
    enum TIME_MODE
    {
        TIME_MODE_REPEAT = 0,
        TIME_MODE_CLAMP = 1,
        TIME_MODE_BOUNCE = 2,
        TIME_MODE_LOOP = 3
    };

    qxDataPumpSource() {}

    // Stores the key times (ascending); the span becomes first key ... last key.
    void setTimeList(qxSmartPointer<Core::qxLongList> times);
    // Every mode but loop resets the duration to the last key time.
    void setTimeMode(TIME_MODE mode);
    void setTimeDuration(long long duration) { _timeDuration = duration; }

    // The frame time *at of time, the key *i0 at *at0 not after it and the key *i1 at *at1 it runs
    // towards. False, with nothing written, when there are no keys.
    bool getTimeFrame(long long time, long long* at, int* i0, long long* at0, int* i1, long long* at1) const;

    static Core::qxMetaEnum* getTIME_MODEMetaEnum();
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_timeList = nullptr;
    static inline Core::qxMetaField* k_timeDuration = nullptr;
    static inline Core::qxMetaField* k_timeMode = nullptr;
    static inline Core::qxMetaField* k_timeStart = nullptr;
    static inline Core::qxMetaField* k_sourceCount = nullptr;

    Core::qxLongList* _timeList;
    long long _timeDuration;
    int _timeMode;
    long long _timeStart;
    int _sourceCount;
};

// The members of a value source: its value list field and the value at an index.
#define QX_DATA_PUMP_SOURCE_BODY(Name, List, field, setter, V)                                               \
    QX_DECLARE_UTILS_CLASS(Name)                                                                             \
public:                                                                                                      \
    typedef V ValueType;                                                                                     \
    Name() {}                                                                                                \
    void setter(qxSmartPointer<List> values);                                                                \
    List* getValueList() const                                                                               \
    {                                                                                                        \
        return field;                                                                                        \
    }                                                                                                        \
    int getValueCount() const                                                                                \
    {                                                                                                        \
        return field ? field->getCount() : 0;                                                                \
    }                                                                                                        \
    V getDataByIndex(int i) const                                                                            \
    {                                                                                                        \
        return (*field)[i];                                                                                  \
    }                                                                                                        \
    static void dazRegisterInitialize();                                                                     \
    static inline Core::qxMetaField* k##field = nullptr;                                                     \
    List* field;

class qxDataPumpFloatSource : public qxDataPumpSource
{
    QX_DATA_PUMP_SOURCE_BODY(qxDataPumpFloatSource, Core::qxFloatList, _floatList, setFloatList, float)
};

class qxDataPumpVec3fSource : public qxDataPumpSource
{
    QX_DATA_PUMP_SOURCE_BODY(qxDataPumpVec3fSource, Math::qxVec3fList, _v3fList, setVec3fList, Math::qxVec3f)
};

class qxDataPumpVec4fSource : public qxDataPumpSource
{
    QX_DATA_PUMP_SOURCE_BODY(qxDataPumpVec4fSource, Math::qxVec4fList, _v4fList, setVec4fList, Math::qxVec4f)
public:
    // The control points of key i: element i x _sourceCount of the value list.
    Math::qxVec4f* getArrayByIndex(int i) const { return _v4fList->getArray() + (long long)i * _sourceCount; }
};

#undef QX_DATA_PUMP_SOURCE_BODY

// Turns a time into a value held in the interface's own field _tmp.
class qxDataPumpInterface : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxDataPumpInterface)
public:
    qxDataPumpInterface() {}

    // The field of this interface that holds the computed value.
    virtual Core::qxMetaField* getMetaField() = 0;
    // Computes the value for a time; false without a source or when the source cannot answer.
    virtual bool update(long long time) = 0;
};

#define QX_DECLARE_DATA_PUMP_INTERFACE(Name, Source, V)                                                      \
    class Name : public qxDataPumpInterface                                                                  \
    {                                                                                                        \
        QX_DECLARE_UTILS_CLASS(Name)                                                                         \
    public:                                                                                                  \
        Name() {}                                                                                            \
        Core::qxMetaField* getMetaField() override { return k_tmp; }                                         \
        bool update(long long time) override;                                                                \
        void setDataPumpSource(qxSmartPointer<Source> source);                                               \
        static void dazRegisterInitialize();                                                                 \
        static inline Core::qxMetaField* k_tmp = nullptr;                                                    \
        static inline Core::qxMetaField* k_source = nullptr;                                                 \
                                                                                                             \
        V _tmp;                                                                                              \
        Source* _source;                                                                                     \
    };

QX_DECLARE_DATA_PUMP_INTERFACE(qxDataPumpFloatLinearInterface, qxDataPumpFloatSource, float)
QX_DECLARE_DATA_PUMP_INTERFACE(qxDataPumpVec3fLinearInterface, qxDataPumpVec3fSource, Math::qxVec3f)
QX_DECLARE_DATA_PUMP_INTERFACE(qxDataPumpVec4fLinearInterface, qxDataPumpVec4fSource, Math::qxVec4f)
// Cubic Bezier over four consecutive control points per key (a source with _sourceCount 4).
QX_DECLARE_DATA_PUMP_INTERFACE(qxDataPumpVec4fBezierInterface, qxDataPumpVec4fSource, Math::qxVec4f)

#undef QX_DECLARE_DATA_PUMP_INTERFACE

// Copies its interface's value into a field of a destination object.
class qxDataPump : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxDataPump)
public:
    qxDataPump() {}

    void preWrite() override;
    // Binds the destination field again by class name and field name.
    void postFileRead() override;

    void setDataPumpInterface(qxSmartPointer<qxDataPumpInterface> dpi);
    void setDestByMeta(qxSmartPointer<Core::qxObject> object, qxSmartPointer<Core::qxMetaField> field);
    // A name the object's class does not have leaves the pump without a destination field.
    void setDestByFieldName(qxSmartPointer<Core::qxObject> object, const char* name);
    // False, writing nothing, when the interface's field type does not match the destination's
    // (or either is missing).
    bool update(long long time);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_destObj = nullptr;
    static inline Core::qxMetaField* k_destMeta = nullptr;
    static inline Core::qxMetaField* k_destMetaClassName = nullptr;
    static inline Core::qxMetaField* k_destMetaFieldName = nullptr;
    static inline Core::qxMetaField* k_dpi = nullptr;

    Core::qxObject* _destObj;
    Core::qxMetaField* _destMeta;
    Core::qxStringRef _destMetaClassName;
    Core::qxStringRef _destMetaFieldName;
    qxDataPumpInterface* _dpi;
};

class qxDataPumpList : public Core::qxTObjectList<qxDataPump>
{
    QX_DECLARE_UTILS_CLASS(qxDataPumpList)
public:
    qxDataPumpList() {}

    // The list forms of the pump holders: every pump of `pumps` in order; removal takes the first
    // entry that is the pump and skips pumps that are not listed.
    void appendPumps(const qxDataPumpList* pumps);
    bool removePump(qxDataPump* pump);
    void removePumps(const qxDataPumpList* pumps);
};

// Drives a set of pumps together; its list is not stored in scene files.
class qxDataPumpManager : public Core::qxObject
{
    QX_DECLARE_UTILS_CLASS(qxDataPumpManager)
public:
    qxDataPumpManager() {}

    qxDataPumpList* getList() const { return _dataPumpList; }
    bool append(qxDataPump* pump);
    bool append(qxDataPumpList* pumps);
    bool remove(qxDataPump* pump);
    bool remove(qxDataPumpList* pumps);
    bool append(qxDataPumpInfo* info);
    bool remove(qxDataPumpInfo* info);
    // Updates every pump in list order; the pumps' answers are ignored.
    bool update(long long time);

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_dataPumpList = nullptr;

    qxDataPumpList* _dataPumpList;
};

} // namespace Qon::Utils
