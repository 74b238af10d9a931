// The option sets that steer scenes: CPageOptions ("PageOptions": whether scene changes animate and
// how long a transition takes) and, in slideshowoptions.h, CSlideshowOptions. Both are a flag and a
// time in seconds kept by the model's options manager; static accessors answer for the options of the
// active model, or for the built-in defaults when no model made its options current.
#pragma once

#include "foundation/optionsprovider.h"

// A flag and a time under two keys. Each derived class keeps its own defaults and current instance.
class CFlagAndTimeOptions : public COptionsProvider
{
public:
    // What one option-set class shares among its instances.
    struct ClassState
    {
        const char16_t* name;
        const char16_t* flagKey;
        const char16_t* timeKey;
        const char* source; // named by the conversion assertion
        bool bDefaultFlag;
        double defaultTime;
        CFlagAndTimeOptions* pCurrent;
    };

    // Stops being current when it was.
    ~CFlagAndTimeOptions() override;
    CFlagAndTimeOptions& operator=(const CFlagAndTimeOptions&) = delete;

    CString GetName() const override;
    int GetCount() const override { return 2; }
    CString GetKeyAt(int index) const override;
    // Converts without clamping; a value that does not convert changes nothing and answers false.
    // A change posts "Option Provider Changed".
    bool SetValue(const CString& key, const tavrel::utils::CTypedValue& value) override;
    tavrel::utils::CTypedValue GetValue(const CString& key) const override;
    bool IsStoredInModel(const CString&) const override { return true; }
    bool IsStoredInPreferences(const CString&) const override { return true; }
    void ResetToDefaults() override;
    void Apply() override { MakeCurrent(); }
    void MakeCurrent() { m_state.pCurrent = this; }

    bool GetFlag() const { return m_bFlag; }
    double GetTime() const { return m_time; }

protected:
    explicit CFlagAndTimeOptions(ClassState& state);
    CFlagAndTimeOptions(const CFlagAndTimeOptions& other) = default;

    // The current instance's value, else the class's default.
    static bool CurrentFlag(const ClassState& state);
    static double CurrentTime(const ClassState& state);
    static void SetCurrentFlag(ClassState& state, bool bFlag);
    static void SetCurrentTime(ClassState& state, double time);

private:
    ClassState& m_state;
    bool m_bFlag;
    double m_time;
};

class CPageOptions : public CFlagAndTimeOptions
{
public:
    CPageOptions();
    CPageOptions* Clone() const override;

    static bool GetDefaultShowTransition();
    static void SetDefaultShowTransition(bool bShow);
    static double GetDefaultTransitionTime();
    // A negative time is stored as 0.
    static void SetDefaultTransitionTime(double seconds);

private:
    CPageOptions(const CPageOptions& other) = default;

    static ClassState s_state;
};
