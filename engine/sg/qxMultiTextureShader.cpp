/*
 * Describes layered textures one stage per pass, then packs the stages into passes that use
 * several texture units at once. Setters edit the stage passes, whose attributes sit at fixed
 * positions: function, coordinate source, bind, state and an optional mip-map attribute. The first
 * common traversal after a load or reset finds the unit count and calls optimizePasses, which
 * fills the platform lists and sets _isOptimized so that later draws skip it. Drawing walks the
 * platform lists and visits the children once for each. Packed passes share the stages' own
 * attributes and renumber their units.
 */
#include "engine/sg/qxMultiTextureShader.h"

#include <vector>

#include "engine/attrs/qxAlphaAttr.h"
#include "engine/attrs/qxBlendAttr.h"
#include "engine/attrs/qxTextureAttr.h"
#include "engine/attrs/qxTextureUnitAttr.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxImage.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxEffectSupport.h"
#include "engine/sg/qxSorter.h"
#include "engine/utils/qxUtilsFields.h"

namespace Qon::Sg
{

using namespace Qon::Core;
using namespace Qon::Attrs;

namespace
{
// Every stage attribute names its texture unit in the same field.
void setStageUnit(qxAttr* attr, int unit)
{
    if (!attr)
        return;
    // Attributes of other kinds, such as the mip-map attribute, fall through unchanged.
    if (auto* f = qxTextureFunctionAttr::dynamicCast(attr))
        f->_unitID = unit;
    else if (auto* c = qxTextureCoordSourceAttr::dynamicCast(attr))
        c->_unitID = unit;
    else if (auto* b = qxTextureBindAttr::dynamicCast(attr))
        b->_unitID = unit;
    else if (auto* s = qxTextureStateAttr::dynamicCast(attr))
        s->_unitID = unit;
}

void setBlend(qxBlendFunctionAttr* blend, int src, int dst)
{
    blend->setSource(Gfx::QX_GFX_BLENDING_FUNCTION(src));
    blend->setDestination(Gfx::QX_GFX_BLENDING_FUNCTION(dst));
}
} // namespace

QX_IMPLEMENT_SG_CLASS(qxMultiTextureShader, qxShader, &qxMultiTextureShader::dazRegisterInitialize, nullptr,
                      nullptr)

void qxMultiTextureShader::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxMultiTextureShader, _numTextureStages, qxUnsignedShortMetaField),
        QX_FIELD(qxMultiTextureShader, _numTotalPasses, qxUnsignedShortMetaField),
        QX_FIELD(qxMultiTextureShader, _isOptimized, qxBoolMetaField),
        QX_FIELD(qxMultiTextureShader, _platformAttrLists, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.as<qxUnsignedShortMetaField>(0)->setDefault(1);
    Utils::qxRestrictReference(declared.field(3), qxAttrListList::getClassTypeSafe(), true);
    // The packing depends on the machine's unit count, so none of it is stored; postRead puts the
    // shader back to unpacked.
    for (int i = 0; i < 4; ++i)
        declared.field(i)->_persistent = false;
    declared.complete();
}

void qxMultiTextureShader::postRead()
{
    qxShader::postRead();
    _numTextureStages = 1;
    _isOptimized = false;
}

void qxMultiTextureShader::reset()
{
    _numTextureStages = 1;
    _isOptimized = false;
    // The packed lists refer to attributes of the old stages, so they are emptied along with them.
    if (_platformAttrLists)
        _platformAttrLists->removeAll();
    qxShader::reset();
}

bool qxMultiTextureShader::hasStage(int stage) const
{
    qxAttrList* list = stage >= 0 && stage < getPassCount() ? getPassAttrs(stage) : nullptr;
    // Position tells the setters what an attribute is, so a pass with fewer than four does not
    // count as a stage.
    return list && list->getCount() >= 4;
}

