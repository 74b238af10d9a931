// The application's option sets: one prototype of each registered at start, and the units defaults
// handed to theirs whenever the preferences change them.
#include "foundation/unitsoptions.h"

#include <memory>

#include "model/options/namedoptions.h"
#include "model/options/optionsmanager.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/slideshowoptions.h"

// One registration for all, since the model file keeps the option sets in registration order. Every
// model's manager clones the prototypes, so each model gets its own empty named options.
void COptionsManager::RegisterApplicationPrototypes()
{
    if (GetInstance() != nullptr)
        return;
    RegisterPrototype(new CPageOptions);
    RegisterPrototype(new CSlideshowOptions);
    RegisterProvider(new CUnitsOptions);
    RegisterPrototype(new CNamedOptions);
}

namespace
{

[[maybe_unused]] const bool s_bRegistered = []
{
    COptionsManager::RegisterApplicationPrototypes();
    return true;
}();

} // namespace

void CUnitsOptions::StoreDefaults()
{
    if (s_pCurrent != nullptr)
    {
        Defaults() = s_pCurrent->m_values;
        COptionsManager::ApplyProvider(s_pCurrent);
        return;
    }
    std::unique_ptr<CUnitsOptions> pDefaults(new CUnitsOptions);
    COptionsManager::ApplyProvider(pDefaults.get());
}
