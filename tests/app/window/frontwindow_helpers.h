// Runs the program on a model file as a user starts it, and acts once its window shows.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class KorvantaController;

struct ProgramRun
{
    int status = -1;
    bool bActed = false; // the window showed and the action ran
    std::string errors;  // what the program printed on standard error
};

// The controller of the one open document while its model window shows; null otherwise.
KorvantaController* ShownModelController();

// The action runs with the model window's controller once the window is visible; the window is
// closed after it, which ends the program. The guard's seconds (a minute unless given) without that
// end it anyway. A failed assertion printed meanwhile fails the test.
ProgramRun RunUntilModelWindowShows(const std::filesystem::path& file,
                                    const std::function<void(KorvantaController&)>& action,
                                    double guardSeconds = 60.0);
