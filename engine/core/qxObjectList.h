/*
 * Holds engine objects in lists, either counted or as plain pointers, and finds, sorts and inserts
 * them by the value of a reflected field. The search code exists once as static functions; a macro
 * pastes thin forwarding members into both list classes, where sorted adding reaches that class's
 * own insertion. Two templates add the element type at compile time, and the declaration macros
 * turn them into registered classes. The dependency-ordered list at the end builds on these:
 * objects and dependencies are recorded first, and the order is a separate list that has to be
 * computed from them.
 */
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringRefList.h"

namespace Qon::Core
{

// The searches by field value that both object lists offer. Elements may be null and are then
// skipped; the binary operations need a list without nulls, sorted by the field's pointer value.
class qxObjectListSearch
{
public:
    // The static type of the field selects the overload, and with it the type the value must have.
    // A field known only as a qxRefMetaField takes the void pointer version, whatever it refers
    // to.
    static qxObject* search(const qxTDataList<qxObject*>* list, qxObjectRefMetaField* field, qxObject* value);
    static qxObject* search(const qxTDataList<qxObject*>* list, qxRefMetaField* field, void* value);
    static qxObject* search(const qxTDataList<qxObject*>* list, qxMemoryRefMetaField* field, qxMemory* value);
    static qxObject* search(const qxTDataList<qxObject*>* list, qxIntMetaField* field, int value);
    static qxObject* search(const qxTDataList<qxObject*>* list, qxFloatMetaField* field, float value);
    static qxObject* search(const qxTDataList<qxObject*>* list, qxStringMetaField* field, const char* value);
    // Pointer values differ from run to run, so an order saved in a file means nothing after
    // loading. Searching by a field other than the one the list was sorted by, or changing that
    // field in an element already listed, breaks the ascending order that a binary search relies
    // on.
    static int fastBinaryFind(const qxTDataList<qxObject*>* list, qxRefMetaField* field, const void* value);
    static qxObject* fastBinarySearch(const qxTDataList<qxObject*>* list, qxRefMetaField* field,
                                      const void* value);
    // Exchanges neighbours until the field's values ascend; equal values keep their order.
    static void bubbleSort(qxTDataList<qxObject*>* list, qxRefMetaField* field);
    static const void* valueOf(const qxObject* object, qxRefMetaField* field);
};

// The two templates keep the field's exact type, so the choice among the search overloads is made
// where the list is used. sortedFind, binarySearch and sortedAdd cast their object reference field
// to its base and forward to the fast versions, so the need for a sorted list without nulls
// applies to them too. Declaring sortedFind and bubbleSort here hides the base list's functions of
// those names, and the two using lines bring them back. The enclosing class has to supply
// fastBinaryInsert, because sortedAdd calls it.
#define QX_OBJECT_LIST_SEARCHES                                                                              \
    template <class Field, class Value> qxObject* search(Field* field, Value value) const                    \
    {                                                                                                        \
        return qxObjectListSearch::search(this, field, value);                                               \
    }                                                                                                        \
    template <class Field, class Value> qxObject* fastSearch(Field* field, Value value) const                \
    {                                                                                                        \
        return qxObjectListSearch::search(this, field, value);                                               \
    }                                                                                                        \
    qxObject* searchMetas(qxStringMetaField* field, const char* text) const                                  \
    {                                                                                                        \
        return qxObjectListSearch::search(this, field, text);                                                \
    }                                                                                                        \
    int fastBinaryFind(qxRefMetaField* field, const void* value) const                                       \
    {                                                                                                        \
        return qxObjectListSearch::fastBinaryFind(this, field, value);                                       \
    }                                                                                                        \
    int sortedFind(qxObject* object, qxObjectRefMetaField* field) const                                      \
    {                                                                                                        \
        return fastBinaryFind(static_cast<qxRefMetaField*>(field), object);                                  \
    }                                                                                                        \
    qxObject* fastBinarySearch(qxRefMetaField* field, const void* value) const                               \
    {                                                                                                        \
        return qxObjectListSearch::fastBinarySearch(this, field, value);                                     \
    }                                                                                                        \
    qxObject* binarySearch(qxObjectRefMetaField* field, qxObject* object) const                              \
    {                                                                                                        \
        return fastBinarySearch(static_cast<qxRefMetaField*>(field), object);                                \
    }                                                                                                        \
    int sortedAdd(qxObject* object, qxObjectRefMetaField* field)                                             \
    {                                                                                                        \
        return fastBinaryInsert(static_cast<qxRefMetaField*>(field), object);                                \
    }                                                                                                        \
    void bubbleSort(qxRefMetaField* field)                                                                   \
    {                                                                                                        \
        qxObjectListSearch::bubbleSort(this, field);                                                         \
    }                                                                                                        \
    using qxTDataList<qxObject*>::sortedFind;                                                                \
    using qxTDataList<qxObject*>::bubbleSort;

// A list of engine objects holding one counted reference to each non-null element. Slots beyond
// the count are always null, because the buffer's field releases every non-null slot.
class qxObjectList : public qxTDataList<qxObject*>
{
    QX_DECLARE_CLASS(qxObjectList)
public:
    qxObjectList() {}