void qxMultiTextureShader::setTexture(int stage, qxTextureAttr* texture, qxMipMapAttr* mipmap)
{
    if (stage < 0)
        return;
    // An existing stage takes just the new texture; the mipmap argument counts only when a stage
    // is created.
    if (stage < _numTotalPasses)
    {
        if (hasStage(stage))
            if (auto* bind = qxTextureBindAttr::dynamicCast(getAttr(stage, 2)))
                bind->setTexture(texture);
        return;
    }
    // Only the next stage can be made: every stage must hold its four attributes.
    if (stage != _numTotalPasses)
        return;
    qxMemoryPool* pool = getMemoryPool();
    // The pass must exist before attributes are appended to it, and the four appends below must
    // stay in this order, since the setters fetch them by index 0 to 3.
    setPassCount(stage + 1);
    auto function = qxNewPooledObject<qxTextureFunctionAttr>(pool);
    function->_unitID = 0;
    auto source = qxNewPooledObject<qxTextureCoordSourceAttr>(pool);
    source->_unitID = 0;
    source->setCoordIndex(stage);
    auto bind = qxNewPooledObject<qxTextureBindAttr>(pool);
    bind->_unitID = 0;
    bind->setTexture(texture);
    auto state = qxNewPooledObject<qxTextureStateAttr>(pool);
    state->_unitID = 0;
    state->setState(true);
    appendAttr(stage, function);
    appendAttr(stage, source);
    appendAttr(stage, bind);
    appendAttr(stage, state);
    if (mipmap)
    {
        // The stage gets a copy at index 4, so later changes to the caller's attribute do not
        // reach it.
        auto copy = qxNewPooledObject<qxMipMapAttr>(pool);
        copy->_l = mipmap->_l;
        copy->_k = mipmap->_k;
        appendAttr(stage, copy);
    }
    _numTotalPasses = (unsigned short)(stage + 1);
}

void qxMultiTextureShader::setTextureFunction(int stage, int mode)
{
    if (hasStage(stage))
        if (auto* f = qxTextureFunctionAttr::dynamicCast(getAttr(stage, 0)))
            f->setMode(mode);
}

void qxMultiTextureShader::setTextureArgument(int stage, int which, int argument)
{
    if (hasStage(stage))
        if (auto* f = qxTextureFunctionAttr::dynamicCast(getAttr(stage, 0)))
            f->setArgument(which, argument);
}

void qxMultiTextureShader::setTextureCoordSource(int stage, Gfx::QX_GFX_TEXTURE_COORD_SOURCE mode)
{
    if (hasStage(stage))
        if (auto* c = qxTextureCoordSourceAttr::dynamicCast(getAttr(stage, 1)))
            c->setMode(mode);
}

void qxMultiTextureShader::setTextureCoordSource(int stage, int set)
{
    if (hasStage(stage))
        if (auto* c = qxTextureCoordSourceAttr::dynamicCast(getAttr(stage, 1)))
        {
            c->setMode(Gfx::QX_GFX_TEXTURE_COORD_SOURCE(0));
            c->setCoordIndex(set);
        }
}

void qxMultiTextureShader::setTextureState(int stage, bool on)
{
    if (hasStage(stage))
        if (auto* s = qxTextureStateAttr::dynamicCast(getAttr(stage, 3)))
            s->setState(on);
}

int qxMultiTextureShader::getPlatformPassCount() const
{
    return _platformAttrLists ? _platformAttrLists->getCount() : 0;
}

qxAttrList* qxMultiTextureShader::getPlatformPassAttrs(int pass) const
{
    // Needs an existing list and a pass below getPlatformPassCount, which gives 0 when there is no
    // list.
    return _platformAttrLists->get(pass);
}

void qxMultiTextureShader::appendPlatformAttr(int pass, qxAttr* attr)
{
    if (qxAttrList* list = getPlatformPassAttrs(pass))
        list->append(attr);
}

