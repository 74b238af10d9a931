#pragma once

// What this area offers by name: the Model Info window, its pages and their nibs. Called once as the
// program starts, through RegisterApplicationClasses.
void RegisterModelInfo();