    // qxObject::writeToMemory calls this before it measures the record, so whatever clean changes
    // shows in both the size and the bytes.
    void preWrite() override { clean(); }
    // The typed list template overrides this, so code that holds only a qxObjectList pointer can
    // still ask for the element class.
    virtual qxMetaObject* getElementType() const;

    // Neither checks the index nor takes a reference. A caller that keeps the object after the
    // list may have dropped it needs a reference of its own.
    qxObject* get(int i) const { return getArray()[i]; }
    void append(qxObject* object);
    int appendUnique(qxObject* object);
    int appendUnique(qxObject* object, qxListComparator compare);
    void prepend(qxObject* object);
    int prependUnique(qxObject* object);
    int prependUnique(qxObject* object, qxListComparator compare);
    void insert(int index, qxObject* object);
    void insert(int index, int n, qxObject* const* objects);
    void concatenate(const qxObjectList* other);
    // To keep one reference per element, the object leaving the slot has to lose its reference and
    // the arriving one has to gain one; a null on either side has nothing to count.
    void set(int index, qxObject* object);
    void setAll(qxObject* object);
    // Lowering the count moves slots into the range that must be null: going from 5 to 3 means the
    // elements in slots 3 and 4 have to be released and the slots nulled.
    void setCount(int count);
    void remove(int index);
    void remove(int index, int n);
    void removeAll();
    void clearAll();
    qxResult removeByValue(qxObject* object, int start = 0);
    qxResult removeByValue(qxObject* object, qxListComparator compare, int start);
    int removeAllByValue(qxObject* object, int start = 0);
    int removeAllByValue(qxObject* object, qxListComparator compare, int start);
    int sortedRemoveAllByValue(qxObject* object);
    int sortedRemoveAllByValue(qxObject* object, qxListComparator compare);
    // Expects a list already sorted by this same field. Inserting a null would spoil the list for
    // every later binary operation.
    int fastBinaryInsert(qxRefMetaField* field, qxObject* object);
    QX_OBJECT_LIST_SEARCHES

    static qxObjectList* dynamicCast(qxObject* object);

    static void dazRegisterInitialize();
    // Starts as null before any constructor runs, so code that executes early in start-up reads
    // null and not garbage.
    static inline qxMetaField* k_data = nullptr;

private:
    // A pointer left behind in a slot past the count would be released a second time along with
    // the buffer, after its removal had already dropped the list's reference.
    void nullSlots(int from, int n);
};

// A list of plain pointers to engine objects that live elsewhere: nothing is counted.
class qxNonRefCountedObjectList : public qxTDataList<qxObject*>
{
    QX_DECLARE_CLASS(qxNonRefCountedObjectList)
public:
    qxNonRefCountedObjectList() {}

    void preWrite() override { clean(); }
    virtual qxMetaObject* getElementType() const;

    // The list does not keep the object alive, so the pointer is good only while an owner
    // elsewhere holds it.
    qxObject* get(int i) const { return getArray()[i]; }
    int fastBinaryInsert(qxRefMetaField* field, qxObject* object);
    // Drops one reference of every non-null element; the slots keep their values.
    void removeAndReleaseAll();
    // The macro body is compiled inside this class, so sortedAdd reaches the fastBinaryInsert
    // declared above and not the one of qxObjectList.
    QX_OBJECT_LIST_SEARCHES

