// What the model asks of the layers above it. One host answers every question; the default one answers
// as a program of the model alone: no thumbnails, no texture files found, no debug menu, and off-screen
// renders' pushes of the active view kept by the core. The view installs its host as it registers
// (RegisterViewClasses), which answers the debug menu from the shell's state; the application's
// registration then installs the application's host, which answers all of them
// (app/shell/applicationhost.h). The view asks whether the debug menu shows here as well.
#pragma once

class CDib;
class CMaterial;
class CString;
class ISketchView;

class IModelHost
{
public:
    virtual ~IModelHost() = default;
    // The material's thumbnail: a new bitmap without holders, or one the model holds; null when none can
    // be made (a material file is then not saved).
    virtual CDib* MakeMaterialThumbnail(CMaterial* pMaterial);
    // Replaces the path of a texture file by the file found for it and answers true, or answers false and
    // leaves it.
    virtual bool ResolveTextureFile(CString& path);
    // Whether the application shows its debug menu: the model's drawing adds developer aids only then
    // (the two points a selected dimension measures).
    virtual bool IsDebugMenuDisplayed();
    // An off-screen render pushes the view it renders (null pops it). True when the host keeps the
    // pushes (on the window in front, feeding the active view from its stack); false leaves them to the
    // core.
    virtual bool PushActiveView(ISketchView* pView);
};

// The installed host, else the default one.
IModelHost& GetModelHost();
// Null puts the default back. Answers the host installed before, null for the default.
IModelHost* SetModelHost(IModelHost* pHost);
