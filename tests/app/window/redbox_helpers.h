// The model the window tests open: a box of one metre whose front face (y = 0) alone is red; sky and
// ground off; a level perspective camera facing the front, aimed at the box's middle. Written by the
// program's own model writer.
#pragma once

#include <filesystem>
#include <functional>

class CKorvantaModel;

constexpr double kRedBoxSide = 1000.0 / 25.4; // one metre in inches

// What a test adds to the plain red box.
struct RedBoxExtras
{
    // The back face (y = kRedBoxSide) blue as well, for a view from behind to tell it from the front.
    bool bBlueBack = false;
    // Runs with the model active and undo off, after the box and its camera are made, before it is saved.
    std::function<void(CKorvantaModel*)> more;
};

bool WriteRedBox(const std::filesystem::path& path, const RedBoxExtras& extras = {});
