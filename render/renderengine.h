// The render pipeline's two opening services: the start and stop of the scene-graph engine, once
// per process, and the render surface, one engine visual context bound to an OpenGL drawable into
// which a render scene draws its frames.
#pragma once

#include <memory>

namespace Qon::Gfx
{
class qxVisualContext;
}

namespace korvanta::graphics
{

class RenderEngine
{
public:
    // Chooses the engine's memory pool, takes the process's engine reference and registers every
    // engine class and traversal field the pipeline creates by name or reads from traversals.
    // Called once, when the application starts.
    static void Initialize();
    // Gives the engine reference back, when the application terminates.
    static void Shutdown();
    // Nothing of the engine can be made before Initialize: its classes are not registered yet.
    static bool IsInitialized() { return initialized_; }

private:
    static bool initialized_;
};

class RenderSurface
{
public:
    // What the surface binds to. The native handles are the platform layer's OpenGL drawable and
    // EGL context; null handles leave the visual context to draw into a pbuffer of its own.
    struct Description
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        void* view = nullptr;       // the drawable the surface draws into
        void* window = nullptr;     // a second native handle, unused by every caller
        void* gl_context = nullptr; // the OpenGL context of an off-screen view
        // The tiles of one picture, the first the largest: a smaller one draws into the corner of
        // the drawable the first had, which is kept, rather than into a drawable made at its size
        // while the first's is still held by the driver.
        bool keep_larger_drawable = false;
    };

    RenderSurface();
    ~RenderSurface();
    RenderSurface(const RenderSurface&) = delete;
    RenderSurface& operator=(const RenderSurface&) = delete;

    // Creates and binds a visual context; on failure the surface stays as it was.
    bool Create(const Description& description);
    // Sizes the surface's destination (a surface that keeps a larger drawable keeps one that holds
    // the size) and sets the viewport to (0, 0, width, height).
    void SetViewport(int x, int y, int width, int height);
    // Sets the viewport alone, which may reach past the destination (a tile of a larger picture
    // placed in it); the destination keeps its size.
    void PlaceViewport(int x, int y, int width, int height);
    void MakeCurrent();
    // The drawable's pixels to a point of its screen: the engine draws its line widths, point sizes
    // and dashes, given in points, that many times as wide.
    void SetPixelDensity(double density);
    Qon::Gfx::qxVisualContext* GetVisualContext() const;
    void SetClearColor(float red, float green, float blue, float alpha);
    // Whether the surface's destination reports the ready status (8).
    bool IsDestinationStatus8() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvanta::graphics
