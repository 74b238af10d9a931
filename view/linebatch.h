// Lines gathered while a walk draws many of them in one state (the model's edges), drawn as one
// vertex array instead of a begin and end per line. Each line keeps the colour that was current when
// it was added, so the picture is the one the lines drawn one by one would make.
#pragma once

#include <vector>

namespace tavrel::geometry
{
class CPoint3d;
}

class CLineBatch
{
public:
    // Gathers from now on, until as many Stop calls; the current colour is read from OpenGL.
    void Begin();
    bool IsGathering() const { return m_depth > 0; }
    // The current colour of the lines added next, as a byte colour becomes OpenGL's.
    void SetColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
    void Add(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2);
    // Draws what was gathered in the state in force; gathering goes on.
    void Flush();
    // Flushes; the last Stop gathers no more.
    void Stop();

private:
    int m_depth = 0;
    float m_color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Kept from frame to frame: a frame of the same model allocates nothing. Colours are kept per
    // vertex only once the lines differ in colour; lines of one colour draw in the current colour.
    std::vector<float> m_positions;
    std::vector<float> m_colors;
    float m_firstColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Whether a line that repeats the one before in its colour can be left out: where a depth test
    // that lets only nearer fragments through sees it, the repeat changes no pixel. Asked of OpenGL
    // once per batch, as the state holds until the next flush.
    bool m_bStateKnown = false;
    bool m_bSkipsRepeats = false;
};
