// The model the window tests open: a box of one metre whose front face (y = 0) alone is red; sky and
// ground off; a level perspective camera facing the front, aimed at the box's middle. Written by the
// program's own model writer.
#pragma once

#include <filesystem>

constexpr double kRedBoxSide = 1000.0 / 25.4; // one metre in inches

bool WriteRedBox(const std::filesystem::path& path);
