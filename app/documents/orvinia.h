// The bridge to the globe viewer, Orvinia: whether it is installed or running, its version, and the
// handlers of the script that talks to it. No globe viewer runs beside this program on Linux, so the
// bridge answers as it does for an absent viewer: not installed, not running, version 0, no script,
// and each handler by its failure rule.
#pragma once

#include "foundation/datatypes.h"

// A compiled script and a handler's result; never made while the viewer is absent.
struct OrviniaScript;
struct OrviniaDescriptor;

BOOL IsOrviniaRunning();
// Asked once per process.
BOOL IsOrviniaInstalled();
// Asked once per process; 0 when no viewer answers.
int GetOrviniaVersion();

// Null when the script cannot be loaded.
OrviniaScript* LoadOrviniaScript();
// Null without a script or a result.
OrviniaDescriptor* CallOrviniaHandler(OrviniaScript* script, const char* handler,
                                      OrviniaDescriptor* parameters);
// The item (1-based) of a result list as a double; 0 without one.
double DescriptorItemAsDouble(const OrviniaDescriptor* list, long index);

// FALSE, and the output unchanged, without a result.
BOOL OrviniaGetViewInfoDistance(double* distance);
// 0.0 without a result.
double OrviniaStageCamera();
// 100.0 without a result.
double OrviniaGetStreamingProgress();
OrviniaDescriptor* OrviniaSaveScreenShot(const char* path);
// Writes the outputs only for a result of exactly three items.
void OrviniaMapScreenPointToTerrain(double x, double y, double* first, double* second, double* third);
