// The shadow settings' display lists, kept for them by the drawing layer in each GL context.
#include "model/draw/globjecttable.h"
#include "model/options/shadowinfo.h"

// Both lists are filed under this object plus a kind, kModelList or kShadowList. The getter,
// setter and deleter of one list must name the same kind, or one would replace or release the
// other's list.
unsigned CShadowInfo::GetModelDisplayList() const
{
    return CGLObjectTable::Get().GetName(this, CGLObjectTable::kModelList);
}

void CShadowInfo::SetModelDisplayList(unsigned list)
{
    CGLObjectTable::Get().KeepName(this, CGLObjectTable::kModelList, list);
}

unsigned CShadowInfo::GetShadowDisplayList() const
{
    return CGLObjectTable::Get().GetName(this, CGLObjectTable::kShadowList);
}

void CShadowInfo::SetShadowDisplayList(unsigned list)
{
    CGLObjectTable::Get().KeepName(this, CGLObjectTable::kShadowList, list);
}

void CShadowInfo::DeleteModelDisplayList()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kModelList);
}

void CShadowInfo::DeleteShadowDisplayList()
{
    CGLObjectTable::Get().Release(this, CGLObjectTable::kShadowList);
}
