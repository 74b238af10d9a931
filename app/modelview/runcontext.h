// RunContext: what kind of run the program makes. The run sets it on the document controller as it
// starts; each document takes it as it is made and hands it to its window's controller, so a document
// keeps the run it was made in, and no switch of the process says how windows are made.
#pragma once

class CArchiveReadObserver;

struct RunContext
{
    // What the run puts out: its documents (their windows with a display, headless the report of
    // each), or an output of its own drawn from the first document, after which it ends.
    enum class Output
    {
        Documents,
        Snapshot,
        Print,
    };

    // Whether the run has a display (windowed) or is headless.
    bool bDisplay = true;
    Output output = Output::Documents;
    // Hears when each model read the run makes has its start behind it, for work of the run's own that
    // waits for that (null: the run has none). It outlives the run's documents.
    CArchiveReadObserver* pReadObserver = nullptr;

    // A run without a display keeps its documents without windows (their controllers stay,
    // windowless): what it reports, draws or prints comes from their models.
    bool buildsWindows() const { return bDisplay; }
    // The launch's files open with their windows, but for a picture, which is drawn on a view of its
    // own.
    bool opensWindows() const { return output != Output::Snapshot; }
    // A picture or a print draws and ends: it sets up nothing else the program would run beside it.
    bool hasOwnOutput() const { return output != Output::Documents; }
};
