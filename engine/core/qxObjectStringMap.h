#pragma once

#include "engine/core/qxObjectList.h"

namespace Qon::Core
{

// A small map from names to objects kept as two parallel lists: entry i is (the name of
// _names[i], _data[i]). Names are not unique; lookups give the first entry.
class qxObjectStringMap : public qxObject
{
    QX_DECLARE_CLASS(qxObjectStringMap)
public:
    qxObjectStringMap() {}

    void addObject(const char* name, qxObject* object);
    int find(const char* name) const;
    qxObject* findObject(const char* name) const;
    int getCount() const { return _names ? _names->getCount() : 0; }
    qxObject* getObject(int index) const { return _data->get(index); }
    const char* getObjectName(int index) const;
    void removeByIndex(int index);
    qxResult removeByName(const char* name);
    void removeAll();

    static void dazRegisterInitialize();
    static inline qxMetaField* k_names = nullptr;
    static inline qxMetaField* k_data = nullptr;

    qxNamedObjectList* _names;
    qxObjectList* _data;
};

} // namespace Qon::Core
