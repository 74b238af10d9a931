// Typed reads and writes of the engine's ini registry, with 2-, 3- and 4-vectors stored as text
// ("<x,y,z>", six decimals). The getters answer true when the key exists and parses; otherwise
// the scalar forms give the default, the vector forms leave the value as it was (keeping the
// components scanned before a parse failure), and with `create` a missing key is written with the
// default.
#pragma once

#include "engine/core/qxSmartPointer.h"
#include "engine/core/qxStringRef.h"
#include "engine/math/qxVec.h"

namespace Qon::Core
{
class qxRegistry;
class qxStringObj;
class qxStringRefList;
} // namespace Qon::Core

namespace Qon::Utils
{

bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key, int& value,
                        int defaultValue, bool create);
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key, float& value,
                        float defaultValue, bool create);
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key, bool& value,
                        bool defaultValue, bool create);
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key, Core::qxStringRef& value,
                        const char* defaultValue, bool create);
// The text in a string object: the one held, or a new one in the current pool when none is held.
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key,
                        qxSmartPointer<Core::qxStringObj>& value, const char* defaultValue, bool create);
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key,
                        Core::qxStringRefList* values, bool create);

bool qxSetRegistryValue(Core::qxRegistry* registry, int section, const char* key, int value);
bool qxSetRegistryValue(Core::qxRegistry* registry, int section, const char* key, float value);
bool qxSetRegistryValue(Core::qxRegistry* registry, int section, const char* key, const char* value);
bool qxSetRegistryValue(Core::qxRegistry* registry, int section, const char* key, bool value);

bool qxSetRegistryValue(Core::qxRegistry* registry, int section, const char* key, const Math::qxVec2f& value);
bool qxSetRegistryValue(Core::qxRegistry* registry, int section, const char* key, const Math::qxVec3f& value);
bool qxSetRegistryValue(Core::qxRegistry* registry, int section, const char* key, const Math::qxVec4f& value);
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key, Math::qxVec2f& value,
                        const Math::qxVec2f& defaultValue, bool create);
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key, Math::qxVec3f& value,
                        const Math::qxVec3f& defaultValue, bool create);
bool qxGetRegistryValue(Core::qxRegistry* registry, int section, const char* key, Math::qxVec4f& value,
                        const Math::qxVec4f& defaultValue, bool create);

} // namespace Qon::Utils
