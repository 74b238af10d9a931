#pragma once

// What this area offers: the model window's class, which every document's window controller is made
// of, the tool palette's nib and the value transformers of the model window's indicators. Called as
// the program starts, through RegisterApplicationClasses; a program that makes documents without the
// application's start-up (a fuzzer, the tests) makes this call itself before its first document.
// Registering again replaces the same entries.
void RegisterModelWindow();