int qxMultiTextureShader::processFunction(qxTextureFunctionAttr* source, qxTextureFunctionAttr* target,
                                          qxBlendFunctionAttr* blend, bool classifyOnly)
{
    int mode = source ? source->_mode : -1;
    // ONE with ONE adds the stage to the frame buffer; DST_COLOR with ZERO multiplies, so 0.5 over
    // 0.4 gives 0.2; other modes, and a missing function, blend by source alpha.
    int code, src, dst;
    // The library's own texture-function and blend codes: a stage blended in a pass of its own must give what
    // the unit gives when it shares a pass.
    if (mode == Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_ADD)
        code = 1, src = Gfx::QX_GFX_BLENDING_FUNCTION_ONE, dst = Gfx::QX_GFX_BLENDING_FUNCTION_ONE;
    else if (mode == Gfx::QX_GFX_TEXTURE_STAGE_FUNCTION_MODULATE)
        code = 2, src = Gfx::QX_GFX_BLENDING_FUNCTION_DST_COLOR, dst = Gfx::QX_GFX_BLENDING_FUNCTION_ZERO;
    else
        code = 9, src = Gfx::QX_GFX_BLENDING_FUNCTION_SRC_ALPHA,
        dst = Gfx::QX_GFX_BLENDING_FUNCTION_ONE_MINUS_SRC_ALPHA;
    // Mode 0 replaces: the frame-buffer blend now does the combining, and keeping the stage's own
    // function as well would combine twice.
    if (!classifyOnly && target && blend)
    {
        target->setMode(0);
        setBlend(blend, src, dst);
    }
    return code;
}

void qxMultiTextureShader::optimizePasses()
{
    if (!_platformAttrLists)
        return;
    int n = getPassCount();
    _numTotalPasses = (unsigned short)n;
    _platformAttrLists->removeAll();
    qxMemoryPool* pool = getMemoryPool();
    int units = _numTextureStages > 0 ? _numTextureStages : 1;

    // Stages without their four attributes cannot be packed; they are left out.
    bool alpha = false;
    int first = 0;
    for (int s = 0; s < n; ++s)
    {
        if (!hasStage(s))
            continue;
        // One image with more than 3 bytes per pixel is enough to switch blending on in the first
        // pass.
        if (auto* bind = qxTextureBindAttr::dynamicCast(getAttr(s, 2)))
            if (bind->_texture)
                if (Gfx::qxImage* image = bind->_texture->getImage(0))
                    alpha = alpha || Gfx::qxImage::getBytesPerPixel(image->getPixelFormat()) > 3;
        auto* f = qxTextureFunctionAttr::dynamicCast(getAttr(s, 0));
        // With modes modulate, modulate, 0, add this ends at 2, so only stages 2 and 3 are packed.
        if (s >= 1 && f && f->_mode == 0)
            first = s; // a replacing stage hides every stage before it
    }
    std::vector<int> stages;
    for (int s = first; s < n; ++s)
        if (hasStage(s))
            stages.push_back(s);
    size_t next = 0;
    // A stage's attributes on a unit, with its mip-map attribute when it carries one.
    auto appendStage = [&](int pass, int stage, int unit, bool withFunction)
    {
        qxAttrList* list = getPassAttrs(stage);
        // Starts at 1 when the pass brings its own function; stopping below 5 admits the mip-map
        // attribute and nothing after it.
        for (int k = withFunction ? 0 : 1; k < list->getCount() && k < 5; ++k)
        {
            qxAttr* a = list->get(k);
            // Writes into the stage's own attribute, which the packed pass shares, so after
            // packing the stages no longer all say unit 0.
            setStageUnit(a, unit);
            appendPlatformAttr(pass, a);
        }
    };
    auto newPass = [&]()
    {
        qxSmartPointer<qxAttrList> list = qxNewPooledObject<qxAttrList>(pool);
        _platformAttrLists->append(list.get());
        return _platformAttrLists->getCount() - 1;
    };

    auto alphaState = qxNewPooledObject<qxAlphaStateAttr>(pool);
    alphaState->setState(false);
    if (next < stages.size())
    {
        int pass = newPass();
        auto blendState = qxNewPooledObject<qxBlendStateAttr>(pool);
        // Blending is set either way, so the first pass does not inherit it from what was drawn
        // before.
        blendState->setState(alpha);
        appendPlatformAttr(pass, blendState);
        if (alpha)
        {
            auto blend = qxNewPooledObject<qxBlendFunctionAttr>(pool);
            setBlend(blend, 4, 5);
            appendPlatformAttr(pass, blend);
        }
        appendPlatformAttr(pass, alphaState);
        // The first pass keeps the stages' own functions and takes as many as there are units.
        // With 2 units and five stages whose last four are modulate, add, add, modulate, it takes
        // 0 and 1; the loop below then makes one pass of 2 and 3 and another of 4.
        for (int u = 0; u < units && next < stages.size(); ++u)
            appendStage(pass, stages[next++], u, true);
    }
    qxSmartPointer<qxBlendStateAttr> blendOn;
    while (next < stages.size())
    {
        int stage = stages[next++];
        int pass = newPass();
        if (!blendOn)
        {
            blendOn = qxNewPooledObject<qxBlendStateAttr>(pool);
            blendOn->setState(true);
        }
        auto function = qxNewPooledObject<qxTextureFunctionAttr>(pool);
        function->_unitID = 0;
        auto blend = qxNewPooledObject<qxBlendFunctionAttr>(pool);
        int code =
            processFunction(qxTextureFunctionAttr::dynamicCast(getAttr(stage, 0)), function, blend, false);
        appendPlatformAttr(pass, blendOn);
        appendPlatformAttr(pass, blend);
        appendPlatformAttr(pass, alphaState);
        appendPlatformAttr(pass, function);
        appendStage(pass, stage, 0, false);
        // Sums and products can be grouped, as d + (a + b) equals (d + a) + b apart from clamping,
        // so stages of one kind may share a pass. Code 9 has no such grouping and stays alone.
        if (code == 9)
            continue;
        for (int j = 1; j < units && next < stages.size(); ++j)
        {
            // Looks without taking: on a mismatch the stage stays next in line and opens a pass of
            // its own, which keeps the order.
            int candidate = stages[next];
            if (processFunction(qxTextureFunctionAttr::dynamicCast(getAttr(candidate, 0)), nullptr, nullptr,
                                true) != code)
                break;
            appendStage(pass, candidate, j, true);
            ++next;
        }
    }
    _isOptimized = true;
}

