// Lists of plain pointers to the model's edges and faces, which the edge and face groups draw.
// The elements are opaque to the engine: pointer-sized, never followed, counted or written as
// objects. A scene file holds no elements, so a list read from one is empty.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/korvanta/VorthexExtLibrary.h"

class CEdge;
class CFace;

namespace Qon::korvanta
{

// The list form shared by both: its data holds raw pointers and stays out of scene files.
template <class T> class ModelPointerList : public Core::qxTDataList<T*>
{
public:
    ModelPointerList() {}
    // A list finished from a scene file (atCreation false) drops whatever the file gave it.
    void userResetFields(bool atCreation) override
    {
        Core::qxTDataList<T*>::userResetFields(atCreation);
        if (!atCreation)
        {
            this->setCapacity(0, (int)sizeof(T*));
            this->_count = 0;
        }
    }
};

class EdgeList : public ModelPointerList<CEdge>
{
    QX_DECLARE_KORVANTA_CLASS(EdgeList)
public:
    EdgeList() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;
};

class FaceList : public ModelPointerList<CFace>
{
    QX_DECLARE_KORVANTA_CLASS(FaceList)
public:
    FaceList() {}
    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_data = nullptr;
};

} // namespace Qon::korvanta
