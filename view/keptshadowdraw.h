// The kept sides of the shadow volumes, counted into the stencil buffer.
#pragma once

class CKeptShadowVolumes;

// Each run under its matrices, the sides that count up, then those that count down, as sorted for the
// frame's eye. Counts wrap: the sides come in another order than the walk's, and a count that wraps
// ends where the walk's clamped one ends whenever that one never met a bound.
void DrawKeptShadowSides(const CKeptShadowVolumes& kept);
