// Base of the bitmap filters: from a source into a destination, or in place.
#pragma once

class PLBmp;
class PLBmpBase;

class PLFilter
{
public:
    PLFilter(const PLFilter&) = delete;
    PLFilter& operator=(const PLFilter&) = delete;
    virtual ~PLFilter();

    // Replaces dst by the filtered source; source and destination must differ.
    virtual void Apply(PLBmpBase* src, PLBmp* dst) const = 0;
    // The bitmap is left unchanged when the filter throws.
    virtual void ApplyInPlace(PLBmp* bmp) const;

protected:
    PLFilter();
};
