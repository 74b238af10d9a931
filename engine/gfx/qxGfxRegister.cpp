/*
 * Holds the library's initialisation, which runs the core library's, and one call that registers
 * its classes in turn. The class macros pass the initialisation to each class they implement, so
 * registering a single class on its own also goes through it.
 */
#include "engine/gfx/qxGfxRegister.h"

#include "engine/gfx/qxCapabilityManager.h"
#include "engine/gfx/qxCustomState.h"
#include "engine/gfx/qxImage.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/gfx/qxParticleArray.h"
#include "engine/gfx/qxPointSpriteExt.h"
#include "engine/gfx/qxShaderLists.h"
#include "engine/gfx/qxVertexArray.h"

namespace Qon
{

void _libQXGfx_Init()
{
    _libQXCore_Init();
}

} // namespace Qon

namespace Qon::Gfx
{

// A class added to the library has to be added here too, unless another class's registration
// brings it in. Parents come before the classes derived from them, as with qxCapabilityManager and
// its two managers, and element classes before their lists.
void qxDazRegisterForQXBFiles()
{
    qxImage::dazRegister();
    qxVertexArray::dazRegister();
    qxVertexArray2::dazRegister();
    qxIndexArray::dazRegister();
    qxPrimLengthArray::dazRegister();
    qxVisualContext::dazRegister();
    qxOglVisualContext::dazRegister();
    qxCapabilityManager::dazRegister();
    qxVisualContextCapabilityManager::dazRegister();
    qxGenericCapabilityManager::dazRegister();
    qxCustomVectorState::dazRegister();
    qxCustomMatrixState::dazRegister();
    qxCustomVectorStateList::dazRegister();
    qxCustomMatrixStateList::dazRegister();
    qxParticleArray::dazRegister();
    qxPointSpriteExt::dazRegister();
    qxGfxShaderConstantList::dazRegister();
    qxVertexDataList::dazRegister();
    qxTrackedElementList::dazRegister();
    qxTextureSamplerSourceList::dazRegister();
    qxGfxShaderDefineList::dazRegister();
}

} // namespace Qon::Gfx
