// A program of the core alone with a drawing member that nobody wrote: a face whose Draw override is
// declared and never defined. Its link must fail, naming the member (the ctest entry
// model.drawing_member_without_body builds it). Were drawing members weak, it would link, and the
// first frame through the face's table would call address 0.
#include "model/entity/drawlayer.h"
#include "model/topology/face.h"

class CUnwrittenFace : public CFace
{
public:
    // Defined below, so that the class's table of virtual members is emitted here.
    void Erase() override;
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
};

void CUnwrittenFace::Erase()
{
    CFace::Erase();
}

int main()
{
    CUnwrittenFace face;
    return HasDrawingLayer() ? 1 : 0;
}
