// The units options' place among the application's option sets: one prototype registered at start,
// and the defaults handed to it whenever the preferences change them.
#include "common/utils/unitsoptions.h"

#include <memory>

#include "model/optionsmanager.h"

namespace {

[[maybe_unused]] const bool s_bRegistered = (COptionsManager::RegisterPrototype(new CUnitsOptions), true);

} // namespace

void CUnitsOptions::StoreDefaults()
{
    if (s_pCurrent != nullptr) {
        Defaults() = s_pCurrent->m_values;
        COptionsManager::UpdatePrototype(s_pCurrent);
        return;
    }
    std::unique_ptr<CUnitsOptions> pDefaults(new CUnitsOptions);
    COptionsManager::UpdatePrototype(pDefaults.get());
}