    static void dazRegisterInitialize();
    static inline qxMetaField* k_data = nullptr;
};

// Typing applies to reading only: append, insert and set are inherited and still accept any
// qxObject. get casts without a check, so the caller has to add nothing but T objects. A call
// through a qxObjectList pointer gives back a plain qxObject pointer.
template <class T> class qxTObjectList : public qxObjectList
{
public:
    // QX_IMPLEMENT_ELEMENT_LIST uses this name to reach the dazRegister function of the element
    // class.
    typedef T Element;
    qxMetaObject* getElementType() const override { return T::getClassTypeSafe(); }
    T* get(int i) const { return static_cast<T*>(getArray()[i]); }
};

// Casts in the same unchecked way as the counted template, and the caller must also make sure the
// element still exists.
template <class T> class qxTNonRefCountedObjectList : public qxNonRefCountedObjectList
{
public:
    typedef T Element;
    qxMetaObject* getElementType() const override { return T::getClassTypeSafe(); }
    T* get(int i) const { return static_cast<T*>(getArray()[i]); }
};

// A registered typed object list; Base is qxTObjectList or qxTNonRefCountedObjectList.
#define QX_DECLARE_OBJECT_LIST(Name, Base, Element)                                                          \
    class Name : public Base<Element>                                                                        \
    {                                                                                                        \
        QX_DECLARE_CLASS(Name)                                                                               \
    public:                                                                                                  \
        Name() {}                                                                                            \
    };
// Passes null where QX_IMPLEMENT_ELEMENT_LIST passes its array of dependents, so registering such
// a list does not bring in the element class.
#define QX_IMPLEMENT_OBJECT_LIST(Name, Parent) QX_IMPLEMENT_CLASS(Name, Parent, nullptr, nullptr, nullptr)
// A typed list that registers its element class after itself, so that a list met first (in a
// scene file, say) brings the class of what it holds.
#define QX_IMPLEMENT_ELEMENT_LIST(Name, Parent)                                                              \
    static const ::Qon::Core::qxVoidFunction Name##_elementDependents[] = {&Name::Element::dazRegister,      \
                                                                           nullptr};                         \
    QX_IMPLEMENT_CLASS(Name, Parent, nullptr, nullptr, Name##_elementDependents)

QX_DECLARE_OBJECT_LIST(qxMetaObjectList, qxTObjectList, qxMetaObject)
QX_DECLARE_OBJECT_LIST(qxMetaObjectListList, qxTObjectList, qxMetaObjectList)
QX_DECLARE_OBJECT_LIST(qxMetaFieldList, qxTObjectList, qxMetaField)
QX_DECLARE_OBJECT_LIST(qxIntListList, qxTObjectList, qxIntList)
QX_DECLARE_OBJECT_LIST(qxFloatListList, qxTObjectList, qxFloatList)
QX_DECLARE_OBJECT_LIST(qxShortListList, qxTObjectList, qxShortList)
QX_DECLARE_OBJECT_LIST(qxUnsignedShortListList, qxTObjectList, qxUnsignedShortList)
QX_DECLARE_OBJECT_LIST(qxPointerListList, qxTObjectList, qxPointerList)
QX_DECLARE_OBJECT_LIST(qxObjectListList, qxTObjectList, qxObjectList)
QX_DECLARE_OBJECT_LIST(qxStringRefListList, qxTObjectList, qxStringRefList)
QX_DECLARE_OBJECT_LIST(qxNamedObjectList, qxTObjectList, qxNamedObject)

// Objects kept in an order computed from declared dependencies (`_before` before `_after`).
class qxDependencyOrderedList : public qxObject
{
    QX_DECLARE_CLASS(qxDependencyOrderedList)
public:
    qxDependencyOrderedList() {}

    // Both ends are untyped addresses, so neither has to be a qxObject. Removing the dependency
    // takes the same pair in the same order.
    void appendDependency(void* before, void* after);
    qxResult removeDependency(void* before, void* after);
    void removeAllDependencies(void* pointer);
    void removeAllDependencies();
    void internalAppend(qxObject* object, bool unique);
    void remove(qxObject* object);
    // A literal 0 is ambiguous between this overload and the pointer one; 0u selects the index.
    void remove(unsigned int index);
    void removeAll();
    void computeOrder();
    void reOrderObjects();
    bool checkForIntegrity() const;
    void appendCheckPoint(const char* name);
    void removeCheckPoint(const char* name);
    const char* getCheckPoint(const char* name) const;

    // Hands out the internal list, not a copy. Edits made through it bypass this class's own
    // append and remove functions.
    qxObjectList* getObjectList() const { return _objectList; }
    qxPointerList* getOrder() const { return _order; }
    // Returns the stored flag without examining the dependencies. A circle arises when A comes
    // before B, B before C and C before A: no order satisfies all three.
    bool hasCircularDependencies() const { return _hasCircularDependencies; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_objectList = nullptr;
    static inline qxMetaField* k_dependencies = nullptr;
    static inline qxMetaField* k_order = nullptr;
    static inline qxMetaField* k_checkPoints = nullptr;
    static inline qxMetaField* k_hasCircularDependencies = nullptr;

    qxObjectList* _objectList;
    qxDependencyList* _dependencies;
    qxPointerList* _order;
    qxStringRefList* _checkPoints;
    bool _hasCircularDependencies;
};

} // namespace Qon::Core
