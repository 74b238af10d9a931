// A count of the model changes that may leave caches of derived geometry stale: every entity change
// that is announced, and every drawing element that ends. A cache notes the count it was built at
// and rebuilds when the count has moved on, so that it never hands out an element that is gone.
#pragma once

namespace model_changes
{
void NoteChange();
unsigned long long Generation();
// Counted apart: what is drawn only of selected elements follows the selection.
void NoteSelectionChange();
unsigned long long SelectionGeneration();
} // namespace model_changes
