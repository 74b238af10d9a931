// The software renderer compiles machine code for every new combination of draw states the first
// time one is drawn, and keeps that code in the driver's shader cache on disk. On a cold cache (a new
// user, a new driver) the compiles of a model's picture, some 200 ms, fall on the picture's own road,
// after the model's read. Drawn once ahead on a throwaway context of the picture's format, while the
// model is read on another thread, the same combinations leave their code in the cache, where the
// picture's draws find it. What the picture shows does not depend on it: a combination that differs
// from the picture's only costs the helper its time.
#pragma once

#include <atomic>
#include <cstdint>

// Whether a picture of a model read from a file of this size is worth the warm-up: a smaller file is
// read sooner than the warm-up compiles, and its picture would compile the same code itself.
bool WorthWarmingUpPictureShaders(std::uintmax_t modelFileBytes);

// Draws each combination of states a model's picture in the default style starts with (the faces'
// two sides lit through the two-sided light model, the edges' lines, as a picture's tiles draw them) on a
// context of its own, and lets the context go; stops before its next combination once `stop` is set.
// For a thread of its own; makes no context current on the calling thread once it returns, and fails
// silently where no GL context can be had.
void WarmUpPictureShaders(const std::atomic<bool>& stop);
