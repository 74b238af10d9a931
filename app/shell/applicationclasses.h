// The one place where the program's nibs, inspectors, Model Info pages, panel classes, colour classes,
// value transformers and the model window's class register: the layers below register theirs first (the
// window kit, the model, the view, the tools), then each area its own, explicitly, as the program starts;
// nothing registers in a static initialiser (scripts/check-layers holds the tree to that). It also puts
// the application's host in place, which answers what the foundation, the model and the view ask of the
// layers above them (applicationhost.h). The tests' set-up calls the same function. Registering again
// replaces the same entries.
#pragma once

void RegisterApplicationClasses();
