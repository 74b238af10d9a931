// The first picture of `Korvanta --snapshot` - the program run as the user runs it, on a generated
// model of 100,000 faces, 800 x 600 - beside what it cannot do without: the model file loaded alone,
// one frame of the same triangles drawn by bare OpenGL on one off-screen context of the same size and
// read back, and the picture encoded as PNG. Target: the snapshot within 1.5x of that sum.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/gridmodelfile.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/draw/iglcontext.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "platform/bitmapimagerep.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;

constexpr int kColumns = kvbench::kModelColumns;
constexpr int kRows = kvbench::kModelRows;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The model file, written once, and the triangles of its faces (two a quad, x y z each).
struct GeneratedModel
{
    GeneratedModel()
    {
        dir = fs::temp_directory_path() / ("kv_snapshot_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir / "home");
        path = (dir / "grid.kvr").string();
        // From above, the whole grid in the picture.
        const CPoint3d centre(kColumns / 2.0, kRows / 2.0, 0.0);
        ok = kvbench::WriteGridModel(
            path,
            CCamera(CPoint3d(centre.m_x, centre.m_y - 150.0, 420.0), centre, CUnitVector3d(0.0, 0.0, 1.0)),
            positions);
    }
    ~GeneratedModel()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    std::string path;
    std::vector<float> positions;
    bool ok = false;
};

GeneratedModel& Model()
{
    static GeneratedModel model;
    return model;
}

// The program beside this benchmark, as the user runs it, in a scratch home.
int RunSnapshot(const GeneratedModel& model)
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    const std::string program =
        (fs::path(std::string(self, static_cast<size_t>(n))).parent_path() / "Korvanta").string();
    const std::string out = (model.dir / "picture.png").string();
    std::vector<std::string> argv = {program, "--snapshot", out, "--size", "800x600", model.path};
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string home = (model.dir / "home").string();
    std::vector<std::string> env = {"HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_DATA_HOME=" + home + "/data",
                                    "TMPDIR=" + home,
                                    "TZ=UTC",
                                    "LP_NUM_THREADS=0"};
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SnapshotFirstPicture(benchmark::State& state)
{
    GeneratedModel& model = Model();
    if (!model.ok)
    {
        state.SkipWithError("the model could not be written");
        return;
    }
    if (RunSnapshot(model) != 0)
    {
        state.SkipWithError("Korvanta --snapshot failed");
        return;
    }
    for (auto _ : state)
        RunSnapshot(model);
    state.SetLabel("vs BareLoadFrameEncode");
}

// The load, the frame on a context kept for the run (as the program's one context), the encode.
void BareLoadFrameEncode(benchmark::State& state)
{
    GeneratedModel& model = Model();
    static IGLContext* s_pContext = CreateOffscreenGLContext(0, 0, false, kWidth, kHeight, 24, 0, 8, 24, 0);
    if (!model.ok || s_pContext == nullptr)
    {
        state.SkipWithError("no model or no headless OpenGL context");
        return;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (auto _ : state)
    {
        auto* pModel = new CKorvantaModel;
        pModel->LoadFile(ustring(model.path).c_str());

        s_pContext->MakeCurrent();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kColumns, 0, kRows * 1.2, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glColor3f(0.8f, 0.8f, 0.8f);
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.positions.size() * sizeof(float)),
                     model.positions.data(), GL_STATIC_DRAW);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(model.positions.size() / 3));
        glDisableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());

        std::unique_ptr<platform::BitmapImageRep> bitmap =
            platform::BitmapImageRep::create(kWidth, kHeight, 8, 3, false, false,
                                             platform::BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(rgb.data() + static_cast<size_t>(kHeight - 1 - y) * kWidth * 3, kWidth * 3,
                        bitmap->bitmapData() + static_cast<size_t>(y) * bitmap->bytesPerRow());
        benchmark::DoNotOptimize(
            bitmap->representationUsingType(platform::BitmapImageRep::FileType::PNG, {}));
        pModel->Release();
    }
    state.counters["triangles"] = static_cast<double>(model.positions.size() / 9);
}

} // namespace

BENCHMARK(SnapshotFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BareLoadFrameEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
