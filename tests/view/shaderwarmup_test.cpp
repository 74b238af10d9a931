/*
 * Checks that the picture shader warm-up neither disturbs a picture drawn beside it nor draws in
 * other GL states than that picture does. The GL draw functions are defined again here, so calls
 * made through the dynamic linker reach these wrappers first; they write the current state out as
 * text and then forward to the driver. The text goes into one process-wide set, guarded by a
 * mutex, which exists only while NotedWhile runs a drawing function. One test compares pixels read
 * with and without the warm-up on a second thread, the other compares the two sets of noted states
 * in both directions.
 */
#include "view/shaderwarmup.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gl/glcontext.h"
#include "tests/support/boxscene.h"
#include "tests/support/renderengine_helpers.h"
#include "view/renderbitmapview.h"

namespace
{

// ---- The state of each draw as the driver meets it

std::mutex g_notedMutex;
// While set, each draw's state is noted here.
std::set<std::string>* g_pNoted = nullptr;

// For states of a single value only: glGetIntegerv writes as many values as the state has, so
// pairs such as the polygon modes and the colour mask are read into arrays of their own below. A
// name the driver rejects leaves the value at 0, and the text is then "0".
std::string Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return std::to_string(value);
}

// What the software renderer's code for a draw depends on: the fixed pipeline's switches and modes,
// the line width, the arrays' layout and where they are read from. Colours, positions and matrices
// are only numbers that code reads, and are left out. One line an item, so that a difference reads
// plainly.
std::string DrawState(const std::string& draw)
{
    // The draw's name is a line of its own at the very start, for instance "elements 4 5123" for
    // triangles through 16-bit indices; the test further down finds kinds of draw by that prefix,
    // newline included.
    std::string state = draw + "\n";
    auto line = [&state](const std::string& name, const std::string& value)
    { state += name + " " + value + "\n"; };
    static const std::pair<GLenum, const char*> kSwitches[] = {
        {GL_LIGHTING, "lighting"},
        {GL_CULL_FACE, "cull face"},
        {GL_POLYGON_OFFSET_FILL, "polygon offset fill"},
        {GL_POLYGON_OFFSET_LINE, "polygon offset line"},
        {GL_POLYGON_OFFSET_POINT, "polygon offset point"},
        {GL_DEPTH_TEST, "depth test"},
        {GL_STENCIL_TEST, "stencil test"},
        {GL_BLEND, "blend"},
        {GL_ALPHA_TEST, "alpha test"},
        {GL_DITHER, "dither"},
        {GL_COLOR_LOGIC_OP, "logic op"},
        {GL_COLOR_MATERIAL, "colour material"},
        {GL_NORMALIZE, "normalize"},
        {GL_RESCALE_NORMAL, "rescale normal"},
        {GL_FOG, "fog"},
        {GL_LINE_SMOOTH, "line smooth"},
        {GL_LINE_STIPPLE, "line stipple"},
        {GL_POLYGON_SMOOTH, "polygon smooth"},
        {GL_POLYGON_STIPPLE, "polygon stipple"},
        {GL_POINT_SMOOTH, "point smooth"},
        {GL_MULTISAMPLE, "multisample"},
        {GL_SAMPLE_ALPHA_TO_COVERAGE, "alpha to coverage"},
        {GL_DEPTH_CLAMP, "depth clamp"},
        {GL_VERTEX_PROGRAM_ARB, "vertex program"},
        {GL_FRAGMENT_PROGRAM_ARB, "fragment program"},
        {GL_VERTEX_PROGRAM_TWO_SIDE, "vertex program two side"},
    };
    for (const auto& [name, text] : kSwitches)
        line(text, glIsEnabled(name) ? "on" : "off");
    // Six planes are the least GL guarantees, and their enable names follow one another from
    // GL_CLIP_PLANE0.
    for (int plane = 0; plane < 6; ++plane)
        line("clip plane " + std::to_string(plane), glIsEnabled(GL_CLIP_PLANE0 + plane) ? "on" : "off");
    // This is the number of the bound program object, 0 for none, so two states match only when
    // both were drawn with the same program object or both without one.
    line("program", Integer(GL_CURRENT_PROGRAM));
    line("depth func", Integer(GL_DEPTH_FUNC));
    line("depth writes", Integer(GL_DEPTH_WRITEMASK));
    line("cull mode", Integer(GL_CULL_FACE_MODE));
    line("front face", Integer(GL_FRONT_FACE));
    line("two-sided light", Integer(GL_LIGHT_MODEL_TWO_SIDE));
    line("local viewer", Integer(GL_LIGHT_MODEL_LOCAL_VIEWER));
    line("colour control", Integer(GL_LIGHT_MODEL_COLOR_CONTROL));
    line("shade model", Integer(GL_SHADE_MODEL));
    GLint polygonModes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    line("polygon modes", std::to_string(polygonModes[0]) + " " + std::to_string(polygonModes[1]));
    GLfloat lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    line("line width", std::to_string(lineWidth));
    GLboolean colourWrites[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourWrites);
    line("colour writes", std::to_string(colourWrites[0]) + std::to_string(colourWrites[1]) +
                              std::to_string(colourWrites[2]) + std::to_string(colourWrites[3]));
    // Modes of a switched-off feature have no effect on the draw. Noting them only when the switch
    // is on keeps leftover values from showing up as differences; the same holds for the alpha
    // test, fog and colour material below.
    if (glIsEnabled(GL_BLEND))
        line("blend", Integer(GL_BLEND_SRC_RGB) + " " + Integer(GL_BLEND_DST_RGB) + " " +
                          Integer(GL_BLEND_SRC_ALPHA) + " " + Integer(GL_BLEND_DST_ALPHA) + " " +
                          Integer(GL_BLEND_EQUATION_RGB));
    if (glIsEnabled(GL_ALPHA_TEST))
        line("alpha func", Integer(GL_ALPHA_TEST_FUNC));
    if (glIsEnabled(GL_FOG))
        line("fog mode", Integer(GL_FOG_MODE));
    if (glIsEnabled(GL_COLOR_MATERIAL))
        line("colour material", Integer(GL_COLOR_MATERIAL_FACE) + " " + Integer(GL_COLOR_MATERIAL_PARAMETER));
    // GL guarantees at least eight lights. Only the kind of an enabled light is kept, not its
    // place: a fourth coordinate of 0 means directional, and a cutoff of 180 degrees means no
    // spot. A light at (0, 0, 1, 0) with cutoff 180 gives "light 0 directional".
    for (int light = 0; light < 8; ++light)
    {
        if (!glIsEnabled(GL_LIGHT0 + light))
            continue;
        GLfloat position[4] = {}, cutoff = 0.0f;
        glGetLightfv(GL_LIGHT0 + light, GL_POSITION, position);
        glGetLightfv(GL_LIGHT0 + light, GL_SPOT_CUTOFF, &cutoff);
        line("light " + std::to_string(light),
             std::string(position[3] == 0.0f ? "directional" : "positional") +
                 (cutoff == 180.0f ? "" : " spot"));
    }
    // Arrays read from memory, by their place beside the positions' array: interleaved or apart.
    GLvoid* positions = nullptr;
    // Read before the other arrays, because every offset below is measured from this address.
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &positions);
    // A disabled array leaves no line at all. A size name of 0 marks arrays without a size query,
    // normals and fog coordinates, which get "-" instead. Float normals in memory that start 12
    // bytes after the positions with a stride of 24 give "normal array - 5126 stride 24 memory at
    // 12".
    auto array = [&](const std::string& name, GLenum enabled, GLenum size, GLenum type, GLenum stride,
                     GLenum pointer, GLenum binding)
    {
        if (!glIsEnabled(enabled))
            return;
        GLvoid* at = nullptr;
        glGetPointerv(pointer, &at);
        // Subtracted as integers, since the two addresses may belong to unrelated allocations.
        // Distances under 256 bytes either way are written out as interleaving; anything further
        // becomes "apart", because real addresses change from run to run and would make equal
        // layouts look different.
        const std::intptr_t offset =
            reinterpret_cast<std::intptr_t>(at) - reinterpret_cast<std::intptr_t>(positions);
        GLint buffer = 0;
        glGetIntegerv(binding, &buffer);
        line(name, (size != 0 ? Integer(size) : std::string("-")) + " " + Integer(type) + " stride " +
                       Integer(stride) + (buffer != 0 ? " buffer" : " memory") +
                       (offset > -256 && offset < 256 ? " at " + std::to_string(offset) : " apart"));
    };
    array("vertex array", GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
          GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_BUFFER_BINDING);
    array("normal array", GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
          GL_NORMAL_ARRAY_POINTER, GL_NORMAL_ARRAY_BUFFER_BINDING);
    array("colour array", GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
          GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_BUFFER_BINDING);
    array("secondary colour array", GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_SIZE,
          GL_SECONDARY_COLOR_ARRAY_TYPE, GL_SECONDARY_COLOR_ARRAY_STRIDE, GL_SECONDARY_COLOR_ARRAY_POINTER,
          GL_SECONDARY_COLOR_ARRAY_BUFFER_BINDING);
    array("fog array", GL_FOG_COORD_ARRAY, 0, GL_FOG_COORD_ARRAY_TYPE, GL_FOG_COORD_ARRAY_STRIDE,
          GL_FOG_COORD_ARRAY_POINTER, GL_FOG_COORD_ARRAY_BUFFER_BINDING);
    // The loop has to select each unit to query it: texture coordinate arrays follow the client
    // unit, the texture switches and environment follow the active one. Both selections are kept
    // here and put back after the loop, since the program's own draw comes right after this and
    // must find its state unchanged.
    GLint activeTexture = GL_TEXTURE0, clientTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientTexture);
    for (int unit = 0; unit < 8; ++unit)
    {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        array("texture array " + std::to_string(unit), GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE,
              GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_POINTER,
              GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING);
        glActiveTexture(GL_TEXTURE0 + unit);
        std::string used;
        static const std::pair<GLenum, const char*> kTextureSwitches[] = {
            {GL_TEXTURE_1D, "1d"},         {GL_TEXTURE_2D, "2d"},          {GL_TEXTURE_3D, "3d"},
            {GL_TEXTURE_CUBE_MAP, "cube"}, {GL_TEXTURE_RECTANGLE, "rect"}, {GL_TEXTURE_GEN_S, "gen s"},
            {GL_TEXTURE_GEN_T, "gen t"},   {GL_TEXTURE_GEN_R, "gen r"},    {GL_TEXTURE_GEN_Q, "gen q"}};
        for (const auto& [name, text] : kTextureSwitches)
            if (glIsEnabled(name))
                used += std::string(" ") + text;
        // Each name was added with a space before it, so the first character is dropped: " 2d gen
        // s" with the modulate environment is noted as "2d gen s env 8448". A unit with nothing
        // enabled gives no line.
        if (!used.empty())
        {
            GLint mode = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            line("texture unit " + std::to_string(unit), used.substr(1) + " env " + std::to_string(mode));
        }
    }
    glClientActiveTexture(static_cast<GLenum>(clientTexture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    return state;
}

// The queries read the context current on the calling thread, so this must run on the thread that
// draws. The lock is held until the state is inserted, so NotedWhile cannot withdraw the set
// halfway. Repeated draws in one state collapse into one entry.
void Note(const std::string& draw)
{
    std::lock_guard lock(g_notedMutex);
    if (g_pNoted != nullptr)
        g_pNoted->insert(DrawState(draw));
}

// The draw states noted while `draw` runs.
template <class Draw> std::set<std::string> NotedWhile(Draw draw)
{
    // The set lives on this stack frame and is shared through the global pointer, so calls must
    // not nest or overlap: the inner one would end the noting of the outer.
    std::set<std::string> noted;
    {
        // Released before the drawing starts, because Note takes the same non-recursive mutex for
        // every draw and would otherwise block forever.
        std::lock_guard lock(g_notedMutex);
        g_pNoted = &noted;
    }
    draw();
    std::lock_guard lock(g_notedMutex);
    g_pNoted = nullptr;
    return noted;
}

// RTLD_NEXT searches only the libraries after this program in the lookup order. A default lookup
// could find the wrapper itself, which would then call itself without end.
template <class Function> Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// glEnd has no mode argument, so glBegin leaves it here. It is kept per thread because two threads
// can each be inside a glBegin on their own context.
thread_local GLenum t_begun = 0;

} // namespace

