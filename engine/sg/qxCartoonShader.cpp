/*
 * Draws a group with two ramp textures in three stages. A first walk records geometry and
 * matrices, because the geometry handlers in the traversal's function table are swapped for a
 * collecting callback; then two cosines per vertex are written as texture coordinates; then the
 * group is walked again under overriding states, once with two texture units or twice with one.
 * The callback finds its shader through a global pointer, which must be set before the first walk,
 * and the table must be restored before drawing. The processor at the end leaves the vertices
 * alone and writes a texture matrix instead.
 */
#include "engine/sg/qxCartoonShader.h"

#include <vector>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathMetaField.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxShaderProcessors.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;
using Math::qxMatrix44f;
using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
// The collected lists and both coordinate sources are registered as not persistent, since each
// draw refills or sets them again.
void cartoonReference(qxMetaField* field, qxMetaObject* type, bool created, bool persistent)
{
    Utils::qxRestrictReference(field, type, created);
    field->_persistent = persistent;
}

// The render states every cartoon shader shares, from the first instance to the last.
struct CartoonStates
{
    // Counts the living shaders. The states exist while it is above zero, which shade checks
    // before using them.
    int instances = 0;
    qxSmartPointer<qxBlendFunctionAttr> bf0;
    // te1 stays null after make; shade creates it at the first draw that finds two texture units.
    qxSmartPointer<qxTextureStateAttr> te, te1;
    qxSmartPointer<qxBlendStateAttr> be;
    qxSmartPointer<qxTextureFunctionAttr> tf1, tf2;
    qxSmartPointer<qxLightingStateAttr> ld;
    qxSmartPointer<qxAlphaStateAttr> asa;

    void make()
    {
        bf0 = qxNewPooledObject<qxBlendFunctionAttr>(nullptr);
        bf0->setSource(Gfx::QX_GFX_BLENDING_FUNCTION(0));
        bf0->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION(2));
        te = qxNewPooledObject<qxTextureStateAttr>(nullptr);
        te->_unitID = 0;
        te->setState(true);
        be = qxNewPooledObject<qxBlendStateAttr>(nullptr);
        be->setState(true);
        tf1 = qxNewPooledObject<qxTextureFunctionAttr>(nullptr);
        tf1->setMode(0);
        tf1->_unitID = 0;
        tf2 = qxNewPooledObject<qxTextureFunctionAttr>(nullptr);
        tf2->setMode(1);
        tf2->_unitID = 1;
        ld = qxNewPooledObject<qxLightingStateAttr>(nullptr);
        ld->setState(false);
        asa = qxNewPooledObject<qxAlphaStateAttr>(nullptr);
        asa->setState(false);
    }
    // Assigning a fresh value drops every reference, te1 included, and zeroes the counter, so this
    // may be called only when the last instance has gone.
    void release() { *this = CartoonStates(); }
};
CartoonStates cartoonStates;

// The shader whose geometry is being collected; one collection runs at a time.
qxCartoonShader* g_cs_ = nullptr;

// Whatever is pushed here must be popped again before shade returns, or the override would stay in
// force for nodes drawn later.
void pushAll(qxAttrStackManager* S, std::initializer_list<qxAttr*> attrs)
{
    for (qxAttr* a : attrs)
        S->fastPushOverride(a);
}

// Pops in the order given, so callers list the attributes in reverse of their pushing.
void popAll(qxAttrStackManager* S, std::initializer_list<qxAttr*> attrs)
{
    for (qxAttr* a : attrs)
        S->fastPopOverride(a);
}
} // namespace

// ---- qxCartoonShader

static const qxVoidFunction cartoonThen[] = {&qxModelViewMatrixAttrList::dazRegister,
                                             &qxGeometryList::dazRegister, nullptr};
QX_IMPLEMENT_SG_CLASS(qxCartoonShader, qxGroup, &qxCartoonShader::dazRegisterInitialize, nullptr, cartoonThen)

