/*
 * Registers the scene-graph library's classes with the engine's type system. Two routes lead here:
 * the library object built by createLibraryObject stores the address of libQXSg_dazRegister, and
 * Sg::qxDazRegisterForQXBFiles calls that same function between the attribute and utility
 * libraries. Both end in one walk over a fixed table of registration functions, each handed to
 * qxDazRegister. A class being registered first runs _libQXSg_Init, whose flag is the state this
 * code keeps between calls. As the table names each class's function, linking this code also
 * requires the code of those classes.
 */
#include "engine/sg/qxSgLibrary.h"

#include "engine/attrs/qxAttrsRegister.h"
#include "engine/core/qxPluginHelper.h"
#include "engine/gfx/qxGfxRegister.h"
#include "engine/sg/qxActor.h"
#include "engine/sg/qxAnimation.h"
#include "engine/sg/qxAnimationCombiner.h"
#include "engine/sg/qxAnimationDatabase.h"
#include "engine/sg/qxAnimationModifier.h"
#include "engine/sg/qxAnimationSequence.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxBillboard.h"
#include "engine/sg/qxBitMask.h"
#include "engine/sg/qxBlendListRecord.h"
#include "engine/sg/qxBoundingBoxesMaker.h"
#include "engine/sg/qxBumpMapShader.h"
#include "engine/sg/qxCamera.h"
#include "engine/sg/qxCartoonShader.h"
#include "engine/sg/qxClipPlaneSet.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxCompileTraversal.h"
#include "engine/sg/qxCompiledGraph.h"
#include "engine/sg/qxCompositeMatrix.h"
#include "engine/sg/qxDOFShader.h"
#include "engine/sg/qxEnvironmentMapShader2.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxHeap.h"
#include "engine/sg/qxInterpretedShader.h"
#include "engine/sg/qxIntersectTraversal.h"
#include "engine/sg/qxInverseKinematics.h"
#include "engine/sg/qxLightSet.h"
#include "engine/sg/qxMorphInstance.h"
#include "engine/sg/qxMorphSequence.h"
#include "engine/sg/qxMultiResolutionMeshCore.h"
#include "engine/sg/qxMultiResolutionMeshInstance.h"
#include "engine/sg/qxMultiTextureShader.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxObjectPool.h"
#include "engine/sg/qxOglEnvironmentMapShader.h"
#include "engine/sg/qxPlanarShadowShader.h"
#include "engine/sg/qxProjectiveShadowShader.h"
#include "engine/sg/qxSceneInfo.h"
#include "engine/sg/qxSelfShadowShader.h"
#include "engine/sg/qxShader.h"
#include "engine/sg/qxShaderFactory.h"
#include "engine/sg/qxShaderProcessors.h"
#include "engine/sg/qxSkeleton.h"
#include "engine/sg/qxSkin.h"
#include "engine/sg/qxSorter.h"
#include "engine/sg/qxSpecialDoubleList.h"
#include "engine/sg/qxSwitch.h"
#include "engine/sg/qxTransform.h"
#include "engine/sg/qxTransformSequence.h"
#include "engine/sg/qxTransformSource.h"
#include "engine/sg/qxTraversal.h"
#include "engine/sg/qxUserInfo.h"
#include "engine/sg/qxVertexArrayHelper.h"
#include "engine/utils/qxUtilsLibrary.h"

