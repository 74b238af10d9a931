#pragma once

// What this area offers by name: the keyboard-shortcut preferences page and its nib. Called once as the
// program starts, through RegisterApplicationClasses.
void RegisterPreferences();