void qxCartoonShader::dazRegisterInitialize()
{
    using C = qxCartoonShader;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(C, _oTex, qxObjectRefMetaField),
        QX_FIELD(C, _sTex, qxObjectRefMetaField),
        QX_FIELD(C, _mats, qxObjectRefMetaField),
        QX_FIELD(C, _geoms, qxObjectRefMetaField),
        QX_FIELD(C, _oTexCoordIndex, qxIntMetaField),
        QX_FIELD(C, _sTexCoordIndex, qxIntMetaField),
        QX_FIELD(C, _lightPosition, Math::qxVec4fMetaField),
        QX_FIELD(C, _m, Math::qxMatrix44fMetaField),
        QX_FIELD(C, _ts, qxObjectRefMetaField),
        QX_FIELD(C, _light, qxObjectRefMetaField),
        QX_FIELD(C, _savedTraversalFunctions, qxObjectRefMetaField),
        QX_FIELD(C, _geometryMetaObjects, qxObjectRefMetaField),
        QX_FIELD(C, _tcs0, qxObjectRefMetaField),
        QX_FIELD(C, _tcs1, qxObjectRefMetaField),
    };
    // Fields are addressed by their position in the array above, for example 6 for _lightPosition
    // and 7 for _m; keep both in step.
    qxFieldDeclarations declared(_Meta, fields);
    cartoonReference(declared.field(0), qxTextureBindAttr::getClassTypeSafe(), false, true);
    cartoonReference(declared.field(1), qxTextureBindAttr::getClassTypeSafe(), false, true);
    cartoonReference(declared.field(2), qxModelViewMatrixAttrList::getClassTypeSafe(), true, false);
    cartoonReference(declared.field(3), qxGeometryList::getClassTypeLazy(), true, false);
    // With w at 1 the default is a positional light at the world origin, used until updateLight
    // has run.
    declared.as<Math::qxVec4fMetaField>(6)->setDefault(qxVec4f(0, 0, 0, 1));
    qxMatrix44f identity;
    identity.makeIdentity();
    declared.as<Math::qxMatrix44fMetaField>(7)->setDefault(identity);
    cartoonReference(declared.field(8), qxTransformSource::getClassTypeLazy(), false, true);
    cartoonReference(declared.field(9), qxLightAttr::getClassTypeSafe(), false, true);
    cartoonReference(declared.field(10), qxTraversalFunctionList::getClassTypeLazy(), true, true);
    cartoonReference(declared.field(11), qxMetaObjectList::getClassTypeSafe(), true, true);
    cartoonReference(declared.field(12), qxTextureCoordSourceAttr::getClassTypeSafe(), true, false);
    cartoonReference(declared.field(13), qxTextureCoordSourceAttr::getClassTypeSafe(), true, false);
    declared.complete();
}

void qxCartoonShader::userInstantiate(bool fromFile)
{
    qxGroup::userInstantiate(fromFile);
    if (cartoonStates.instances++ == 0)
        cartoonStates.make();
}

void qxCartoonShader::userRelease()
{
    // Keeps the collecting callback from appending to a shader that is being released.
    if (g_cs_ == this)
        g_cs_ = nullptr;
    if (--cartoonStates.instances == 0)
        cartoonStates.release();
    qxGroup::userRelease();
}

// Runs at the start of each collection too, so both lists have to be emptied together to keep
// their entries paired.
void qxCartoonShader::reset()
{
    qxGroup::reset();
    if (_mats)
        _mats->removeAll();
    if (_geoms)
        _geoms->removeAll();
}

void qxCartoonShader::setOutlineTexture(qxTextureBindAttr* bind)
{
    Utils::qxSetReference(this, k_oTex, bind);
}

void qxCartoonShader::setShadeTexture(qxTextureBindAttr* bind)
{
    Utils::qxSetReference(this, k_sTex, bind);
}

// Must differ from the shade index: computeShading writes the outline coordinate last, so with
// equal indices it would replace the shade coordinate.
void qxCartoonShader::setOutlineTextureCoordIndex(int i)
{
    _oTexCoordIndex = i;
}

void qxCartoonShader::setShadeTextureCoordIndex(int i)
{
    _sTexCoordIndex = i;
}

// Entry i of one list belongs to entry i of the other, so nothing is stored unless both lists
// exist. A null matrix is stored as it is and skipped by computeShading.
void qxCartoonShader::appendGeometry(qxGeometry* geometry, qxModelViewMatrixAttr* matrix)
{
    if (!_geoms || !_mats)
        return;
    _geoms->append(geometry);
    _mats->append(matrix);
}

// The w component records the kind of light: 1 for a position, 0 for a direction. A direction (0,
// -1, 0) is stored as (0, -1, 0, 0), and computeShading turns it into (0, 1, 0), pointing toward
// the light.
void qxCartoonShader::updateLight()
{
    if (!_light)
        return;
    if (_light->_lightType == 1)
        _lightPosition =
            qxVec4f(_light->_cachedPosition.x, _light->_cachedPosition.y, _light->_cachedPosition.z, 1);
    else
        _lightPosition =
            qxVec4f(_light->_cachedDirection.x, _light->_cachedDirection.y, _light->_cachedDirection.z, 0);
}