QX_TRAVERSAL_RETURN qxCommonTraverseMultiTextureShader(qxTraversal* traversal, qxObject* node)
{
    auto* T = static_cast<qxCommonTraversal*>(traversal);
    auto* shader = static_cast<qxMultiTextureShader*>(node);
    if (!shader->_isOptimized)
    {
        int units = T->_capabilityManager ? T->_capabilityManager->getIntegerCapability(8) : 1;
        // Clamped because the field is 16 bits wide: 70000 would otherwise be stored as 4464, and
        // 65536 as 0.
        shader->_numTextureStages = (unsigned short)(units > 0 ? (units < 0xFFFF ? units : 0xFFFF) : 1);
        shader->optimizePasses();
    }
    qxSorter* sorter = T->getSorter();
    if (sorter)
        sorter->beginCompoundRenderPackage(false, false);
    qxAttrStackManager* S = T->getAttrStackManager();
    // Each pass draws the children again over the previous one, so with no packed pass the
    // children are not visited at all.
    for (int p = 0; p < shader->getPlatformPassCount(); ++p)
    {
        qxAttrList* list = shader->getPlatformPassAttrs(p);
        if (!list)
            continue;
        for (int k = 0; k < list->getCount(); ++k)
            if (qxAttr* a = list->get(k))
                S->fastPushAttr(a);
        qxTraverseGroup(traversal, node);
        // Pops in reverse and skips the same null entries, so the stack ends as this pass found
        // it.
        for (int k = list->getCount() - 1; k >= 0; --k)
            if (qxAttr* a = list->get(k))
                S->fastPopAttr(a);
    }
    if (sorter)
        sorter->endCompoundRenderPackage();
    return QX_TRAVERSAL_CONTINUE;
}

QX_TRAVERSAL_RETURN qxCompileTraverseMultiTextureShader(qxTraversal* traversal, qxObject* node)
{
    // No packing here; it waits for the common traversal, which can ask for the unit count.
    return qxCompileTraverseShader(traversal, node);
}

} // namespace Qon::Sg
