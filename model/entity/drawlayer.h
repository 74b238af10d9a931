// Members of model classes whose bodies live in the model's drawing layer (model/draw/). The core
// declares them, so that each class keeps its whole interface; KV_DRAW_LAYER only marks them. A
// program links either the drawing layer or, when it is of the core alone, the stubs of
// model/drawstubs/, whose bodies abort naming the member: a member without a body fails the link.
#pragma once

#define KV_DRAW_LAYER

// Whether the program draws: true with the drawing layer, false with the stubs. The core asks it
// before calling a drawing member on a road that a program without drawing also takes.
bool HasDrawingLayer();
