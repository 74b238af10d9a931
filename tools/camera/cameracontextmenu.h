// The camera tools' context menu: the camera tools as items, the one of the active tool checked, and
// zoom extents.
#pragma once

class CKorvantaMenu;

// A new menu the caller deletes; null when no menu can be made.
CKorvantaMenu* BuildCameraContextMenu();

// The menu's actions, on the current tool manager (nothing without a document).
void CameraMenuPopCameraTool();
void CameraMenuSelectOrbitTool();
void CameraMenuSelectDollyTool();
void CameraMenuSelectPanTool();
void CameraMenuSelectWalkTool();
void CameraMenuSelectZoomTool();
void CameraMenuSelectZoomWindowTool();
void CameraMenuSelectFOVTool();
void CameraMenuZoomExtents();
