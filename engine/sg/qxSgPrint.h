// The scene-graph text dump: one line per node with its class and name, the attributes of
// attribute sets with a short summary, children indented below their parents. A node met again
// (a shared instance) is printed in full only the first time.
#pragma once

namespace Qon::Core
{
class qxPointerList;
}

namespace Qon::Sg
{

class qxNode;

// Dumps the subtree to the engine's standard output, node itself at the given depth.
void qxSgPrint(qxNode* node, int depth);
// The recursive worker: visited holds the nodes met so far, counters one int* per visited node.
void qxSgPrintSubtree(qxNode* node, int depth, Core::qxPointerList* visited, Core::qxPointerList* counters);
// Writes text count times.
void printRepeat(int count, const char* text);

} // namespace Qon::Sg
