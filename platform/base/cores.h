// The cores work may be spread over.
#pragma once

#include <cstddef>
#include <functional>

namespace platform
{

// The cores this process may run on (what taskset or a container leaves it), at least 1.
unsigned UsableCores();

// How many parts a job over `count` items is split into: one below `least` items, where threads cost
// more than they save, else as many as the usable cores allow, at most `most`.
unsigned PartsFor(size_t count, size_t least, unsigned most);

// Calls work(part, begin, end) for each of `parts` consecutive ranges of [0, count), in ascending order
// of begin, part 0 on this thread and the others on threads of their own (on this thread too where
// none is to be had). Returns once every part is done; what the first failing part threw is then
// thrown here.
void RunInParts(unsigned parts, size_t count, const std::function<void(unsigned, size_t, size_t)>& work);

} // namespace platform
