// Face fills gathered while a walk draws many faces in one state, drawn from the arrays their owners
// keep in as few calls as the order allows instead of a begin and end per face. A change of the state
// they were gathered under draws them first, so the picture is the one the faces drawn one by one make.
#pragma once

#include <vector>

struct FaceFill;

class CFaceBatch
{
public:
    void Begin() { m_bGathering = true; }
    bool IsGathering() const { return m_bGathering; }
    // Fills of other arrays draw what was gathered before them first.
    void Add(const FaceFill& fill);
    // Draws what was gathered in the state in force; gathering goes on.
    void Flush();
    // Flushes and gathers no more.
    void Stop();

private:
    // Indices from first on, naming corners from firstVertex to lastVertex.
    struct Run
    {
        int first;
        int count;
        int firstVertex;
        int lastVertex;
    };

    bool m_bGathering = false;
    const float* m_pPositions = nullptr;
    const float* m_pNormals = nullptr;
    const unsigned* m_pIndices = nullptr;
    // A fill that follows the one before in the arrays lengthens its run. Kept from frame to frame: a
    // frame of the same model allocates nothing.
    std::vector<Run> m_runs;
};
