/*
 * Fills the registries that the model layer depends on, in one pass at start-up.
 * RegisterModelClasses works from two lists, the table of runtime classes and a short array of XML
 * class infos, and then calls RegisterOptionPrototypes for the option sets. After that it asks for
 * the version map of five file versions and installs the foundation host. The flag s_bRegistered
 * is set as the last step, and AreModelClassesRegistered reads it back. A new class that files
 * refer to by name needs its entry in one of these lists.
 */
#include "model/root/modelclasses.h"

#include <memory>

#include "foundation/unitsoptions.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/components/thumbnail.h"
#include "model/entity/attribute.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/modelimage.h"
#include "model/materials/texture.h"
#include "model/options/namedoptions.h"
#include "model/options/optionsmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelfoundationhost.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/camera.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/slideshowoptions.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarklist.h"
#include "model/styles/watermarkmanager.h"
#include "model/text/dimension.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/polyline3d.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "xml/xmlclasses.h"
#include "xml/xmlclassinfo.h"

namespace
{

// Goes from false to true at the end of the registration and is not reset. It is a plain bool
// without a lock, so threads that ask for it should start after the registration has returned.
bool s_bRegistered = false;

// Every class a model file may name.
CRuntimeClass* const kPersistentClasses[] = {
    RUNTIME_CLASS(CArcCurve),
    RUNTIME_CLASS(CAttribute),
    RUNTIME_CLASS(CAttributeContainer),
    RUNTIME_CLASS(CAttributeNamed),
    RUNTIME_CLASS(CBackgroundImage),
    RUNTIME_CLASS(CCamera),
    RUNTIME_CLASS(CComponent),
    RUNTIME_CLASS(CComponentBehavior),
    RUNTIME_CLASS(CComponentDefinition),
    RUNTIME_CLASS(CComponentInstance),
    RUNTIME_CLASS(CConstructionGeometry),
    RUNTIME_CLASS(CConstructionLine),
    RUNTIME_CLASS(CConstructionPoint),
    RUNTIME_CLASS(CCurve),
    RUNTIME_CLASS(CDefinitionList),
    RUNTIME_CLASS(CDib),
    RUNTIME_CLASS(CDimension),
    RUNTIME_CLASS(CDimensionLinear),
    RUNTIME_CLASS(CDimensionRadial),
    RUNTIME_CLASS(CDimensionStyle),
    RUNTIME_CLASS(CDrawingElement),
    RUNTIME_CLASS(CEdge),
    RUNTIME_CLASS(CEdgeUse),
    RUNTIME_CLASS(CEntity),
    RUNTIME_CLASS(CFace),
    RUNTIME_CLASS(CFaceTextureCoords),
    RUNTIME_CLASS(CFontManager),
    RUNTIME_CLASS(CGroup),
    RUNTIME_CLASS(CImage),
    RUNTIME_CLASS(CKorvantaModel),
    RUNTIME_CLASS(CKorvantaPage),
    RUNTIME_CLASS(CKvFont),
    RUNTIME_CLASS(CKvrStyle),
    RUNTIME_CLASS(CKvrStyleManager),
    RUNTIME_CLASS(CLayer),
    RUNTIME_CLASS(CLayerManager),
    RUNTIME_CLASS(CLoop),
    RUNTIME_CLASS(CMaterial),
    RUNTIME_CLASS(CMaterialManager),
    RUNTIME_CLASS(CPageList),
    RUNTIME_CLASS(CPolyline3d),
    RUNTIME_CLASS(CRelationship),
    RUNTIME_CLASS(CRelationshipMap),
    RUNTIME_CLASS(CRenderingOptions),
    RUNTIME_CLASS(CSectionPlane),
    RUNTIME_CLASS(CShadowInfo),
    RUNTIME_CLASS(CSketchCS),
    RUNTIME_CLASS(CText),
    RUNTIME_CLASS(CTextStyle),
    RUNTIME_CLASS(CTexture),
    RUNTIME_CLASS(CThumbnail),
    RUNTIME_CLASS(CVersionInfo),
    RUNTIME_CLASS(CVersionMap),
    RUNTIME_CLASS(CVertex),
    RUNTIME_CLASS(CViewPage),
    RUNTIME_CLASS(CWatermark),
    RUNTIME_CLASS(CWatermarkManager),
};

// The model file keeps the option sets in the order of their prototypes: one place says it.
void RegisterOptionPrototypes()
{
    // With none of them registered yet, the manager receives the sets in this order: page,
    // slideshow, units, named. Swapping two lines here would therefore change the order in the
    // file. Each unique_ptr owns its prototype until it is handed over.
    std::unique_ptr<COptionsProvider> prototypes[] = {
        std::make_unique<CPageOptions>(), std::make_unique<CSlideshowOptions>(),
        std::make_unique<CUnitsOptions>(), std::make_unique<CNamedOptions>()};
    for (std::unique_ptr<COptionsProvider>& pPrototype : prototypes)
    {
        // Asked for anew on each turn, so that a manager which is null for the first prototype but
        // exists by the second is noticed.
        const COptionsManager* pManager = COptionsManager::GetInstance();
        // The test by name keeps a second run from adding duplicates: the four names are then
        // found, nothing is released, and the four fresh objects are deleted with the array. When
        // a set is missing, release() gives up the array's ownership, so the prototype is not
        // deleted at the end of the function.
        if (pManager == nullptr || pManager->GetProviderByName(pPrototype->GetName()) == nullptr)
            COptionsManager::RegisterPrototype(pPrototype.release());
    }
}

} // namespace

// Does not look at s_bRegistered, so another call goes through the steps again; of these steps,
// the option prototypes are the ones checked here for being present already.
void RegisterModelClasses()
{
    tavrel::RegisterXmlClasses();
    for (CRuntimeClass* pClass : kPersistentClasses)
        AfxClassInit(pClass);
    // The array holds addresses, and RegisterXMLClass is given the info objects themselves rather
    // than copies made here. Both GetXMLType functions therefore have to return references, not
    // values.
    const tavrel::XMLClassInfo* const xmlClasses[] = {&CMaterial::GetXMLType(), &CTexture::GetXMLType(),
                                                      &tavrel::Style::classInfo, &tavrel::NPREdge::classInfo,
                                                      &CWatermarkList::classInfo};
    for (const tavrel::XMLClassInfo* pInfo : xmlClasses)
        tavrel::RegisterXMLClass(*pInfo);
    RegisterOptionPrototypes();
    // Made once, here, and never changed afterwards: whoever reads them later, on any thread, finds them
    // made.
    for (const int fileVersion : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
        CVersionMap::GetVersionMap(fileVersion);
    // The host is a function-local static, so the pointer stays good until the statics are
    // destroyed at exit. A host installed later takes its place.
    SetFoundationHost(&ModelFoundationHost::shared());
    // Comes last so that a registration left early by an exception, such as a failed allocation of
    // a prototype, is not reported as done.
    s_bRegistered = true;
}

// Reports the flag and does not start the registration: a caller that gets false has to call
// RegisterModelClasses itself.
bool AreModelClassesRegistered()
{
    return s_bRegistered;
}
