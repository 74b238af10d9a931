// The one place where the program's nibs, inspectors, Model Info pages, panel classes, colour classes
// and value transformers register: each area registers its own, explicitly, as the program starts.
// The tests' set-up calls the same function. Registering again replaces the same entries.
#pragma once

void RegisterApplicationClasses();
