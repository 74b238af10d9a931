#include "model/components/componentcs.h"

#include "model/components/componentdefinition.h"

CComponentCS::CComponentCS(double ribbonWidth, int axisPixels, bool bGlued, bool bDepthTest, bool bRibbons)
    : m_axisPixels(axisPixels), m_bGlued(bGlued), m_bDepthTest(bDepthTest), m_bRibbons(bRibbons),
      m_ribbonWidth(ribbonWidth)
{
}

CComponentCS::~CComponentCS() = default;

void CComponentCS::Reset()
{
    m_axisPixels = 0;
    m_bGlued = false;
    m_bDepthTest = true;
    m_bRibbons = false;
    m_ribbonWidth = 1.0 / 15.0;
    m_bShowBounds = false;
}

void PostComponentNotification(int kind, CComponentDefinition* pDefinition, CComponentInstance* pInstance)
{
    CComponentDefinition::Notify(kind, pDefinition, pInstance);
}
