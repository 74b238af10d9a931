#pragma once

// What this area offers by name: the screen-image, display, fog, scenes and shadow inspectors with their
// nibs, and the text and dimension pages. Called once as the program starts, through
// RegisterApplicationClasses.
void RegisterInspectors();
