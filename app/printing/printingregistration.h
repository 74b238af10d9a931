#pragma once

// What this area offers by name: the nibs of the print panel's accessory and of the document setup sheet.
// Called once as the program starts, through RegisterApplicationClasses.
void RegisterPrinting();
