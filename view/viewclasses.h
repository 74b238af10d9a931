// The view layer's registration: what the layers below call up through, installed once as a program of
// the view starts (the application through its own registration, the view's tests in their set-up).
// Registering again installs the same.
#pragma once

void RegisterViewClasses();
