// Puts the drawing axes onto a face as the view shows it: the origin at the face's lower-left corner
// on screen, blue along the face's normal turned towards the viewer, red along the face's edge at that
// corner that runs most nearly across the screen. One undoable operation.
#pragma once

class CFace;
class CSketchCS;
class ISketchView;

void AlignAxesToFace(CFace* pFace, ISketchView* pView, CSketchCS* pAxes);
