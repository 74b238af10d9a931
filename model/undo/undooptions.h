// CUndoOptions: the record an undo operation keeps of one of the model's option providers (units,
// scene transitions, the slideshow), which are values of the model but no entities. It keeps the
// provider's values from before the operation; undo and redo exchange them with the live ones.
#pragma once

#include <memory>

#include "foundation/CString.h"

class CKorvantaModel;
class COptionsProvider;

class CUndoOptions
{
public:
    // Keeps a copy of the provider's values as they are now.
    CUndoOptions(CKorvantaModel* pModel, const COptionsProvider& provider);
    ~CUndoOptions();
    CUndoOptions(CUndoOptions&&) noexcept;
    CUndoOptions& operator=(CUndoOptions&&) noexcept;

    const CString& GetProviderName() const { return m_name; }
    // The kept values and the live provider's differ.
    bool HasChanged() const;
    // The live provider of the model (found by name: the model may have replaced its providers) takes
    // the kept values, each through its own setter so its readers hear of it, and the values it had are
    // kept instead. Undo and redo alike.
    void Exchange();

private:
    COptionsProvider* Live() const;

    CKorvantaModel* m_pModel;
    CString m_name;
    std::unique_ptr<COptionsProvider> m_pKept;
};
