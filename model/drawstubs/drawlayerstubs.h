// The bodies of the drawing members for programs of the model core alone (the template and sample
// writers, the core's tests, fuzz targets and benchmarks). Such a program never draws: a call that
// reaches one of these is a fault, and it ends the program at once, naming the member, instead of
// jumping to an address that was never filled in.
#pragma once

// Writes "the model's drawing layer is not linked: <member>" to the standard error stream and aborts.
[[noreturn]] void DrawingLayerMissing(const char* member);