void qxCartoonShader::computeShading(qxCommonTraversal* traversal)
{
    if (!_geoms || !_mats)
        return;
    const qxMatrix44f& viewInverse = traversal->getViewMatrixInverse();
    qxVec3f eye = viewInverse.getTranslation();
    // A light that is switched off at this node does not update the position, so the last stored
    // one is used.
    if (_light && traversal->getAttrStackManager()->getLightState(_light))
        updateLight();
    bool directional = _lightPosition.w == 0;
    qxVec3f lightPoint(_lightPosition.x, _lightPosition.y, _lightPosition.z);
    // The stored direction runs away from the light, hence the sign. For a directional light this
    // one vector serves every vertex; for a positional light it is replaced at each vertex below.
    qxVec3f l = -lightPoint;
    l.normalize();
    for (int i = 0; i < _geoms->getCount() && i < _mats->getCount(); ++i)
    {
        qxGeometry* g = _geoms->get(i);
        qxModelViewMatrixAttr* mv = _mats->get(i);
        if (!g || !mv)
            continue;
        qxMatrix44f W, inverse, Nm;
        // Undoing the view part of the model-view matrix leaves model to world, so vertices, light
        // and eye are all compared in world space.
        W.multiply(mv->_m, viewInverse);
        // A matrix flattened to zero along an axis has no inverse and so no normal matrix; that
        // geometry keeps the coordinates it had.
        if (inverse.invert(W) != kSuccess)
            continue;
        // Normals need the inverse transpose to stay perpendicular under uneven scaling. With a
        // scale of (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), where the plain matrix
        // would tilt it to (2, 1, 0).
        Nm.transpose(inverse);
        for (int a = 0; a < g->getGeometryAttrCount(); ++a)
        {
            auto* attr = qxGeometryAttr::dynamicCast(g->getGeometryAttr(a));
            Gfx::qxVertexArray* va = attr ? attr->getVertexArray() : nullptr;
            if (!va)
                continue;
            unsigned int n = va->getVertexCount();
            for (unsigned int v = 0; v < n; ++v)
            {
                qxVec3f position, normal;
                // A vertex lacking a position or normal keeps its old coordinates.
                if (!va->getPosition(v, position) || !va->getNormal(v, normal))
                    continue;
                qxVec3f p, nv;
                p.transformPoint(position, W);
                nv.transformVector(normal, Nm);
                nv.normalize();
                qxVec3f e = eye - p;
                e.normalize();
                if (!directional)
                {
                    l = lightPoint - p;
                    l.normalize();
                }
                // The cosine is the ramp position: 1 where the surface faces the light, 0.5 at 60
                // degrees, 0 edge-on and negative when turned away. The second component is 0
                // because the ramp has one dimension.
                va->setTextureCoord(v, (unsigned int)_sTexCoordIndex, Math::qxVec2f(nv.dot(l), 0));
                va->setTextureCoord(v, (unsigned int)_oTexCoordIndex, Math::qxVec2f(nv.dot(e), 0));
            }
        }
    }
}

