// CRenderingOptionsTransition: the display settings a scene transition starts from and glides to.
// BlendRenderingOptions writes the colours, the ground transparency and the fog distances mixed at a
// weight into a third set; every other setting of that set is left to the caller.
#pragma once

class CRenderingOptions;

class CRenderingOptionsTransition
{
public:
    // Private copies, made without undo: they never belong to the model.
    CRenderingOptionsTransition(const CRenderingOptions& from, const CRenderingOptions& to);
    ~CRenderingOptionsTransition();
    CRenderingOptionsTransition(const CRenderingOptionsTransition&) = delete;
    CRenderingOptionsTransition& operator=(const CRenderingOptionsTransition&) = delete;

    CRenderingOptions* m_pFrom;
    CRenderingOptions* m_pTo;
};

// Weight 0 gives the starting values, 1 the target values; w lies in [0, 1].
void BlendRenderingOptions(const CRenderingOptionsTransition& t, double w, CRenderingOptions* out);
