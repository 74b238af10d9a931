// tavrel::NPREdgeSettings: the GL state in which stroked edges are drawn. A view opens it for the
// frame it draws (one view at a time: there is one drawing thread); BeginDraw switches GL into a
// pixel-space orthographic projection with alpha blending and the stroke textures of the view's
// style, EndDraw puts back what BeginDraw changed. The destructor ends a drawing still begun.
#pragma once

class IModelView;

namespace tavrel
{

class NPREdge;

class NPREdgeSettings
{
public:
    explicit NPREdgeSettings(IModelView* pView);
    NPREdgeSettings(const NPREdgeSettings&) = delete;
    NPREdgeSettings& operator=(const NPREdgeSettings&) = delete;
    virtual ~NPREdgeSettings();

    // Nothing without an open view, or while begun.
    static void BeginDraw();
    // Nothing unless begun.
    static void EndDraw();
    static bool IsBegun();
    // The edge-stroke settings of the view's style while drawing is begun; NULL when it has none.
    static NPREdge* GetEdge();
};

} // namespace tavrel