// Returns before walking the children when a ramp or a coordinate source is missing.
void qxCartoonShader::shade(qxCommonTraversal* traversal)
{
    if (!_oTex || !_sTex || !_tcs0 || !_tcs1 || !cartoonStates.instances)
        return;
    // An earlier draw with two units may have left this at 1, and the single-unit path needs 0.
    _oTex->_unitID = 0;
    if (qxTextureAttr* t = _oTex->_texture)
    {
        t->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP(0));
        t->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP(0));
        t->setMinificationFilter(Gfx::QX_GFX_TEXTURE_FILTER(0));
    }
    if (qxTextureAttr* t = _sTex->_texture)
    {
        t->setWrapS(Gfx::QX_GFX_TEXTURE_WRAP(0));
        t->setWrapT(Gfx::QX_GFX_TEXTURE_WRAP(0));
        t->setMagnificationFilter(Gfx::QX_GFX_TEXTURE_FILTER(0));
    }
    // The setters store plain numbers, so the coordinate sources take over the current indices at
    // each draw.
    _tcs0->setCoordIndex(_sTexCoordIndex);
    _tcs1->setCoordIndex(_oTexCoordIndex);

    // Collection: the geometry below is gathered, with the matrix in force at it, instead of drawn.
    // The functions are swapped in the table of the traversal that draws, whichever kind it is.
    qxTraversalFunctionList* table = traversal->getFunctionTable();
    std::vector<std::pair<qxMetaObject*, qxTraversalFunction>> saved;
    if (table && qxGeometry::_Meta)
    {
        // Handlers are looked up per class, so the derived geometry classes have to be swapped
        // along with the base.
        std::vector<qxMetaObject*> classes{qxGeometry::_Meta};
        for (int i = 0; i < qxGeometry::_Meta->getDerivedTypeCount(); ++i)
            classes.push_back(qxGeometry::_Meta->getDerivedType(i));
        for (qxMetaObject* type : classes)
            if (type && saved.size() < 34)
            {
                saved.push_back({type, qxTraversal::_getFunction(table, type)});
                qxTraversal::_setFunction(table, type, &qxCommonTraverseGeometryForCartoonShader);
            }
    }
    // A cartoon shader nested below runs its own collection during this walk; putting the previous
    // pointer back, not null, lets the outer collection go on.
    qxCartoonShader* outer = g_cs_;
    g_cs_ = this;
    // Without this the lists would keep the geometry of earlier draws and grow with each one.
    reset();
    qxTraverseGroup(traversal, this);
    g_cs_ = outer;
    // Undone last to first: a class met twice gets back what it held before the first swap.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        qxTraversal::_setFunction(table, it->first, it->second);

    qxSorter* sorter = traversal->getSorter();
    // Begin and end must stay paired, both behind the same null test; the drawing passes lie
    // between them.
    if (sorter)
        sorter->beginCompoundRenderPackage(false, false);
    // Has to come after the collecting walk, which fills the lists, and before the passes, which
    // read the coordinates it writes.
    computeShading(traversal);
    qxAttrStackManager* S = traversal->getAttrStackManager();
    // Without a capability manager a single unit is assumed, which selects the two-pass path.
    int units = traversal->_capabilityManager ? traversal->_capabilityManager->getIntegerCapability(8) : 1;
    CartoonStates& c = cartoonStates;
    if (units >= 2)
    {
        if (!c.te1)
        {
            c.te1 = qxNewPooledObject<qxTextureStateAttr>(nullptr);
            c.te1->_unitID = 1;
            c.te1->setState(true);
        }
        // The shade ramp stays on unit 0 while the outline ramp and its coordinates move to unit
        // 1, so one walk applies both.
        _oTex->_unitID = 1;
        _tcs1->_unitID = 1;
        std::initializer_list<qxAttr*> pass = {c.asa.get(), c.ld.get(),  c.te.get(), _sTex,       c.tf1.get(),
                                               _tcs0,       c.te1.get(), _oTex,      c.tf2.get(), _tcs1};
        pushAll(S, pass);
        qxTraverseGroup(traversal, this);
        // Popping runs backwards so that attributes leave the stack in the opposite order to their
        // pushing.
        std::vector<qxAttr*> reversed(pass.begin(), pass.end());
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
            S->fastPopOverride(*it);
    }
    else
    {
        // With one unit the outline coordinates must also go through unit 0, which a former draw
        // may have changed.
        _tcs1->_unitID = 0;
        pushAll(S, {c.asa.get(), c.ld.get(), c.te.get(), c.tf1.get(), _sTex, _tcs0});
        qxTraverseGroup(traversal, this);
        // Only the shade ramp and its coordinates are taken off between the passes; the states
        // common to both stay pushed.
        popAll(S, {_tcs0, _sTex});
        // Blending is switched on for the second pass so that the outline combines with the
        // shading already drawn instead of replacing it.
        pushAll(S, {_oTex, _tcs1, c.be.get(), c.bf0.get()});
        qxTraverseGroup(traversal, this);
        // Removes the second pass's attributes first, then the four common states left from the
        // first pass.
        popAll(S, {c.bf0.get(), c.be.get(), _tcs1, _oTex, c.tf1.get(), c.te.get(), c.ld.get(), c.asa.get()});
    }
    if (sorter)
        sorter->endCompoundRenderPackage();
}

