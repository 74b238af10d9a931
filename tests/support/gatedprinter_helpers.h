// A print server that answers only when the test lets it: what it is asked runs on a worker, and the
// test sees the window's thread go on meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/printing/printdestination.h"

class GatedPrintDestination : public platform::RecordingPrintDestination
{
public:
    GatedPrintDestination() : platform::RecordingPrintDestination({"Laser", "Plotter"}) {}
    ~GatedPrintDestination() override
    {
        open();
        openBounds();
    }
    bool submit(const platform::PrintJob& job, std::string& error) override
    {
        wait();
        return platform::RecordingPrintDestination::submit(job, error);
    }
    std::vector<std::string> printerNames() const override
    {
        wait();
        return platform::RecordingPrintDestination::printerNames();
    }
    // The printer's bounds have a gate of their own, which gives way after a while: a caller that asks
    // on the window's thread, where nothing could open it, is seen waiting instead of hanging.
    bool imageableBounds(const std::string& printer, platform::Size paper,
                         platform::Rect& bounds) const override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_opened.wait_for(lock, std::chrono::seconds(10), [this] { return m_bBoundsOpen; });
        }
        return platform::RecordingPrintDestination::imageableBounds(printer, paper, bounds);
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_opened.notify_all();
    }
    void openBounds()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bBoundsOpen = true;
        m_opened.notify_all();
    }

private:
    void wait() const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_bOpen; });
    }
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_opened;
    bool m_bOpen = false;
    bool m_bBoundsOpen = false;
};
