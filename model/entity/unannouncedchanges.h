// Changes to objects that no model holds (the working topology a hidden-line run makes and takes down
// by the million): counted and recorded as any change, but announced to no one while a scope lasts on
// its thread, as a read's links are. A model window's scene would otherwise hear of every one.
#pragma once

#include "model/entity/entity.h"

class CUnannouncedChanges
{
public:
    CUnannouncedChanges() = default;
    CUnannouncedChanges(const CUnannouncedChanges&) = delete;
    CUnannouncedChanges& operator=(const CUnannouncedChanges&) = delete;

private:
    CReadLinks m_held;
};
