// The developer's menu of switches for the stencil-volume shadows, shown by the shadow settings
// panel on a right click while the debug menu is shown. Each item changes one switch and redraws
// the active view; "Add Eye/Sun Ray" adds a diagnostic ray and view pyramid to the model.
#pragma once

class CKorvantaMenu;

// The caller owns the menu and deletes it after showing it; null when no menu can be made.
CKorvantaMenu* CreateShadowDebugMenu();
// One undo step: a guide from the eye along the sun direction, and the pyramid from the eye to the
// corners of the near plane (five vertices, eight edges) in the component being edited. Nothing
// without an active view.
void AddEyeSunRay();
