// Members of model classes whose bodies live in the model's drawing layer (model/draw/). The core
// model declares them, so that each class keeps its whole interface, and declares them weak, so
// that a program of the core alone (the core's own tests, a converter) links without the drawing
// layer and without GL. Such a program never draws, and so never calls them.
//
// A class's first non-inline virtual member must be a core one: its vtable is emitted with that
// member's body, and the core must hold it.
#pragma once

#define KV_DRAW_LAYER __attribute__((weak))
