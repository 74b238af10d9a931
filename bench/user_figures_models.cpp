// The models of bench/user_figures: grids of unit quads as the window's benchmarks write them, of
// 10,000, 50,000 and 100,000 faces in the template's render mode (shaded), and the 100,000-face grid
// once more in the hidden-line mode, each seen from above at a slant with the whole grid in view; and
// the 100,000-face grid from the orbit benchmark's closer camera. Beside them fields of boxes standing
// close (bench/boxesmodelfile.h) of about 10,000, 50,000, 100,000, 300,000 and 1,000,000 faces, seen whole at
// a lower slant, where faces hide each other, and the 100,000-face field once more in the hidden-line mode.
//   user_figures_models dir
// writes grid-10k.kvr, grid-50k.kvr, grid-100k.kvr, grid-100k-hidden.kvr, grid-100k-near.kvr,
// boxes-10k.kvr, boxes-50k.kvr, boxes-100k.kvr, boxes-100k-hidden.kvr, boxes-300k.kvr and boxes-1m.kvr
// into dir.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/boxesmodelfile.h"
#include "bench/gridmodelfile.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"

namespace
{

struct Grid
{
    const char* name;
    int columns;
    int rows;
    int renderMode;
    // The eye's distance south of the grid's middle and its height, for the 100k grid (scaled with the
    // grid's width), and the field of view (0: the camera's own).
    double eyeBack;
    double eyeUp;
    double fieldOfView;
};

// Each grid keeps the 100k grid's proportions (8 : 5) as near as whole quads allow. All but the last are
// seen from far enough for the whole grid in a 1600 x 1000 picture; the last from the orbit benchmark's
// camera, close, the grid filling the view and running out of it.
constexpr Grid kGrids[] = {
    {"grid-10k.kvr", 125, 80, -1, 260.0, 640.0, 0.0},
    {"grid-50k.kvr", 280, 179, -1, 260.0, 640.0, 0.0},
    {"grid-100k.kvr", 400, 250, -1, 260.0, 640.0, 0.0},
    {"grid-100k-hidden.kvr", 400, 250, 1, 260.0, 640.0, 0.0},
    {"grid-100k-near.kvr", 400, 250, -1, 260.0, 220.0, 35.0},
};

// Boxes fields in the grids' proportions (8 : 5), six faces a box.
struct Boxes
{
    const char* name;
    int columns;
    int rows;
    int renderMode;
};

constexpr Boxes kBoxes[] = {
    {"boxes-10k.kvr", 52, 32, -1},    {"boxes-50k.kvr", 116, 72, -1},
    {"boxes-100k.kvr", 164, 102, -1}, {"boxes-100k-hidden.kvr", 164, 102, 1},
    {"boxes-300k.kvr", 284, 176, -1}, {"boxes-1m.kvr", 516, 323, -1},
};

} // namespace

int main(int argc, char** argv)
{
    RegisterModelClasses();
    using tavrel::geometry::CPoint3d;
    using tavrel::geometry::CUnitVector3d;
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: user_figures_models dir\n");
        return 2;
    }
    std::vector<float> positions;
    for (const Grid& grid : kGrids)
    {
        const double scale = grid.columns / 400.0;
        const CPoint3d centre(grid.columns / 2.0, grid.rows / 2.0, 0.0);
        CCamera camera(CPoint3d(centre.m_x, centre.m_y - grid.eyeBack * scale, grid.eyeUp * scale), centre,
                       CUnitVector3d(0.0, 0.0, 1.0));
        if (grid.fieldOfView > 0.0)
        {
            camera.SetPerspective(true);
            camera.SetFOV(grid.fieldOfView);
        }
        const std::string path = std::string(argv[1]) + "/" + grid.name;
        if (!kvbench::WriteGridModel(path, camera, positions, grid.columns, grid.rows, grid.renderMode))
        {
            std::fprintf(stderr, "user_figures_models: %s could not be written\n", path.c_str());
            return 1;
        }
        std::printf("%s: %d faces\n", path.c_str(), grid.columns * grid.rows);
    }
    for (const Boxes& boxes : kBoxes)
    {
        // Lower than the grids' eye, so the rows in front hide part of those behind them.
        const double scale = boxes.columns / 400.0;
        const CPoint3d centre(boxes.columns / 2.0, boxes.rows / 2.0, 1.0);
        const CCamera camera(CPoint3d(centre.m_x, centre.m_y - 560.0 * scale, 420.0 * scale), centre,
                             CUnitVector3d(0.0, 0.0, 1.0));
        const std::string path = std::string(argv[1]) + "/" + boxes.name;
        if (!kvbench::WriteBoxesModel(path, camera, boxes.columns, boxes.rows, boxes.renderMode))
        {
            std::fprintf(stderr, "user_figures_models: %s could not be written\n", path.c_str());
            return 1;
        }
        std::printf("%s: %d faces\n", path.c_str(), 6 * boxes.columns * boxes.rows);
    }
    return 0;
}
