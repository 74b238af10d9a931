// Traversal dispatch: a walk over a scene graph calls, for every node it meets, the function that
// its traversal class's table holds for the node's exact class. Group functions call the traversal
// back for each child, so the functions themselves drive the walk.
#pragma once

#include <cstddef>

#include "engine/core/qxDataList.h"
#include "engine/sg/qxSgLibrary.h"

// The registration family every traversal class declares: its entries in the traversal table (see
// each source), the registry's initialisation and user steps, and the end of the class.
#define QX_DECLARE_TRAVERSAL_REGISTRATION                                                                    \
    static void registerClass(Core::qxMetaObject* type);                                                     \
    static void _registerClass(qxTraversalFunctionList* table, Core::qxMetaObject* type);                    \
    static void dazRegisterInitialize();                                                                     \
    static void dazRegisterUser();                                                                           \
    static void userRegister();                                                                              \
    static void userUnregister();                                                                            \
    static void _classDestructor();

namespace Qon::Core
{
class qxMetaEnum;
}

namespace Qon::Sg
{

class qxNode;
class qxTraversal;

enum QX_TRAVERSAL_RETURN : int
{
    QX_TRAVERSAL_CONTINUE = 0,
    QX_TRAVERSAL_PRUNE = 1,
    QX_TRAVERSAL_STOP = 2
};

enum QX_TRAVERSAL_SELECT_NODE_RETURN : int
{
    QX_SELECT_NODE_TRAVERSE = 0,
    QX_SELECT_NODE_IGNORE = 1,
    QX_SELECT_NODE_PASS_THROUGH = 2
};

enum FIELD_MODE : int
{
    PUSH = 0,
    PULL = 1
};

Core::qxMetaEnum* getQX_TRAVERSAL_RETURNMetaEnum();
Core::qxMetaEnum* getQX_TRAVERSAL_SELECT_NODE_RETURNMetaEnum();
Core::qxMetaEnum* getFIELD_MODEMetaEnum();

typedef QX_TRAVERSAL_RETURN (*qxTraversalFunction)(qxTraversal* traversal, Core::qxObject* node);
typedef QX_TRAVERSAL_SELECT_NODE_RETURN (*qxNodeSelectFunction)(qxTraversal* traversal, Core::qxObject* node);

// One row of a traversal's ordered class rules: the first row whose class a node class is or
// derives from gives that class its function.
struct qxTraversalClassRule
{
    Core::qxMetaObject** type;
    qxTraversalFunction function;
};

// A traversal class's function table: entry i belongs to the node class whose slot index is i.
class qxTraversalFunctionList : public Core::qxTDataList<qxTraversalFunction>
{
    QX_DECLARE_SG_CLASS(qxTraversalFunctionList)
public:
    qxTraversalFunctionList() {}
    static void dazRegisterInitialize();
    static Core::qxMetaField* k_data;
};

class qxTraversal : public Core::qxObject
{
    QX_DECLARE_SG_CLASS(qxTraversal)
public:
    qxTraversal() {}

    void userInstantiate(bool fromFile) override;

    virtual void begin(qxNode* root);
    virtual void end(qxNode* root);
    // begin, dispatch of the root, end.
    virtual void apply(qxNode* root);
    // The traversal's own time when _userTimeState is set, else the engine's global timer (ns).
    virtual long long getTimeAsLong();
    virtual void setTimeAsLong(long long time);

    // The one entry point that visits a node.
    QX_TRAVERSAL_RETURN dispatch(Core::qxObject* node);

    void setFunction(Core::qxMetaObject* type, qxTraversalFunction fn) { _setFunction(_travProcs, type, fn); }
    qxTraversalFunction getFunction(Core::qxMetaObject* type) const { return _getFunction(_travProcs, type); }
    void setNodeSelectFunction(qxNodeSelectFunction fn, bool enabled)
    {
        _nodeSelectProc = fn;
        _nodeSelectProcEnabled = enabled;
    }
    void setUserTimeState(bool on) { _userTimeState = on; }
    qxTraversalFunctionList* getFunctionTable() const { return _travProcs; }

    // Stores fn for exactly the node class type in table (other classes are ignored); the class gets
    // its slot index the first time any table stores a function for it.
    static void _setFunction(qxTraversalFunctionList* table, Core::qxMetaObject* type,
                             qxTraversalFunction fn);
    static qxTraversalFunction _getFunction(const qxTraversalFunctionList* table,
                                            const Core::qxMetaObject* type);
    // Stores for type the function of the first rule that matches it (classes not yet registered
    // are skipped); answers whether one matched.
    static bool _setFunctionByRules(qxTraversalFunctionList* table, Core::qxMetaObject* type,
                                    const qxTraversalClassRule* rules, size_t count);
    // Runs the function of the node's exact class from table.
    static QX_TRAVERSAL_RETURN _dispatch(const qxTraversalFunctionList* table, qxTraversal* traversal,
                                         Core::qxObject* node);
    // The default entry of a class: the group rule for groups, nothing for other nodes.
    static void registerClass(Core::qxMetaObject* type);
    static void _registerClass(qxTraversalFunctionList* table, Core::qxMetaObject* type);

    static void dazRegisterInitialize();
    static void dazRegisterUser();
    static void userUnregister();
    static void _classDestructor();

    static Core::qxMetaField* k_nodeSelectProcEnabled;
    static Core::qxMetaField* k_nodeSelectProc;
    static Core::qxMetaField* k_timeLong;
    static Core::qxMetaField* k_userTimeState;
    static Core::qxMetaField* k_travProcs;

    // The class table of qxTraversal.
    static qxTraversalFunctionList* travProcs;

    bool _nodeSelectProcEnabled;
    qxNodeSelectFunction _nodeSelectProc;
    long long _timeLong;
    bool _userTimeState;
    qxTraversalFunctionList* _travProcs;

protected:
    // The registration hook shared by traversal classes: creates *table and has registerFn run for
    // every class, now and later.
    static void createClassTable(qxTraversalFunctionList** table, void (*registerFn)(Core::qxMetaObject*),
                                 void (*destructor)());
    static void releaseClassTable(qxTraversalFunctionList** table);
};

// The group rule: dispatches the children in order; PRUNE ends the loop, STOP is passed on at once.
QX_TRAVERSAL_RETURN qxTraverseGroup(qxTraversal* traversal, Core::qxObject* node);
// Does nothing.
QX_TRAVERSAL_RETURN qxTraverseNode(qxTraversal* traversal, Core::qxObject* node);

} // namespace Qon::Sg
