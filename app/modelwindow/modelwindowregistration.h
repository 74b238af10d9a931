#pragma once

// What this area offers by name: the tool palette's nib and the value transformers of the model window's
// indicators. Called once as the program starts, through RegisterApplicationClasses.
void RegisterModelWindow();