QX_TRAVERSAL_RETURN qxCommonTraverseCartoonShader(qxTraversal* traversal, qxObject* node)
{
    // Neither cast is checked, so this handler may be registered only for cartoon shaders and in
    // common traversals.
    static_cast<qxCartoonShader*>(node)->shade(static_cast<qxCommonTraversal*>(traversal));
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCompileTraverseCartoonShader(qxTraversal* traversal, qxObject* node)
{
    return qxCompileTraverseShader(traversal, node);
}

QX_TRAVERSAL_RETURN qxCommonTraverseGeometryForCartoonShader(qxTraversal* traversal, qxObject* geometry)
{
    // Outside a collection there is no shader to append to, and the geometry is passed over.
    if (!g_cs_)
        return QX_TRAVERSAL_CONTINUE;
    auto* T = static_cast<qxCommonTraversal*>(traversal);
    // The top of the stack is the model-view matrix in force at this geometry, which
    // computeShading later needs to reach world space.
    auto* top = static_cast<qxModelViewMatrixAttr*>(
        T->getAttrStackManager()->getTopOrDefault(qxModelViewMatrixAttr::getClassTypeSafe()));
    g_cs_->appendGeometry(static_cast<qxGeometry*>(geometry), top);
    return QX_TRAVERSAL_CONTINUE;
}

// ---- qxCartoonShaderProcessor

QX_IMPLEMENT_SG_CLASS(qxCartoonShaderProcessor, qxShaderProcessor,
                      &qxCartoonShaderProcessor::dazRegisterInitialize, nullptr, nullptr)

void qxCartoonShaderProcessor::dazRegisterInitialize()
{
    using P = qxCartoonShaderProcessor;
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(P, _cartoonTextureMatrix, qxObjectRefMetaField),
        QX_FIELD(P, _cartoonTexture, qxObjectRefMetaField),
        QX_FIELD(P, _lightDirection, Math::qxVec3fMetaField),
        QX_FIELD(P, _light, qxObjectRefMetaField),
        QX_FIELD(P, _eyeDirection, Math::qxVec3fMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    cartoonReference(declared.field(0), qxTextureMatrixAttr::getClassTypeSafe(), false, true);
    cartoonReference(declared.field(1), qxTextureAttr::getClassTypeSafe(), false, true);
    declared.as<Math::qxVec3fMetaField>(2)->setDefault(qxVec3f(0, 0, 1));
    cartoonReference(declared.field(3), qxLightAttr::getClassTypeSafe(), false, true);
    declared.as<Math::qxVec3fMetaField>(4)->setDefault(qxVec3f(0, 0, 1));
    declared.complete();
}

// Succeeds when the lookup texture could be prepared and a texture matrix is set. The light is
// stored first, so it changes even when the answer is false.
bool qxCartoonShaderProcessor::configure(qxSimpleShader* shader, Gfx::qxCapabilityManager*)
{
    Utils::qxSetReference(this, k_light, qxLightStateSet::findFirstActiveLight(shader));
    if (!qxPrepareLookupTexture(_cartoonTexture, shader))
        return false;
    return _cartoonTextureMatrix != nullptr;
}

void qxCartoonShaderProcessor::update(qxSimpleShader* shader, qxCommonTraversal* traversal)
{
    if (!_cartoonTextureMatrix)
        return;
    // Without a light the last direction is kept, at first the default (0, 0, 1).
    if (_light)
        _lightDirection = _light->_cachedDirection;
    qxMatrix44f M;
    for (float& x : M.m)
        x = 0;
    qxVec3f toLight;
    // The generated normals are in eye space, so the light direction is brought there as well; as
    // a vector it takes no translation.
    toLight.transformVector(_lightDirection, traversal->getViewMatrix());
    toLight = -toLight;
    // The first coordinate becomes half the cosine plus 0.5, mapping -1 to 1 onto 0 to 1. With the
    // direction (0, 0, 1) and an identity view, toLight is (0, 0, -1), so a normal (0, 0, -1)
    // gives 0.5 + 0.5 = 1 and (0, 0, 1) gives 0.
    M.m[0] = 0.5f * toLight.x;
    M.m[4] = 0.5f * toLight.y;
    M.m[8] = 0.5f * toLight.z;
    M.m[12] = 0.5f;
    // Without a bound the previous eye direction stays in use.
    if (shader && shader->_bound)
    {
        qxVec3f center, c;
        shader->_bound->getCenter(center);
        auto* top = static_cast<qxModelViewMatrixAttr*>(
            traversal->getAttrStackManager()->getTopOrDefault(qxModelViewMatrixAttr::getClassTypeSafe()));
        // In eye space the eye is the origin, so the negated centre points toward it: a centre at
        // (0, 0, -10) gives (0, 0, 1). This one direction stands for the whole object, unlike the
        // per-vertex one in computeShading.
        c.transformPoint(center, top ? top->_m : qxMatrix44f::identityMatrix);
        c.normalize();
        _eyeDirection = -c;
    }
    M.m[1] = _eyeDirection.x;
    M.m[5] = _eyeDirection.y;
    M.m[9] = _eyeDirection.z;
    M.m[15] = 1;
    _cartoonTextureMatrix->_m = M;
}

} // namespace Qon::Sg
