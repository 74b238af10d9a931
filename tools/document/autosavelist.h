// The process-wide list of autosave files, kept in the user defaults as whole paths joined by ";".
// Entries compare whole: a path never matches a longer entry that merely contains it.
#pragma once

#include <string>
#include <vector>

namespace autosave_list
{

using Entries = std::vector<std::u16string>;

// The entries of the stored text; an empty text has none, every ";" separates two (maybe empty) ones.
Entries Split(const std::u16string& text);
std::u16string Join(const Entries& entries);
// The index of the first entry equal to the path; -1 for none or an empty path.
int Find(const Entries& entries, const std::u16string& path);
// The index of the first entry that begins with the prefix; -1 for none or an empty prefix.
int FindPrefix(const Entries& entries, const std::u16string& prefix);
// Removes an entry as the stored form always did: a later one with the ";" before it, the first one
// leaving the ";" after it, so that lists written earlier read the same. An index out of range does
// nothing.
void Remove(Entries& entries, int index);

// The list in the user defaults ("AutoSave", "AutoSaveFile").
Entries Read();
void Write(const Entries& entries);

} // namespace autosave_list
