#pragma once

// What this area offers by name: the colour well, the colour panel's picker and its nib, the material
// colours, the colour editor's nib and the conversions of material files. Called once as the program
// starts, through RegisterApplicationClasses.
void RegisterColors();
