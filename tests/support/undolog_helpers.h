// The text of an undo manager's log, read while the manager still holds it.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "model/undo/undomanager.h"

// Reads the log and removes its file before closing it. Other test programs running beside this one
// log into the same private folder, and once closed the name is free for them: one of them could empty
// the file before it is read, or lose its own log to the removal.
inline std::string TakeUndoLog(CUndoManager& undo)
{
    const std::string path = undo.GetLogPath().ToUTF8();
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    std::remove(path.c_str());
    undo.CloseLog();
    return content.str();
}
