// The tools layer's registration: its commands, and what the view's tool base calls up through, installed
// once as a program of the tools starts (the application through its own registration, the tools' tests
// in their set-up). Registering again keeps what is there.
#pragma once

void RegisterToolClasses();
