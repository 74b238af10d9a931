// A plug-in library that needs a function nothing defines: it cannot be loaded with every symbol
// bound at once.
#include "app/plugins/kvrplugin.h"

extern "C"
{
    void KvTestNowhere();
    KvrPluginClass* Unresolved()
    {
        KvTestNowhere();
        return nullptr;
    }
}
