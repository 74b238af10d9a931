// IAccessorMethods / CAccessorMethods: one getter and setter pair of a settings class, reached by key
// name through the class's static key map and exchanged as typed values; CKeyedSettings gives a class
// the map and the access by key. The rendering options and the shadow settings keep their named
// settings this way.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "foundation/CString.h"
#include "foundation/cexception.h"
#include "foundation/color.h"
#include "foundation/typedvalue.h"
#include "geometry/unitvector3d.h"
#include "model/scenes/sunpositionfinder.h"

template <class Owner> class IAccessorMethods
{
public:
    virtual tavrel::utils::CTypedValue GetValue(const Owner& owner) const = 0;
    // False when there is no setter or the value does not convert to the setting's type.
    virtual bool SetValue(Owner& owner, const tavrel::utils::CTypedValue& value) const = 0;
    virtual ~IAccessorMethods() = default;
};

// How a setting's type travels as a typed value.
template <class T> struct CAccessorValue;

template <> struct CAccessorValue<int>
{
    static tavrel::utils::CTypedValue Make(int v) { return tavrel::utils::CTypedValue(v); }
    static bool Take(const tavrel::utils::CTypedValue& tv, int& v) { return tv.GetInt(v); }
};

template <> struct CAccessorValue<bool>
{
    static tavrel::utils::CTypedValue Make(bool v) { return tavrel::utils::CTypedValue(v); }
    static bool Take(const tavrel::utils::CTypedValue& tv, bool& v) { return tv.GetBool(v); }
};

template <> struct CAccessorValue<double>
{
    static tavrel::utils::CTypedValue Make(double v) { return tavrel::utils::CTypedValue(v); }
    static bool Take(const tavrel::utils::CTypedValue& tv, double& v) { return tv.GetDouble(v); }
};

template <> struct CAccessorValue<tavrel::utils::CColor>
{
    static tavrel::utils::CTypedValue Make(tavrel::utils::CColor v) { return tavrel::utils::CTypedValue(v); }
    static bool Take(const tavrel::utils::CTypedValue& tv, tavrel::utils::CColor& v)
    {
        return tv.GetColorValue(v);
    }
};

template <> struct CAccessorValue<CString>
{
    static tavrel::utils::CTypedValue Make(const CString& v) { return tavrel::utils::CTypedValue(v); }
    static bool Take(const tavrel::utils::CTypedValue& tv, CString& v) { return tv.GetString(v); }
};

template <> struct CAccessorValue<tavrel::geometry::CUnitVector3d>
{
    static tavrel::utils::CTypedValue Make(const tavrel::geometry::CUnitVector3d& v)
    {
        return tavrel::utils::CTypedValue(v);
    }
    static bool Take(const tavrel::utils::CTypedValue& tv, tavrel::geometry::CUnitVector3d& v)
    {
        return tv.GetUnitVector3d(v);
    }
};

template <> struct CAccessorValue<CLocalTime>
{
    static tavrel::utils::CTypedValue Make(CLocalTime v)
    {
        tavrel::utils::CTypedValue tv;
        tv.SetTime(static_cast<time_t>(v.GetTime()));
        return tv;
    }
    // A local time is stored in 32 bits: a time past January 2038 has no value and is refused.
    static bool Take(const tavrel::utils::CTypedValue& tv, CLocalTime& v)
    {
        time_t t = 0;
        if (!tv.GetTime(t))
            return false;
        const bool bFits = t >= INT32_MIN && t <= INT32_MAX;
        KV_ASSERT(bFits);
        if (!bFits)
            return false;
        v = CLocalTime(static_cast<int32_t>(t));
        return true;
    }
};

// T is the setting's type; the getter answers Get, the setter takes Arg (plain or const reference).
template <class Owner, class T, class Get = T, class Arg = T>
class CAccessorMethods : public IAccessorMethods<Owner>
{
public:
    using Getter = Get (Owner::*)() const;
    using Setter = void (Owner::*)(Arg);

    CAccessorMethods(Getter getter, Setter setter) : m_getter(getter), m_setter(setter) {}

    tavrel::utils::CTypedValue GetValue(const Owner& owner) const override
    {
        if (m_getter == nullptr)
            return tavrel::utils::CTypedValue();
        return CAccessorValue<T>::Make((owner.*m_getter)());
    }

    bool SetValue(Owner& owner, const tavrel::utils::CTypedValue& value) const override
    {
        if (m_setter == nullptr)
            return false;
        T converted{};
        if (!CAccessorValue<T>::Take(value, converted))
            return false;
        (owner.*m_setter)(converted);
        return true;
    }

private:
    Getter m_getter;
    Setter m_setter;
};

// The key map of a settings class: key name (ordered byte-wise) to its accessor, one static instance
// per class, filled on first use and deleted with its accessors at program exit.
template <class Owner> class CAccessorMap
{
public:
    using Entries = std::map<std::string, std::unique_ptr<IAccessorMethods<Owner>>>;

    bool IsEmpty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    typename Entries::const_iterator begin() const { return m_entries.begin(); }
    typename Entries::const_iterator end() const { return m_entries.end(); }

    // A key added again replaces its accessor.
    template <class T, class Get = T, class Arg = T>
    void Add(const char* key, Get (Owner::*getter)() const, void (Owner::*setter)(Arg))
    {
        m_entries[key] = std::make_unique<CAccessorMethods<Owner, T, Get, Arg>>(getter, setter);
    }
    template <class T> void AddReadOnly(const char* key, T (Owner::*getter)() const)
    {
        m_entries[key] = std::make_unique<CAccessorMethods<Owner, T>>(getter, nullptr);
    }

    // The empty value for an unknown key.
    tavrel::utils::CTypedValue GetValue(const Owner& owner, const char* key) const
    {
        const auto it = key != nullptr ? m_entries.find(key) : m_entries.end();
        return it != m_entries.end() ? it->second->GetValue(owner) : tavrel::utils::CTypedValue();
    }
    // False for an unknown key, a read-only one, or a value that does not convert.
    bool SetValue(Owner& owner, const char* key, const tavrel::utils::CTypedValue& value) const
    {
        const auto it = key != nullptr ? m_entries.find(key) : m_entries.end();
        return it != m_entries.end() && it->second->SetValue(owner, value);
    }

private:
    Entries m_entries;
};

// The by-key side of a settings class: its key map, filled once by the class's own table
// (Owner::BuildAccessorMap, which adds to Accessors()), and typed reads and writes by key name.
template <class Owner> class CKeyedSettings
{
public:
    using AccessorMap = CAccessorMap<Owner>;

    static const AccessorMap& GetAccessorMap()
    {
        Owner::BuildAccessorMap();
        return Accessors();
    }
    // The empty value for an unknown key.
    tavrel::utils::CTypedValue GetValue(const char* key) const
    {
        return GetAccessorMap().GetValue(static_cast<const Owner&>(*this), key);
    }
    // False for an unknown key, a read-only one, or a value that does not convert.
    bool SetValue(const char* key, const tavrel::utils::CTypedValue& value)
    {
        return GetAccessorMap().SetValue(static_cast<Owner&>(*this), key, value);
    }

protected:
    // Deleted with every accessor at program exit.
    static AccessorMap& Accessors()
    {
        static AccessorMap s_map;
        return s_map;
    }
};
