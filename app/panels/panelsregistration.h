#pragma once

// What this area offers by name: the nibs of the move-axes and area panels and of the hidden-layer merge
// warning. Called once as the program starts, through RegisterApplicationClasses.
void RegisterPanels();
