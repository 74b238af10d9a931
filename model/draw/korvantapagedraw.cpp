// The scene base's side towards the view: the transition it supplies.
#include "model/scenes/korvantapage.h"

CPageTransition* CKorvantaPage::CreateTransition(ISketchView*, CKorvantaPage*)
{
    return nullptr;
}
