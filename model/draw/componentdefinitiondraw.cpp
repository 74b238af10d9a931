// The GL side of a component definition: the display list its contents were compiled into, kept for
// it by the drawing layer in each GL context.
#include "model/components/componentdefinition.h"
#include "model/draw/globjecttable.h"

unsigned CComponentDefinition::GetDisplayList() const
{
    return CGLObjectTable::Get().GetName(this, CGLObjectTable::kContentsList);
}

void CComponentDefinition::SetDisplayList(unsigned name)
{
    CGLObjectTable::Get().KeepName(this, CGLObjectTable::kContentsList, name);
}

void CComponentDefinition::ReleaseDisplayList()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kContentsList);
}
