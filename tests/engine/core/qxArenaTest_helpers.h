/*
 * Redirects the engine's process-wide report handler into a vector of strings for the length of a
 * test. The capture object installs its own handler when built and puts the earlier one back when
 * destroyed. The fixture ties that lifetime to SetUp and TearDown, so a test only asks whether
 * some text was reported.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/qxReportHandler.h"

// Collects the engine's reports into a list instead of printing them, while it lives.
class qxReportCapture
{
public:
    explicit qxReportCapture(std::vector<std::string>& into)
    {
        sink() = &into;
        _saved = Qon::Core::qxReportHandler::_Handler;
        Qon::Core::qxReportHandler::_Handler = &capture;
    }
    ~qxReportCapture()
    {
        Qon::Core::qxReportHandler::_Handler = _saved;
        sink() = nullptr;
    }
    static bool contains(const std::vector<std::string>& texts, const std::string& part)
    {
        for (const std::string& text : texts)
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    // The handler is a plain function pointer with no object behind it, so the static capture
    // function finds the list here. One static serves every capture, so keep only one alive at a
    // time.
    static std::vector<std::string>*& sink()
    {
        static std::vector<std::string>* collected = nullptr;
        return collected;
    }
    static int capture(Qon::Core::qxReportHandler::ReportType, const char* text)
    {
        if (sink())
            sink()->push_back(text);
        return 0;
    }
    Qon::Core::qxReportHandler::HandlerFunction _saved;
};

// A fixture that collects the engine's reports.
class ArenaReports : public testing::Test
{
protected:
    void SetUp() override { _capture = std::make_unique<qxReportCapture>(reports); }
    void TearDown() override { _capture.reset(); }
    bool reported(const std::string& part) const { return qxReportCapture::contains(reports, part); }

    std::vector<std::string> reports;

private:
    std::unique_ptr<qxReportCapture> _capture;
};
