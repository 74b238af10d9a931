/*
 * Answers for a globe viewer that is absent. The functions that want something from the viewer go
 * through CallHandler, which loads the script and passes it to CallOrviniaHandler; that gives
 * null, and each caller turns null into its own failure value. The state queries answer constants,
 * and no result is kept between calls.
 */
#include "app/documents/orvinia.h"

namespace
{

// The handlers of the viewer's script, as the script names them.
constexpr const char* kGetViewInfoDistance = "GetViewInfoDistance";
constexpr const char* kStageCamera = "StageCamera";
constexpr const char* kSaveScreenShotAsImage = "SaveScreenShotAsImage";
constexpr const char* kGetStreamingProgress = "GetStreamingProgress";
constexpr const char* kMapScreenPointToTerrain = "MapScreenPointToTerrain";

// Each call loads the script anew, as the viewer may have come or gone since the last one.
OrviniaDescriptor* CallHandler(const char* handler, OrviniaDescriptor* parameters)
{
    return CallOrviniaHandler(LoadOrviniaScript(), handler, parameters);
}

} // namespace

BOOL IsOrviniaRunning()
{
    return FALSE;
}

BOOL IsOrviniaInstalled()
{
    static const BOOL installed = FALSE;
    return installed;
}

int GetOrviniaVersion()
{
    static const int version = 0;
    return version;
}

OrviniaScript* LoadOrviniaScript()
{
    return nullptr;
}

OrviniaDescriptor* CallOrviniaHandler(OrviniaScript*, const char*, OrviniaDescriptor*)
{
    // No script is ever loaded, so there is never a result.
    return nullptr;
}

double DescriptorItemAsDouble(const OrviniaDescriptor*, long)
{
    return 0.0;
}

// Tests the result and the pointer together before writing, so a FALSE answer leaves the caller's
// variable as it was.
BOOL OrviniaGetViewInfoDistance(double* distance)
{
    const OrviniaDescriptor* result = CallHandler(kGetViewInfoDistance, nullptr);
    if (result == nullptr || distance == nullptr)
        return FALSE;
    *distance = DescriptorItemAsDouble(result, 1);
    return TRUE;
}

double OrviniaStageCamera()
{
    return CallHandler(kStageCamera, nullptr) == nullptr ? 0.0 : DescriptorItemAsDouble(nullptr, 1);
}

double OrviniaGetStreamingProgress()
{
    // No result counts as 100, not 0, so a caller that polls until streaming is complete does not
    // wait on an absent viewer.
    return CallHandler(kGetStreamingProgress, nullptr) == nullptr ? 100.0
                                                                  : DescriptorItemAsDouble(nullptr, 1);
}

OrviniaDescriptor* OrviniaSaveScreenShot(const char* path)
{
    if (path == nullptr)
        return nullptr;
    return CallHandler(kSaveScreenShotAsImage, nullptr);
}

void OrviniaMapScreenPointToTerrain(double, double, double* first, double* second, double* third)
{
    const OrviniaDescriptor* result = CallHandler(kMapScreenPointToTerrain, nullptr);
    // The outputs are written together or not at all: one null pointer is enough to leave the
    // other two unchanged.
    if (result == nullptr || first == nullptr || second == nullptr || third == nullptr)
        return;
    *first = DescriptorItemAsDouble(result, 1);
    *second = DescriptorItemAsDouble(result, 2);
    *third = DescriptorItemAsDouble(result, 3);
}
