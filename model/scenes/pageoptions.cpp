/*
 * Serves one flag and one time as named options, with keys and defaults taken from a ClassState
 * that the objects of a class share. That state may point to a current object; the static
 * accessors read and write its values, or the defaults while there is none. CPageOptions supplies
 * the state for showing and timing the transitions between scenes.
 */
#include "model/scenes/pageoptions.h"

#include <algorithm>

#include "foundation/cexception.h"
#include "foundation/foundationnotifications.h"
#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"

using tavrel::utils::CTypedValue;

// The state is held by reference and must outlive the object. The values are copied, so a default
// changed later reaches an existing object only through ResetToDefaults.
CFlagAndTimeOptions::CFlagAndTimeOptions(ClassState& state)
    : m_state(state), m_bFlag(state.bDefaultFlag), m_time(state.defaultTime)
{
}

CFlagAndTimeOptions::~CFlagAndTimeOptions()
{
    // A clone shares the state, so its end must not unset another object that is the current one.
    if (m_state.pCurrent == this)
        m_state.pCurrent = nullptr;
}

CString CFlagAndTimeOptions::GetName() const
{
    return CString(m_state.name);
}

CString CFlagAndTimeOptions::GetKeyAt(int index) const
{
    if (index == 0)
        return CString(m_state.flagKey);
    if (index == 1)
        return CString(m_state.timeKey);
    return CString();
}

bool CFlagAndTimeOptions::SetValue(const CString& key, const CTypedValue& value)
{
    // Converted into locals first, so that a value that does not convert leaves the option alone.
    bool bConverted = false;
    if (key == CString(m_state.flagKey))
    {
        bool bFlag = false;
        bConverted = value.GetBool(bFlag);
        if (bConverted)
            m_bFlag = bFlag;
    }
    else if (key == CString(m_state.timeKey))
    {
        double time = 0.0;
        bConverted = value.GetDouble(time);
        if (bConverted)
            m_time = time;
    }
    else
    {
        return false;
    }
    if (!bConverted)
    {
        AfxAssertFailedLine(m_state.source, __LINE__, "0");
        return false;
    }
    // Posted after the value is stored, so a listener that reads it back gets the new one.
    OptionProviderChangedData data{this, key};
    CNotificationCenter::GetInstance()->PostNotification(notification::kOptionProviderChanged, &data);
    return true;
}

CTypedValue CFlagAndTimeOptions::GetValue(const CString& key) const
{
    if (key == CString(m_state.flagKey))
        return CTypedValue(m_bFlag);
    if (key == CString(m_state.timeKey))
        return CTypedValue(m_time);
    return CTypedValue();
}

void CFlagAndTimeOptions::ResetToDefaults()
{
    // Takes the defaults as they stand now, which the static setters may have changed since this
    // object was built.
    m_bFlag = m_state.bDefaultFlag;
    m_time = m_state.defaultTime;
}

bool CFlagAndTimeOptions::CurrentFlag(const ClassState& state)
{
    return state.pCurrent != nullptr ? state.pCurrent->m_bFlag : state.bDefaultFlag;
}

double CFlagAndTimeOptions::CurrentTime(const ClassState& state)
{
    return state.pCurrent != nullptr ? state.pCurrent->m_time : state.defaultTime;
}

void CFlagAndTimeOptions::SetCurrentFlag(ClassState& state, bool bFlag)
{
    (state.pCurrent != nullptr ? state.pCurrent->m_bFlag : state.bDefaultFlag) = bFlag;
}

// Without a current object the default itself changes and the next object starts from it: setting
// 2 in place of 1.5 makes a new CPageOptions begin with 2.
void CFlagAndTimeOptions::SetCurrentTime(ClassState& state, double time)
{
    (state.pCurrent != nullptr ? state.pCurrent->m_time : state.defaultTime) = time;
}

// ---- page options

CFlagAndTimeOptions::ClassState CPageOptions::s_state = {
    u"PageOptions", u"ShowTransition", u"TransitionTime", "model/scenes/pageoptions.cpp", true, 1.5, nullptr};

CPageOptions::CPageOptions() : CFlagAndTimeOptions(s_state) {}

CPageOptions* CPageOptions::Clone() const
{
    return new CPageOptions(*this);
}

bool CPageOptions::GetDefaultShowTransition()
{
    return CurrentFlag(s_state);
}

void CPageOptions::SetDefaultShowTransition(bool bShow)
{
    SetCurrentFlag(s_state, bShow);
}

double CPageOptions::GetDefaultTransitionTime()
{
    return CurrentTime(s_state);
}

void CPageOptions::SetDefaultTransitionTime(double seconds)
{
    // A negative time is raised to zero, so -1 is stored as 0.
    SetCurrentTime(s_state, std::max(seconds, 0.0));
}