// Every draw of this program passes here on its way to the driver.
extern "C"
{
    void glDrawArrays(GLenum mode, GLint first, GLsizei count)
    {
        static const auto next = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
        Note("arrays " + std::to_string(mode));
        next(mode, first, count);
    }
    void glMultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count, GLsizei draws)
    {
        static const auto next =
            Next<void (*)(GLenum, const GLint*, const GLsizei*, GLsizei)>("glMultiDrawArrays");
        // Noted under the same name as a single glDrawArrays, so that batching several ranges into
        // one call does not count as a different state.
        Note("arrays " + std::to_string(mode));
        next(mode, first, count, draws);
    }
    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        static const auto next = Next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
        Note("elements " + std::to_string(mode) + " " + std::to_string(type));
        next(mode, count, type, indices);
    }
    void glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                             const void* indices)
    {
        static const auto next =
            Next<void (*)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*)>("glDrawRangeElements");
        // The start and end of the range are left out, so this equals a glDrawElements with the
        // same mode and index type.
        Note("elements " + std::to_string(mode) + " " + std::to_string(type));
        next(mode, start, end, count, type, indices);
    }
    void glBegin(GLenum mode)
    {
        static const auto next = Next<void (*)(GLenum)>("glBegin");
        t_begun = mode;
        next(mode);
    }
    void glEnd()
    {
        static const auto next = Next<void (*)()>("glEnd");
        Note("immediate " + std::to_string(t_begun));
        next();
    }
}

