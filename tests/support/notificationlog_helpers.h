// What a test hears of the notification centre: one notification's notices, while the listener lives.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "foundation/notificationcenter.h"

namespace kvtest
{

// Keeps, notice by notice, what `read` makes of the data each notice of `name` carries.
template <class Data, class Value> class NotificationValues : public IObserver
{
public:
    NotificationValues(const char* name, std::function<Value(Data*)> read) : m_read(std::move(read))
    {
        CNotificationCenter::GetInstance()->AddObserver(name, this);
    }
    ~NotificationValues() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override { values.push_back(m_read(static_cast<Data*>(data))); }

    std::vector<Value> values;

private:
    std::function<Value(Data*)> m_read;
};

// The data pointers of one notification's notices.
class NotificationLog : public NotificationValues<void, void*>
{
public:
    explicit NotificationLog(const char* name) : NotificationValues(name, [](void* data) { return data; }) {}
    int count() const { return static_cast<int>(values.size()); }
};

} // namespace kvtest
