/*
 * Turns a time into a value from keyed lists and writes that value into a meta field of a
 * destination object. qxDataPumpManager::update hands the time to its pumps in list order; a pump
 * asks its interface, which gets a pair of keys from getTimeFrame, reads the source's values there
 * and leaves the result in _tmp. The pump then copies _tmp into the destination field, provided
 * the two field types fit. The source's span and mode shape the lookup, and setTimeList overwrites
 * the span, so a loop duration of one's own has to be set after the list.
 */
#include "engine/utils/qxDataPump.h"

#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaField.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxReportHandler.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/utils/qxUtilsFields.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon::Utils
{

using namespace Qon::Core;

// ---- qxDataPumpSource

static const qxVoidFunction longListFirst[] = {&qxLongList::dazRegister, nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxDataPumpSource, ::Qon::Core::qxObject, &qxDataPumpSource::dazRegisterInitialize,
                         longListFirst)

void qxDataPumpSource::dazRegisterInitialize()
{
    // The positions in this table are used as indices below: 2 is the mode and 4 the source count,
    // so a field inserted in the middle shifts them.
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDataPumpSource, _timeList, qxObjectRefMetaField),
        QX_FIELD(qxDataPumpSource, _timeDuration, qxLongMetaField),
        QX_FIELD(qxDataPumpSource, _timeMode, qxEnumMetaField),
        QX_FIELD(qxDataPumpSource, _timeStart, qxLongMetaField),
        QX_FIELD(qxDataPumpSource, _sourceCount, qxIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxRestrictReference(declared.field(0), qxLongList::getClassTypeLazy(), false);
    qxEnumMetaField* mode = declared.as<qxEnumMetaField>(2);
    // The field gets the function itself, not its result, so nothing here builds the enum.
    mode->_getMetaEnumFunction = &getTIME_MODEMetaEnum;
    mode->setDefault((int)TIME_MODE_REPEAT);
    declared.as<qxIntMetaField>(4)->setDefault(1);
    declared.complete();
}

// Names and values pair by position, and the literal 4 has to follow both arrays when a mode is
// added. A new mode also needs its own cases in getTimeFrame, which handles unlisted values as
// bounce.
qxMetaEnum* qxDataPumpSource::getTIME_MODEMetaEnum()
{
    static qxMetaEnum* slot = nullptr;
    static const char* const names[] = {"TIME_MODE_REPEAT", "TIME_MODE_CLAMP", "TIME_MODE_BOUNCE",
                                        "TIME_MODE_LOOP"};
    static const int values[] = {TIME_MODE_REPEAT, TIME_MODE_CLAMP, TIME_MODE_BOUNCE, TIME_MODE_LOOP};
    return qxMetaEnum::getOrCreate(&slot, "TIME_MODE", names, values, 4);
}

// The span is read from the list once, here; keys changed in the list later do not move it. A null
// or empty list leaves the previous start and duration in place.
void qxDataPumpSource::setTimeList(qxSmartPointer<qxLongList> times)
{
    qxSetReference(this, k_timeList, times);
    if (times && times->getCount() > 0)
    {
        _timeDuration = (*times)[times->getCount() - 1];
        _timeStart = (*times)[0];
    }
}

void qxDataPumpSource::setTimeMode(TIME_MODE mode)
{
    _timeMode = mode;
    // Loop keeps its duration because it may reach past the last key, leaving time to run back to
    // the first value. The other modes fall back to the last key, which discards an earlier
    // setTimeDuration.
    if (mode != TIME_MODE_LOOP && _timeList && _timeList->getCount() > 0)
        _timeDuration = (*_timeList)[_timeList->getCount() - 1];
}

// The keys must ascend, since the search halves the list. The mode is applied twice: first to fold
// the time into the span, then to choose the second key. With keys 0, 10, 20 in bounce mode, time
// 25 folds to frame 15, giving key 1 at 10 and key 2 at 20.
bool qxDataPumpSource::getTimeFrame(long long t, long long* at, int* i0, long long* at0, int* i1,
                                    long long* at1) const
{
    int n = _timeList ? _timeList->getCount() : 0;
    if (n <= 0)
        return false;
    const long long* K = _timeList->getArray();
    const long long s = _timeStart, d = _timeDuration;

    // 1. The frame time. A span without length holds the start.
    long long frame = t;
    bool returning = false;
    switch (_timeMode)
    {
    case TIME_MODE_CLAMP:
        frame = t < s ? s : t > d ? d : t;
        break;
    case TIME_MODE_LOOP:
    case TIME_MODE_REPEAT:
    {
        // Repeat counts the end as a frame of its own, loop treats it as the start of the next
        // round. For a span of 0 to 20, time 20 stays 20 in repeat and 21 becomes 0, while in loop
        // 20 already becomes 0.
        long long p = _timeMode == TIME_MODE_REPEAT ? d - s + 1 : d - s;
        // A loop over a single key has p = 0. Holding the start also keeps the remainder below
        // from dividing by zero.
        if (p <= 0)
        {
            frame = s;
            break;
        }
        // The remainder takes the sign of the dividend, so times before the start need one period
        // added: in repeat over 0 to 20, time -5 gives -5, then 16.
        long long r = (t - s) % p;
        if (r < 0)
            r += p;
        frame = s + r;
        break;
    }
    case TIME_MODE_BOUNCE:
    default:
    {
        long long p = d - s;
        if (p <= 0)
        {
            frame = s;
            break;
        }
        // Distance from the start without its sign, so times before the start mirror those after
        // it: -5 and 5 give the same frame.
        long long u = t - s < 0 ? s - t : t - s;
        long long r = u % p, q = u / p;
        // Odd passes run backwards. Over 0 to 20, time 25 has q = 1 and r = 5, which gives frame
        // 15; time 45 has q = 2 and r = 5, which gives frame 5.
        returning = (q & 1) != 0;
        frame = returning ? s + (p - r) : s + r;
        break;
    }
    }
    *at = frame;

    // 2. The last key not after the frame time.
    int lo = 0, hi = n - 1, idx = -1;
    bool exact = false;
    // The loop ends when one candidate or none is left, without comparing that last one. After it,
    // hi is either the wanted key or the one just after it, which the block below settles.
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (K[mid] == frame)
        {
            idx = mid;
            exact = true;
            break;
        }
        if (K[mid] < frame)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (!exact)
    {
        // hi drops to -1 when the frame lies before the first key, which can happen if the start
        // was set apart from the list. Key 0 is used then.
        if (hi < 0)
            hi = 0;
        // The key the loop left uncompared. For frame 20 in keys 0, 10, 20 the search only looks
        // at key 1 and moves lo to 2, so the match is found here; a single key is matched here as
        // well.
        if (K[hi] == frame)
        {
            idx = hi;
            exact = true;
        }
        else if (frame < K[hi] && hi > 0)
            idx = hi - 1;
        else
            idx = hi;
    }
    *i0 = idx;
    *at0 = K[idx];

    // 3. The key the frame runs towards.
    int next = idx;
    long long nextTime = K[idx];
    switch (_timeMode)
    {
    case TIME_MODE_REPEAT:
        // On an exact hit the second key stays equal to the first. Equal key times tell the
        // interfaces that there is nothing to interpolate and no interval to divide by.
        if (!exact)
        {
            next = (idx + 1) % n;
            nextTime = K[next];
        }
        break;
    case TIME_MODE_CLAMP:
        // The last key has no successor and pairs with itself, so its value is held. An exact hit
        // on an earlier key still gets the next one, with a fraction of 0.
        next = idx + 1 == n ? idx : idx + 1;
        nextTime = K[next];
        break;
    case TIME_MODE_LOOP:
        if (exact)
            break;
        // Past the last key the value runs back to the first one, arriving at the end of the
        // duration. With keys 0, 10, 20 and duration 30, time 25 gives i0 = 2, i1 = 0 and at1 =
        // 30, a fraction of 0.5.
        if (idx == n - 1)
        {
            next = 0;
            nextTime = d;
        }
        else
        {
            next = idx + 1;
            nextTime = K[next];
        }
        break;
    case TIME_MODE_BOUNCE:
    default:
        if (exact)
            break;
        // The way back also pairs the frame with the key above it, not the one it is moving to.
        // The fraction is measured from the lower key, so a frame between two keys gives the same
        // value in both directions.
        if (returning)
        {
            if (idx + 1 < n)
            {
                next = idx + 1;
                nextTime = K[next];
            }
            else
                nextTime = d;
        }
        else
        {
            next = idx + 1 == n ? (idx > 0 ? idx - 1 : idx) : idx + 1;
            nextTime = K[next];
        }
        break;
    }
    *i1 = next;
    *at1 = nextTime;
    return true;
}

// ---- Value sources

#define QX_IMPLEMENT_DATA_PUMP_SOURCE(Name, List, member, setter)                                            \
    static const qxVoidFunction Name##_first[] = {&List::dazRegister, nullptr};                              \
    QX_IMPLEMENT_UTILS_CLASS(Name, qxDataPumpSource, &Name::dazRegisterInitialize, Name##_first)             \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        static const qxFieldDeclaration fields[] = {QX_FIELD(Name, member, qxObjectRefMetaField)};           \
        qxFieldDeclarations declared(_Meta, fields);                                                         \
        qxRestrictReference(declared.field(0), List::getClassTypeLazy(), false);                             \
        declared.complete();                                                                                 \
    }                                                                                                        \
    void Name::setter(qxSmartPointer<List> values)                                                           \
    {                                                                                                        \
        qxSetReference(this, k##member, values);                                                             \
    }

// The setters do not compare the number of values with the number of keys, so the lists may be set
// in any order; frameOf checks the indices at each update.
QX_IMPLEMENT_DATA_PUMP_SOURCE(qxDataPumpFloatSource, qxFloatList, _floatList, setFloatList)
QX_IMPLEMENT_DATA_PUMP_SOURCE(qxDataPumpVec3fSource, Math::qxVec3fList, _v3fList, setVec3fList)
QX_IMPLEMENT_DATA_PUMP_SOURCE(qxDataPumpVec4fSource, Math::qxVec4fList, _v4fList, setVec4fList)

#undef QX_IMPLEMENT_DATA_PUMP_SOURCE

// ---- Interfaces

QX_IMPLEMENT_UTILS_ABSTRACT_CLASS(qxDataPumpInterface, ::Qon::Core::qxObject, nullptr, nullptr)

namespace
{
// Holds what getTimeFrame writes. The subtraction in fraction() is done on integers because large
// nanosecond times would lose their low digits as floats. Callers must rule out at0 == at1 first;
// frame 15 between 10 and 20 gives 0.5.
struct qxTimeFrame
{
    long long at, at0, at1;
    int i0, i1;

    // (at - at0) / (at1 - at0), each difference made a float first.
    float fraction() const { return (float)(at - at0) / (float)(at1 - at0); }
};

// The frame of a time, when the source has keys and values for both keys of the frame (and for
// `extra` more values after the first key's block).
template <class Source>
bool frameOf(const Source* source, long long time, qxTimeFrame& f, int stride, int extra)
{
    if (!source || !source->getTimeFrame(time, &f.at, &f.i0, &f.at0, &f.i1, &f.at1))
        return false;
    long long count = source->getValueCount();
    // The product is widened so that a large index times the stride cannot overflow an int. For a
    // Bezier key 2 with stride 4 and extra 3, the last value read is 11, so the list needs at
    // least 12 values. An empty or null value list has count 0 and fails at stride 1.
    return (long long)f.i0 * stride + extra < count && (long long)f.i1 * stride < count;
}

// Leaves result untouched when it returns false. The index check in frameOf has to come first,
// because getDataByIndex goes straight into the value list.
template <class Source, class V> bool linearUpdate(const Source* source, long long time, V& result)
{
    qxTimeFrame f;
    if (!frameOf(source, time, f, 1, 0))
        return false;
    V y0 = source->getDataByIndex(f.i0);
    // Equal key times mean an exact hit or a held last key; the first value is the answer, and the
    // division in fraction() is avoided.
    if (f.at0 == f.at1)
    {
        result = y0;
        return true;
    }
    V y1 = source->getDataByIndex(f.i1);
    result = y0 + (y1 - y0) * f.fraction();
    return true;
}
} // namespace

// _tmp is a registered meta field, not just a member, because the pump finds the value through
// getMetaField and compares that field's type with the destination's. In the table _tmp is 0 and
// _source 1, the index restricted below.
#define QX_IMPLEMENT_DATA_PUMP_INTERFACE(Name, Source, TmpField)                                             \
    static const qxVoidFunction Name##_first[] = {&Source::dazRegister, nullptr};                            \
    QX_IMPLEMENT_UTILS_CLASS(Name, qxDataPumpInterface, &Name::dazRegisterInitialize, Name##_first)          \
    void Name::dazRegisterInitialize()                                                                       \
    {                                                                                                        \
        static const qxFieldDeclaration fields[] = {                                                         \
            QX_FIELD(Name, _tmp, TmpField),                                                                  \
            QX_FIELD(Name, _source, qxObjectRefMetaField),                                                   \
        };                                                                                                   \
        qxFieldDeclarations declared(_Meta, fields);                                                         \
        qxRestrictReference(declared.field(1), Source::getClassTypeLazy(), false);                           \
        declared.complete();                                                                                 \
    }                                                                                                        \
    void Name::setDataPumpSource(qxSmartPointer<Source> source)                                              \
    {                                                                                                        \
        qxSetReference(this, k_source, source);                                                              \
    }

// The linear and Bezier Vec4f interfaces share one source class; they differ only in how update
// reads the value list.
QX_IMPLEMENT_DATA_PUMP_INTERFACE(qxDataPumpFloatLinearInterface, qxDataPumpFloatSource, qxFloatMetaField)
QX_IMPLEMENT_DATA_PUMP_INTERFACE(qxDataPumpVec3fLinearInterface, qxDataPumpVec3fSource,
                                 Math::qxVec3fMetaField)
QX_IMPLEMENT_DATA_PUMP_INTERFACE(qxDataPumpVec4fLinearInterface, qxDataPumpVec4fSource,
                                 Math::qxVec4fMetaField)
QX_IMPLEMENT_DATA_PUMP_INTERFACE(qxDataPumpVec4fBezierInterface, qxDataPumpVec4fSource,
                                 Math::qxVec4fMetaField)

#undef QX_IMPLEMENT_DATA_PUMP_INTERFACE

bool qxDataPumpFloatLinearInterface::update(long long time)
{
    // On failure _tmp keeps its last value, which the pump goes on copying.
    return linearUpdate(_source, time, _tmp);
}

bool qxDataPumpVec3fLinearInterface::update(long long time)
{
    return linearUpdate(_source, time, _tmp);
}

bool qxDataPumpVec4fLinearInterface::update(long long time)
{
    return linearUpdate(_source, time, _tmp);
}

// Evaluates the curve from the four control points starting at the first key's block. The second
// key supplies only the time at which the curve ends, not any points.
bool qxDataPumpVec4fBezierInterface::update(long long time)
{
    qxTimeFrame f;
    // The stride argument is evaluated before frameOf can test the source, hence the separate null
    // test here.
    if (!frameOf(_source, time, f, _source ? _source->_sourceCount : 1, 3))
        return false;
    // A trace of every update: at the detail level, so that it stays out of a frame's output unless
    // asked for.
    qxReportDetail("time %lld: at %lld, i0 %d, at0 %lld, i1 %d, at1 %lld\n", time, f.at, f.i0, f.at0, f.i1,
                   f.at1);
    // When clamp mode holds the last key both times are equal; u = 1 then selects P[3], the end of
    // that key's curve, without a division by zero.
    float u = f.at0 == f.at1 ? 1.0f : f.fraction();
    qxReportDetail("t %f\n", (double)u);
    const Math::qxVec4f* P = _source->getArrayByIndex(f.i0);
    float s = 1.0f - u;
    // Bernstein weights, which sum to 1. At u = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    _tmp = P[0] * (s * s * s) + P[1] * (3.0f * u * s * s) + P[2] * (3.0f * u * u * s) + P[3] * (u * u * u);
    return true;
}

// ---- qxDataPump

static const qxVoidFunction pumpFirst[] = {&qxDataPumpInterface::dazRegister, nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxDataPump, ::Qon::Core::qxObject, &qxDataPump::dazRegisterInitialize, pumpFirst)

void qxDataPump::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDataPump, _destObj, qxObjectRefMetaField),
        QX_FIELD(qxDataPump, _destMeta, qxObjectRefMetaField),
        QX_FIELD(qxDataPump, _destMetaClassName, qxStringMetaField),
        QX_FIELD(qxDataPump, _destMetaFieldName, qxStringMetaField),
        QX_FIELD(qxDataPump, _dpi, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    qxRestrictReference(declared.field(0), qxObject::getClassTypeLazy(), true);
    qxRestrictReference(declared.field(1), qxMetaField::getClassTypeLazy(), false);
    // The field pointer is not stored with the pump. The class and field names are, and
    // postFileRead finds the field again from them.
    declared.field(1)->_persistent = false;
    declared.as<qxStringMetaField>(2)->setDefault(nullptr);
    declared.as<qxStringMetaField>(3)->setDefault(nullptr);
    qxRestrictReference(declared.field(4), qxDataPumpInterface::getClassTypeLazy(), false);
    declared.complete();
}

// Nothing to prepare, as setDestByMeta already records the names when the destination is set.
void qxDataPump::preWrite() {}

// The base class finishes first, then the names that were read are resolved. If there is no class
// name or the class is not found, _destMeta is left as it was.
void qxDataPump::postFileRead()
{
    qxObject::postFileRead();
    qxMetaObject* type =
        _destMetaClassName.isNull() ? nullptr : qxMetaObject::findType(_destMetaClassName.c_str());
    if (type)
        qxSetReference(this, k_destMeta, type->getMetaField(_destMetaFieldName.c_str()));
}

void qxDataPump::setDataPumpInterface(qxSmartPointer<qxDataPumpInterface> dpi)
{
    qxSetReference(this, k_dpi, dpi);
}

// Sets the field pointer and its two names together, since the names are what survives a save and
// load. The class name comes from the field's parent meta object, not from the destination
// object's own class.
void qxDataPump::setDestByMeta(qxSmartPointer<qxObject> object, qxSmartPointer<qxMetaField> field)
{
    qxSetReference(this, k_destObj, object);
    qxSetReference(this, k_destMeta, field);
    if (field)
    {
        _destMetaClassName = field->_parentMetaObject ? field->_parentMetaObject->getName() : nullptr;
        _destMetaFieldName = field->getFieldName();
    }
    else
    {
        // Cleared names keep postFileRead from binding a destination that was removed.
        _destMetaClassName = static_cast<const char*>(nullptr);
        _destMetaFieldName = static_cast<const char*>(nullptr);
    }
}

void qxDataPump::setDestByFieldName(qxSmartPointer<qxObject> object, const char* name)
{
    // A null object or name gives a null field. The object is still stored, but update returns
    // false until a field is set as well.
    qxMetaField* field = object && name ? object->getMeta()->getMetaField(name) : nullptr;
    setDestByMeta(object, field);
}

bool qxDataPump::update(long long time)
{
    if (!_dpi || !_destMeta || !_destObj)
        return false;
    qxSmartPointer<qxMetaField> f = _dpi->getMetaField();
    // The copy goes by memory address, so the interface's field must be of the destination field's
    // type or derived from it; a float interface cannot drive a Vec3f field.
    if (!f || !f->getMeta()->isOfType(_destMeta->getMeta()))
        return false;
    _dpi->update(time); // the current value is copied even when the interface could not update it
    _destMeta->setFromMemory(_destObj, f->fieldAddress(_dpi));
    // Runs after the copy so that the object reacts to the new value. Not every field has such a
    // function.
    if (_destMeta->_invarianceFunction)
        _destMeta->_invarianceFunction(_destObj, nullptr);
    // True means that a value was copied, not that the interface computed a new one.
    return true;
}

// ---- Lists of pumps and the manager

static const qxVoidFunction pumpListFirst[] = {&qxDataPump::dazRegister, nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxDataPumpList, ::Qon::Core::qxObjectList, nullptr, pumpListFirst)

void qxDataPumpList::appendPumps(const qxDataPumpList* pumps)
{
    if (!pumps)
        return;
    // With the count fixed before the loop, appending a list to itself doubles it, three pumps
    // becoming six, instead of chasing its own growing end.
    int n = pumps->getCount(); // the list may be this one
    for (int i = 0; i < n; ++i)
        append(pumps->get(i));
}

bool qxDataPumpList::removePump(qxDataPump* pump)
{
    return removeByValue(pump) == kSuccess;
}

void qxDataPumpList::removePumps(const qxDataPumpList* pumps)
{
    if (!pumps)
        return;
    // The loop below would skip entries while the list shrinks under it: from a, b, c it would
    // remove a, then c, and leave b.
    if (pumps == this)
    {
        removeAll();
        return;
    }
    for (int i = 0; i < pumps->getCount(); ++i)
        removePump(pumps->get(i));
}

static const qxVoidFunction managerFirst[] = {&qxDataPumpList::dazRegister, nullptr};
QX_IMPLEMENT_UTILS_CLASS(qxDataPumpManager, ::Qon::Core::qxObject, &qxDataPumpManager::dazRegisterInitialize,
                         managerFirst)

void qxDataPumpManager::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDataPumpManager, _dataPumpList, qxObjectRefMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    qxRestrictReference(declared.field(0), qxDataPumpList::getClassTypeLazy(), true);
    declared.field(0)->_persistent = false;
    declared.complete();
}

// The answer is true in both append forms, even for a null list, which adds nothing.
bool qxDataPumpManager::append(qxDataPump* pump)
{
    _dataPumpList->append(pump);
    return true;
}

bool qxDataPumpManager::append(qxDataPumpList* pumps)
{
    _dataPumpList->appendPumps(pumps);
    return true;
}

// Here the answer tells whether the pump was listed, unlike the list form, which returns true
// regardless.
bool qxDataPumpManager::remove(qxDataPump* pump)
{
    return _dataPumpList->removePump(pump);
}

bool qxDataPumpManager::remove(qxDataPumpList* pumps)
{
    // Passing the manager's own list empties it.
    _dataPumpList->removePumps(pumps);
    return true;
}

bool qxDataPumpManager::update(long long time)
{
    // The count is read again on each pass, so pumps appended during the update are reached too.
    // When two pumps write the same field, the later entry's value remains.
    for (int i = 0; i < _dataPumpList->getCount(); ++i)
        _dataPumpList->get(i)->update(time);
    return true;
}

} // namespace Qon::Utils
