// Loading a large library ahead of need, on a thread of its own (the GL driver: some 50 ms), holds
// the C library's loader lock all that time. Every thread made meanwhile, and every first use on a
// thread of an object of its own that has a destructor, waits for that lock. A long job (a model's
// read) makes its helper threads and meets its first such objects right at its start, and would
// wait there for the whole load. Such a load waits at this gate instead, until the job has them
// behind it, or until the library is needed.
#pragma once

namespace platform
{

// Lets loads waiting at the gate go, now and from now on: called by whoever started a long job once
// the job's start is behind it, and by whoever needs a held-back load's library at once.
void OpenLoaderGate();

// Returns once the gate is open.
void WaitAtLoaderGate();

} // namespace platform
