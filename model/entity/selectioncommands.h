// Commands that grow the model's selection along its topology, layers and materials, and the
// extension of a selection to whole curves and smooth surfaces after an undo or redo.
#pragma once

#include <vector>

#include "model/entity/drawlayer.h"

class CEdge;
class CEntity;
class CFace;
class CKorvantaModel;
class CLayer;
class CMaterial;
class CSelectionSet;
class CVertex;
class ISketchView;

// Bits of the extension flags.
enum
{
    kExtendNoVertexCurves = 1,   // a selected vertex does not bring the curves through it
    kExtendEdgeEnds = 4,         // an edge's end vertices are extended like selected vertices
    kExtendNotAtCurvePoints = 8, // no curve for a vertex at its ends, midpoint or quadrant points
    kExtendSoftEdgeSurface = 16  // a selected soft edge stands for the surface on its faces
};

// Menu commands: each answers how many entities it added, and the selection's listeners hear one
// change at most.
int SelectAllOnLayer(CKorvantaModel* pModel);
int SelectAllMatchingMaterial(CKorvantaModel* pModel, ISketchView* pView);
// Whether the view sees the face's front (drawing layer; asked only with a view).
KV_DRAW_LAYER bool IsFaceFrontFacing(CFace* pFace, ISketchView* pView);
int SelectBoundingEdges(CSelectionSet& selection);
int SelectAdjacentFaces(CSelectionSet& selection);
int SelectAllConnected(CSelectionSet& selection);

// Building blocks; they work on the active component's top-level entities.
void SelectAllOnLayerOf(CKorvantaModel* pModel, CLayer* pLayer);
void SelectAllWithMaterial(CKorvantaModel* pModel, CMaterial* pMaterial);
int SelectEdgeFaces(CSelectionSet& selection, CEdge* pEdge);
int SelectFaceNeighbours(CSelectionSet& selection, CFace* pFace);
void SelectFaceEdges(CSelectionSet& selection, CFace* pFace);
// Adds each unselected edge at the vertex other than pExcept, and appends it to the worklist.
void SelectVertexEdges(CVertex* pVertex, CEdge* pExcept, CSelectionSet& selection,
                       std::vector<CEntity*>& worklist);

// A non-zero mode grows a partly selected group to the whole; mode 0 drops a group that is not
// wholly selected.
void ExtendSelectionToCurves(CSelectionSet& selection, int flags, int mode);
void ExtendSelectionToCurve(CEntity* pEntity, CSelectionSet& selection, int flags, int mode);
void ExtendSelectionToSurfaces(CSelectionSet& selection, int flags, int mode);
void ExtendSelectionToSurface(CEntity* pEntity, CSelectionSet& selection, int flags, int mode,
                              std::vector<CEntity*>& pending);
