#pragma once

// What this area offers by name: the import panels that importers make by class name, with their nibs, and
// the import accessory's nib. Called once as the program starts, through RegisterApplicationClasses.
void RegisterPlugins();
