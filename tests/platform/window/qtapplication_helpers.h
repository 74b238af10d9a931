// The Qt backend the window tests share: installed once, on the display the environment names (Xvfb
// under ctest), and kept to the end of the program.
#pragma once

void ensureQtApplication();
