// A frame presented through the window road - an OpenGL view in a window of the Qt backend drawing
// into its X window's surface (a pbuffer put on the window from shared memory where the server
// shares it, else EGL's own window surface), swapping, then one event posted through the Qt peer and
// waited for until the platform window receives it - beside the same frame drawn into a pbuffer of
// the same size on the same display. One million triangles from one vertex buffer in one draw call, and an
// empty frame. Targets: the window frame at least 0.9x the pbuffer frame rate for the triangles (a
// ratio of at most 1.11 in the summary), and the empty frame's round trip under 2 ms.
// Needs an X display: scripts/bench starts it under xvfb-run; without one it says so and ends.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/checked.h"
#include "platform/base/runloop.h"
#include "platform/glview/openglview.h"
#include "platform/qt/qtbackend.h"
#include "platform/qt/qtpeers.h"
#include "platform/views/window.h"

namespace
{

constexpr int kSize = 512;
constexpr int kCells = 707; // 707 x 707 quads: 999,698 triangles

// The frame: a clear, and the grid when asked, drawn from one vertex buffer.
class GridView : public NSOpenGLView
{
public:
    using NSOpenGLView::NSOpenGLView;

    void prepareOpenGL() override
    {
        std::vector<float> positions;
        positions.reserve(static_cast<size_t>(kCells) * kCells * 12);
        for (int y = 0; y < kCells; ++y)
            for (int x = 0; x < kCells; ++x)
            {
                const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
                for (const auto& c : corners)
                {
                    positions.push_back((x + c[0]) / kCells * 2 - 1);
                    positions.push_back((y + c[1]) / kCells * 2 - 1);
                }
            }
        glGenBuffers(1, &m_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                     positions.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_count = static_cast<GLsizei>(positions.size() / 2);
    }

    void drawRect(platform::Rect) override
    {
        glClearColor(0.1f, 0.1f, 0.2f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (triangles)
        {
            glColor3f(0.8f, 0.8f, 0.8f);
            glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(2, GL_FLOAT, 0, nullptr);
            glDrawArrays(GL_TRIANGLES, 0, m_count);
            glDisableClientState(GL_VERTEX_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        if (peer() != nullptr)
            openGLContext()->flushBuffer();
        else
            glFinish(); // a pbuffer without a peer shows nothing: the frame is done when drawn
    }

    bool triangles = false;

private:
    GLuint m_buffer = 0;
    GLsizei m_count = 0;
};

// Counts the events the window receives.
class CountingWindow : public NSWindow
{
public:
    using NSWindow::NSWindow;
    void sendEvent(const NSEvent& event) override
    {
        ++received;
        NSWindow::sendEvent(event);
    }
    unsigned long received = 0;
};

// One pass of the run loop, which delivers the window system's input through the Qt backend's waiter.
void pump(double seconds)
{
    platform::RunLoop::main().runOnce(platform::kDefaultRunLoopMode, seconds);
}

struct Road
{
    std::unique_ptr<CountingWindow> window;
    GridView* windowView = nullptr;
    std::unique_ptr<GridView> pbufferView;
    QWidget* widget = nullptr;
    std::string error;

    Road()
    {
        window = std::make_unique<CountingWindow>(platform::Rect{50, 50, kSize, kSize},
                                                  platform::kTitledWindowMask);
        window->setAcceptsMouseMovedEvents(true);
        windowView = new GridView(platform::Rect{0, 0, kSize, kSize});
        window->setContentView(std::unique_ptr<NSView>(windowView));
        window->makeKeyAndOrderFront(nullptr);
        for (int i = 0; i < 50; ++i)
            pump(0.01);
        widget = platform::qt::widgetOfViewPeer(windowView->peer());
        pbufferView = std::make_unique<GridView>(platform::Rect{0, 0, kSize, kSize});
        if (widget == nullptr)
            error = "the view has no Qt widget";
        else if (!windowView->displayGL() || !windowView->openGLContext()->drawable()->isWindowSurface())
            error = "the view draws into no window surface: " + windowView->lastError() +
                    (windowView->openGLContext() ? windowView->openGLContext()->lastError() : std::string());
        else if (!pbufferView->displayGL())
            error = "no pbuffer: " + pbufferView->lastError();
    }

    // Posts a pointer move through the Qt widget and runs the loop until the window has it.
    void roundTrip()
    {
        const unsigned long before = window->received;
        const QPointF at(10 + (before % 7), 10);
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseMove, at, widget->mapToGlobal(at),
                                                            Qt::NoButton, Qt::NoButton, Qt::NoModifier));
        while (window->received == before)
            pump(0.001);
    }
};

Road* s_road = nullptr;

// The frame's colour in the middle of the view: the grid's grey over all of it, else the clear colour.
QRgb expectedMiddle(bool triangles)
{
    return triangles ? qRgb(204, 204, 204) : qRgb(26, 26, 51);
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}

void WindowFrame(benchmark::State& state, bool triangles, const char* baseline)
{
    if (!s_road->error.empty())
    {
        state.SkipWithError(s_road->error.c_str());
        return;
    }
    s_road->windowView->triangles = triangles;
    s_road->windowView->displayGL();
    s_road->roundTrip();
    // What the X server shows: a frame that never reaches the window must not time as a fast one.
    QWidget* widget = s_road->widget;
    const QImage shown = widget->screen()->grabWindow(widget->winId(), kSize / 2, kSize / 2, 1, 1).toImage();
    if (shown.isNull() || !near(shown.pixel(0, 0), expectedMiddle(triangles)))
    {
        state.SkipWithError("the window does not show the frame drawn");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        s_road->windowView->displayGL();
        s_road->roundTrip();
    }
    state.SetLabel(baseline);
}

void PbufferFrame(benchmark::State& state, bool triangles)
{
    if (!s_road->error.empty())
    {
        state.SkipWithError(s_road->error.c_str());
        return;
    }
    s_road->pbufferView->triangles = triangles;
    s_road->pbufferView->displayGL();
    unsigned char middle[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
    if (!near(qRgb(middle[0], middle[1], middle[2]), expectedMiddle(triangles)))
    {
        state.SkipWithError("the pbuffer does not hold the frame drawn");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        s_road->pbufferView->displayGL();
}

void WindowTriangles(benchmark::State& state)
{
    WindowFrame(state, true, "vs PbufferTriangles <= 1.11");
}
void PbufferTriangles(benchmark::State& state)
{
    PbufferFrame(state, true);
}
void WindowEmptyFrame(benchmark::State& state)
{
    WindowFrame(state, false, "vs PbufferEmptyFrame; under 2 ms");
}
void PbufferEmptyFrame(benchmark::State& state)
{
    PbufferFrame(state, false);
}

} // namespace

BENCHMARK(WindowTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(PbufferTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowEmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(PbufferEmptyFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::string why;
    if (!platform::installQtBackend(qtArgc, qtArgv, &why))
    {
        std::printf("glwindow_bench needs an X display (run it under xvfb-run -a): %s\n", why.c_str());
        return 0;
    }
    s_road = new Road();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete s_road;
    platform::uninstallQtBackend();
    return 0;
}
