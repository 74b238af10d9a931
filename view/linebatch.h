// Lines gathered while a walk draws many of them in one state (the model's edges), drawn as one
// vertex array per width instead of a begin and end per line. Each line keeps the colour that was
// current when it was added, so the picture is the one the lines drawn one by one would make.
#pragma once

#include <cstddef>
#include <vector>

namespace tavrel::geometry
{
class CPoint3d;
}

class CLineBatch
{
public:
    // Gathers from now on, until as many Stop calls; the current colour and width are read from OpenGL.
    void Begin();
    bool IsGathering() const { return m_depth > 0; }
    // The current colour of the lines added next, as a byte colour becomes OpenGL's.
    void SetColor(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
    // The width of the lines added next. What was gathered is drawn first unless its lines may wait to
    // be drawn with the others of their width.
    void SetWidth(float width);
    void Add(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2);
    // Draws what was gathered in the state in force; gathering goes on.
    void Flush();
    // Flushes; the last Stop gathers no more.
    void Stop();

private:
    // The lines of one width, in the order they were added.
    struct Lines
    {
        float width = 1.0f;
        std::vector<float> positions;
    };

    bool IsEmpty() const;
    // Asks OpenGL once per batch what the state lets the batch do; it holds until the next flush.
    void LearnState();

    int m_depth = 0;
    float m_color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_width = 1.0f;
    // Kept from frame to frame: a frame of the same model allocates nothing. One entry per width met
    // since the batch was last drawn, in the order met; the lines of m_current are added to.
    std::vector<Lines> m_lines;
    size_t m_used = 0;
    size_t m_current = 0;
    // Colours are kept per vertex only once the lines differ in colour; lines of one colour draw in
    // the current colour. Lines of several colours are gathered at one width only.
    std::vector<float> m_colors;
    float m_firstColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool m_bStateKnown = false;
    // Whether a line that repeats the one before in its colour can be left out: where a depth test
    // that lets only nearer fragments through sees it, the repeat changes no pixel.
    bool m_bSkipsRepeats = false;
    // Whether lines of one colour may be drawn in any order: where nothing blends, stencils, fogs,
    // lights, textures or combines them and the depth test keeps the nearest (or the farthest)
    // fragment, every pixel ends in that colour at the same depth whichever line came first.
    bool m_bOrderFree = false;
};
