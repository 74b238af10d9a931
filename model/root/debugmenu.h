// Whether the application shows its debug menu. The model's drawing adds developer aids only then
// (the two points a selected dimension measures); the view, whose shell services keep the menu's state,
// installs the query as it registers (RegisterViewClasses). A program of the model alone has no menu,
// so the answer there is no.
#pragma once

using DebugMenuQuery = bool (*)();

inline DebugMenuQuery& DebugMenuDisplayedQuery()
{
    static DebugMenuQuery s_query = nullptr;
    return s_query;
}

inline bool IsDebugMenuDisplayedToModel()
{
    return DebugMenuDisplayedQuery() != nullptr && DebugMenuDisplayedQuery()();
}