namespace Qon
{

namespace
{
// Starts at 0 and turns to 1 on the first call of _libQXSg_Init; nothing here sets it back. The
// constant initialiser takes effect before any dynamic initialisation, so a registration started
// from a static constructor in another source file already finds a valid 0. The anonymous
// namespace keeps the flag private to this source file, which leaves _libQXSg_Init as the way to
// reach it.
int libraryInitialised = 0;
}

// QX_IMPLEMENT_SG_CLASS and its abstract counterpart pass this call on, spelled
// ::Qon::_libQXSg_Init(), as their last argument. The function therefore has to stay in namespace
// Qon, callable without arguments, or the classes defined through those macros stop compiling. It
// may run any number of times and in any order relative to libQXSg_dazRegister, since it depends
// on nothing but the flag.
int _libQXSg_Init()
{
    // True for the first call alone. Later calls leave the flag as it is, so work that must happen
    // once for the whole library belongs under this test, ahead of the first class registration.
    if (libraryInitialised == 0)
        libraryInitialised = 1;
    // Yields 1 on the first call as well as on later ones, so the result tells a caller that the
    // library is initialised, not whether this call did it.
    return libraryInitialised;
}

// The position of an entry does not have to follow inheritance, because registering a class brings
// in its parents. For example, qxSelfShadowShader derives from qxGroup but stands well before it:
// its entry already registers qxGroup, and the later qxGroup entry then changes nothing. A new
// class of the library needs its header included above and one entry here. Keep the signature,
// without arguments or result: createLibraryObject stores this function's address through a
// reinterpret_cast to void*, so the compiler would not report a mismatch with the loader's use of
// it.
void libQXSg_dazRegister()
{
    using namespace Sg;
    // The library's classes in its fixed order; each brings its parents and the classes it needs.
    static const Core::qxRegisterInternalFunction classes[] = {
        &qxVertexArrayHelper::dazRegisterInternal,
        &qxUserInfo::dazRegisterInternal,
        &qxTraversal::dazRegisterInternal,
        &qxTransientShaderData::dazRegisterInternal,
        &qxTransformSourceParameters::dazRegisterInternal,
        &qxTransformSource::dazRegisterInternal,
        &qxTransformSequence::dazRegisterInternal,
        &qxTransformSequence1_5::dazRegisterInternal,
        &qxCompressedTransformSequence1_5Data::dazRegisterInternal,
        &qxAnimationSequence::dazRegisterInternal,
        &qxCompressedAnimationSequenceQS::dazRegisterInternal,
        &qxCompressedBezierAnimationSequenceQS::dazRegisterInternal,
        // Animations, tracks and bindings.
        &qxAnimationHierarchy::dazRegisterInternal,
        &qxAnimationTrack::dazRegisterInternal,
        &qxAnimationTrackList::dazRegisterInternal,
        &qxAnimationBinding::dazRegisterInternal,
        &qxAnimationBindingList::dazRegisterInternal,
        &qxAnimationTransitionParams::dazRegisterInternal,
        &qxAnimationTransitionPoint::dazRegisterInternal,
        &qxAnimationTransitionPointList::dazRegisterInternal,
        &qxAnimationTransitionDefinition::dazRegisterInternal,
        &qxAnimationTransitionDefinitionList::dazRegisterInternal,
        &qxAnimation::dazRegisterInternal,
        &qxAnimationList::dazRegisterInternal,
        // Skeletons and modifiers.
        &qxSkeletonBoneInfo::dazRegisterInternal,
        &qxSkeletonBoneInfoList::dazRegisterInternal,
        &qxSkeleton::dazRegisterInternal,
        &qxSkeletonList::dazRegisterInternal,
        &qxAnimationModifier::dazRegisterInternal,
        &qxAnimationModifierList::dazRegisterInternal,
        // Skins and the nodes that read the palettes.
        &qxModelViewMatrixBoneSelect::dazRegisterInternal,
        &qxModelViewMatrixBoneSelectList::dazRegisterInternal,
        &qxBlendMatrixSelect::dazRegisterInternal,
        &qxJoint::dazRegisterInternal,
        &qxSkin::dazRegisterInternal,
        &qxSkinList::dazRegisterInternal,
        // The combiner.
        &qxAnimationSystem::dazRegisterInternal,
        &qxAnimationSystemList::dazRegisterInternal,
        &qxAnimationState::dazRegisterInternal,
        &qxAnimationStateList::dazRegisterInternal,
        &qxAnimationCombinerBoneInfo::dazRegisterInternal,
        &qxAnimationCombinerBoneInfoList::dazRegisterInternal,
        &qxAnimationCombinerBoneInfoListList::dazRegisterInternal,
        &qxAnimationCombinerBoneInfoPool::dazRegisterInternal,
        &qxAnimationStatePool::dazRegisterInternal,
        &qxAnimationCombiner::dazRegisterInternal,
        &qxAnimationCombinerList::dazRegisterInternal,
        // Actors and appearances.
        &qxAppearance::dazRegisterInternal,
        &qxAppearanceList::dazRegisterInternal,
        &qxActor::dazRegisterInternal,
        &qxActorList::dazRegisterInternal,
        // Animated content in scene files.
        &qxAnimationDatabase::dazRegisterInternal,
        &qxActorInfo::dazRegisterInternal,
        &qxAnimationToken::dazRegisterInternal,
        &qxAnimationTokenList::dazRegisterInternal,
        &qxAnimationInfo::dazRegisterInternal,
        // Inverse kinematics.
        &qxTransformRecorder::dazRegisterInternal,
        &qxInverseKinematicsJoint::dazRegisterInternal,
        &qxInverseKinematicsJointList::dazRegisterInternal,
        &qxInverseKinematicsHandle::dazRegisterInternal,
        &qxInverseKinematicsHandleList::dazRegisterInternal,
        &qxInverseKinematicsSolver::dazRegisterInternal,
        &qxInverseKinematicsAnimation::dazRegisterInternal,
        &qxInverseKinematicsSource::dazRegisterInternal,
        &qxTransform::dazRegisterInternal,
        &qxTransformStack::dazRegisterInternal,
        &qxTransformList::dazRegisterInternal,
        &qxTransformListList::dazRegisterInternal,
        &qxNonRefCountedTransformList::dazRegisterInternal,
        &qxTimeTransform1_5::dazRegisterInternal,
        &qxTimeTransform::dazRegisterInternal,
        &qxSpecialDoubleList::dazRegisterInternal,
        &qxTimeSwitch::dazRegisterInternal,
        &qxTextureTransformMovieProcessor::dazRegisterInternal,
        &qxObjectPool::dazRegisterInternal,
        &qxSwitch::dazRegisterInternal,
        &qxStringValue::dazRegisterInternal,
        &qxStringKey::dazRegisterInternal,
        &qxRenderPackage::dazRegisterInternal,
        &qxRenderPackagePool::dazRegisterInternal,
        &qxRenderPackageList::dazRegisterInternal,
        &qxSorter::dazRegisterInternal,
        &qxSimpleUserInfo::dazRegisterInternal,
        &qxSimpleShader::dazRegisterInternal,
        &qxShaderProcessor::dazRegisterInternal,
        &qxShaderInfo::dazRegisterInternal,
        &qxShaderFunction::dazRegisterInternal,
        &qxShaderFactory::dazRegisterInternal,
        &qxShaderFactoryList::dazRegisterInternal,
        &qxShaderData::dazRegisterInternal,
        &qxShader2::dazRegisterInternal,
        &qxShader::dazRegisterInternal,
        &qxTraversalFunctionList::dazRegisterInternal,
        &qxAttrStackManagerPopFunctionList::dazRegisterInternal,
        &qxLightStateAttrPool::dazRegisterInternal,
        &qxMatrixObjectPool::dazRegisterInternal,
        &qxSelfShadowShader::dazRegisterInternal,
        &qxSegment::dazRegisterInternal,
        &qxSceneInfo::dazRegisterInternal,
        &qxPropertyValue::dazRegisterInternal,
        &qxPropertyKey::dazRegisterInternal,
        &qxProperty::dazRegisterInternal,
        &qxPropertyList::dazRegisterInternal,
        &qxProjectiveTextureProcessor::dazRegisterInternal,
        &qxProjectiveShadowShader::dazRegisterInternal,
        &qxPlanarShadowShader::dazRegisterInternal,
        &qxPlanarShadowProcessor::dazRegisterInternal,
        &qxOverrideAttrSet::dazRegisterInternal,
        &qxNode::dazRegisterInternal,
        &qxNodeList::dazRegisterInternal,
        &qxNodeListList::dazRegisterInternal,
        &qxNonRefCountedNodeList::dazRegisterInternal,
        &qxIntersectPathList::dazRegisterInternal,
        &qxMultiTextureShader::dazRegisterInternal,
        &_vertex::dazRegisterInternal,
        &_vertexList::dazRegisterInternal,
        &_face::dazRegisterInternal,
        &_faceList::dazRegisterInternal,
        &_edge::dazRegisterInternal,
        &_edgeList::dazRegisterInternal,
        &qxMultiResolutionMeshCore::dazRegisterInternal,
        &qxMultiResolutionMeshInstance::dazRegisterInternal,
        // Morphing.
        &qxMorphSequenceData::dazRegisterInternal,
        &qxMorphSequenceDataList::dazRegisterInternal,
        &qxMorphSequence::dazRegisterInternal,
        &qxMorphInstance2::dazRegisterInternal,
        &qxMorphInstance::dazRegisterInternal,
        &qxMorphBase::dazRegisterInternal,
        &qxLod::dazRegisterInternal,
        &qxLightStateSet::dazRegisterInternal,
        &qxLightSet::dazRegisterInternal,
        &qxProbe::dazRegisterInternal,
        &qxIntersectTraversal::dazRegisterInternal,
        &qxInterpretedShaderProcessor::dazRegisterInternal,
        &qxInterpretedShaderData::dazRegisterInternal,
        &qxInterpretedShader::dazRegisterInternal,
        &qxIniShaderManager::dazRegisterInternal,
        &qxIniShaderFactory::dazRegisterInternal,
        &qxHeapable::dazRegisterInternal,
        &qxHeapableList::dazRegisterInternal,
        &qxHeap::dazRegisterInternal,
        &qxHashedUserInfo::dazRegisterInternal,
        &qxGroup::dazRegisterInternal,
        &qxGraphPath::dazRegisterInternal,
        &qxGraphPathList::dazRegisterInternal,
        &qxGeometry::dazRegisterInternal,
        &qxGeometryList::dazRegisterInternal,
        &qxFrustCullTraversal::dazRegisterInternal,
        &qxEnvironmentMapShader2::dazRegisterInternal,
        &qxEnvironmentMapShader2List::dazRegisterInternal,
        &qxDOFShader::dazRegisterInternal,
        &qxBlendListRecord::dazRegisterInternal,
        &qxBlendListRecordList::dazRegisterInternal,
        &qxCompiledGraph::dazRegisterInternal,
        &qxCompiledTransform::dazRegisterInternal,
        &qxCompiledTransformList::dazRegisterInternal,
        &qxCompileTraversal::dazRegisterInternal,
        &qxCommonTraversal::dazRegisterInternal,
        &qxClipPlane::dazRegisterInternal,
        &qxClipPlaneList::dazRegisterInternal,
        &qxClipPlaneSet::dazRegisterInternal,
        &qxCartoonShaderProcessor::dazRegisterInternal,
        &qxCartoonShader::dazRegisterInternal,
        &qxCamera::dazRegisterInternal,
        &qxDOFCamera::dazRegisterInternal,
        &qxBumpMapShader::dazRegisterInternal,
        &qxBoundingBoxesMaker::dazRegisterInternal,
        &qxBitMask::dazRegisterInternal,
        &qxBillboardProcessor::dazRegisterInternal,
        &qxBillboard::dazRegisterInternal,
        &qxAttrStack::dazRegisterInternal,
        &qxAttrStackList::dazRegisterInternal,
        &qxAttrStackManager::dazRegisterInternal,
        &qxNonRefCountedAttrStackManagerList::dazRegisterInternal,
        &qxAttrSet::dazRegisterInternal,
        &qxNonRefCountedAttrSetList::dazRegisterInternal,
        &qxAttrPoolList::dazRegisterInternal,
        &qxAttrPoolManager::dazRegisterInternal,
        &qxOglEnvironmentMapShader::dazRegisterInternal,
    };
    // The array takes its length from its initialisers and the loop visits each entry once, from
    // first to last, so there is no count or end marker to keep in step. The dependency arrays
    // given to QX_IMPLEMENT_SG_CLASS differ in this: they end with a null pointer, and a null
    // added here would be handed to qxDazRegister like any other entry. The leading :: picks the
    // function from the global namespace, whatever Qon or Sg may declare under that name.
    for (Core::qxRegisterInternalFunction registerInternal : classes)
        ::qxDazRegister(registerInternal);
}

namespace Sg
{

// A program that links the libraries directly can call this once before reading binary scene
// files, instead of going through a library object for each of them. Calling it again, or after
// some classes were registered one by one, is harmless for the scene-graph part, since repeated
// registration there has no further effect.
void qxDazRegisterForQXBFiles()
{
    // The Gfx:: qualifier is essential. Inside Sg the bare name finds this very function, which
    // would then call itself without end instead of registering the graphics classes.
    Gfx::qxDazRegisterForQXBFiles();
    libQXAttrs_dazRegister();
    // Found in the enclosing namespace Qon. It is the same function that the library object
    // carries, so both routes register the same scene-graph classes in the same order.
    libQXSg_dazRegister();
    libQXUtils_dazRegister();
}

// A reference to it from other code makes the linker resolve it to this object file, which also
// holds the registration table and with it the references to the library's classes.
void __myDummy() {}

} // namespace Sg
} // namespace Qon
