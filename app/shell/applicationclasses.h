// The one place where the program's nibs, inspectors, Model Info pages, panel classes, colour classes,
// value transformers and the model window's class register: the layers below register theirs first (the
// window kit, the view, the tools), then each area its own, explicitly, as the program starts; none of them
// registers in a static initialiser. It also puts the application's host in place, which answers what the
// view and the model ask of the application (applicationhost.h). The tests' set-up calls the same
// function. Registering again replaces the same entries.
#pragma once

void RegisterApplicationClasses();
