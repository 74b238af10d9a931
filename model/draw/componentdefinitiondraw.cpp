// The GL side of a component definition: the display list its contents were compiled into.
#include <GL/gl.h>

#include "model/components/componentdefinition.h"

void CComponentDefinition::ReleaseDisplayList()
{
    glDeleteLists(m_displayList, 1);
    m_displayList = 0;
}