namespace
{

// The view's context is made current again before reading, so the pixels come from the view and
// not from whatever context drawing left behind. Four bytes a pixel keep each row a multiple of
// four, which the default pack alignment stores without padding.
std::vector<unsigned char> DrawAndRead(kvtest::BoxScene& scene)
{
    scene.view.Refresh(0, true);
    scene.view.MakeCurrent();
    glFinish();
    std::vector<unsigned char> pixels(static_cast<size_t>(kvtest::BoxSceneView::kWidth) *
                                      kvtest::BoxSceneView::kHeight * 4);
    glReadPixels(0, 0, kvtest::BoxSceneView::kWidth, kvtest::BoxSceneView::kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    return pixels;
}

// The warm-up draws on a context of its own while the model's picture is drawn on another thread: the
// picture must not see its states, and neither thread may be left with the other's context.
TEST(ShaderWarmUpTest, APictureDrawnBesideTheWarmUpIsThePictureDrawnAlone)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    // The reference picture has to be taken before the helper thread exists. It also leaves the
    // view's context current on this thread, which the next line records.
    const std::vector<unsigned char> alone = DrawAndRead(scene);
    void* const pictureContext = platform::gl::currentContext();
    ASSERT_NE(pictureContext, nullptr);

    std::atomic<bool> bStarted{false};
    // Starts as true so that the check fails unless the helper really stores its result. A plain
    // bool is enough, because it is read only after join.
    bool bLeftCurrent = true;
    std::thread helper(
        [&]
        {
            bStarted = true;
            const std::atomic<bool> never{false};
            WarmUpPictureShaders(never);
            bLeftCurrent = platform::gl::currentContext() != nullptr;
        });
    // Without this wait all the frames could be finished before the helper thread had begun to
    // run.
    while (!bStarted)
        std::this_thread::yield();
    // Frames for as long as the warm-up draws, and one more after it.
    std::vector<std::vector<unsigned char>> beside;
    for (int i = 0; i < 3; ++i)
        beside.push_back(DrawAndRead(scene));
    helper.join();
    beside.push_back(DrawAndRead(scene));

    EXPECT_FALSE(bLeftCurrent);
    EXPECT_EQ(platform::gl::currentContext(), pictureContext);
    for (const std::vector<unsigned char>& pixels : beside)
        EXPECT_TRUE(pixels == alone);
}

// The warm-up draws in raw GL what the engine's shaders draw for a picture; a change on either side
// that the other does not follow leaves the picture compiling its own code again, which only its time
// would show. A picture of a model in the default style, at the window's line widths, as an
// off-screen picture draws it, and the warm-up, draw the same states.
TEST(ShaderWarmUpTest, TheWarmUpDrawsTheStatesThePictureOfAModelDraws)
{
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    kvtest::EnsureRenderEngine();
    constexpr int kWidth = 800, kHeight = 600;
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    // Not a success value, so the assertion below also fails if the drawing function never ran.
    int rendered = -1;
    const std::set<std::string> picture = NotedWhile(
        [&]
        {
            CRenderBitmapView bitmap(&scene.view, false, 24, 0);
            rendered = bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0,
                                             72.0, pixels.data(), 0, 1.0);
        });
    ASSERT_EQ(rendered, 0);
    const std::set<std::string> warmUp = NotedWhile(
        []
        {
            // The warm-up gets a fresh thread, which has no current context, and this thread's own
            // context stays as it is. Joining inside the lambda matters: noting ends when the
            // lambda returns, and later draws would be missed.
            std::thread(
                []
                {
                    const std::atomic<bool> never{false};
                    WarmUpPictureShaders(never);
                })
                .join();
        });
    // The draws were seen: faces' triangles and edges' lines, both through 16-bit indices.
    const auto drawsOf = [&](const std::string& kind)
    {
        int count = 0;
        // rfind from position 0 matches at the start of the text only; the comparison adds 1 or 0.
        for (const std::string& state : picture)
            count += state.rfind(kind, 0) == 0;
        return count;
    };
    // Guards the comparison below against passing emptily: if the wrappers were bypassed, both
    // sets would be empty and would agree.
    EXPECT_GE(
        drawsOf("elements " + std::to_string(GL_TRIANGLES) + " " + std::to_string(GL_UNSIGNED_SHORT) + "\n"),
        1);
    EXPECT_GE(
        drawsOf("elements " + std::to_string(GL_LINES) + " " + std::to_string(GL_UNSIGNED_SHORT) + "\n"), 1);
    // Checked one state at a time and in both directions, so that a failure prints the state and
    // says which side lacks it. Order and number of draws play no part.
    for (const std::string& state : picture)
        EXPECT_TRUE(warmUp.count(state) != 0) << "the picture draws, the warm-up does not:\n" << state;
    for (const std::string& state : warmUp)
        EXPECT_TRUE(picture.count(state) != 0) << "the warm-up draws, the picture does not:\n" << state;
}

} // namespace
