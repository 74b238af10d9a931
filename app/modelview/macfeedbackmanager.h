// Fast feedback of a model window: a tool's rubber band or highlighted point appears and vanishes
// without a redraw of the model. Before feedback is drawn over the presented frame, the pixels under it
// are saved; erasing the feedback puts them back. The drawables here have no auxiliary buffers, so the
// saved rectangle is kept in memory.
#pragma once

#include <vector>

#include "foundation/datatypes.h"

namespace tavrel::geometry
{
class CPoint3d;
} // namespace tavrel::geometry

class CMacKorvantaView;

class IFeedbackManager
{
public:
    virtual ~IFeedbackManager() = default;
    // Puts back what the last save took and forgets the damage; always true.
    virtual bool RestoreDamage() = 0;
    // The square of about size pixels around the point's projection.
    virtual void AddDamageAround(const tavrel::geometry::CPoint3d& point, int size) = 0;
    virtual void AddDamage(const RECT* pRect) = 0;
    // Screen coordinates with the origin at the top left.
    virtual void AddDamageBox(double minX, double maxX, double minY, double maxY) = 0;
    virtual void AddDamageSegment(const tavrel::geometry::CPoint3d& start,
                                  const tavrel::geometry::CPoint3d& end) = 0;
    // Keeps the pixels of the presented frame under the damage; the damage stays.
    virtual void SaveDamage() = 0;
    // No damage, nothing saved; GL reads the presented frame and draws into the back buffer.
    virtual void Reset() = 0;
};

class CMacFeedbackManager : public IFeedbackManager
{
public:
    explicit CMacFeedbackManager(CMacKorvantaView* pView);

    bool RestoreDamage() override;
    void AddDamageAround(const tavrel::geometry::CPoint3d& point, int size) override;
    void AddDamage(const RECT* pRect) override;
    void AddDamageBox(double minX, double maxX, double minY, double maxY) override;
    void AddDamageSegment(const tavrel::geometry::CPoint3d& start,
                          const tavrel::geometry::CPoint3d& end) override;
    void SaveDamage() override;
    void Reset() override;

    // View pixels, origin at the top left; all 0 when nothing is damaged.
    const RECT& GetDamage() const { return m_rect; }

private:
    RECT m_rect = {0, 0, 0, 0};
    CMacKorvantaView* m_pView;
    // What SaveDamage read: the part of the damage inside the drawable, in GL window coordinates
    // (origin at the bottom left), and its RGBA rows, bottom row first.
    int m_savedX = 0;
    int m_savedY = 0;
    int m_savedWidth = 0;
    int m_savedHeight = 0;
    std::vector<unsigned char> m_saved;
};
