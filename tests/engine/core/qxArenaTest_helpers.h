#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/qxReportHandler.h"

// A fixture that collects the engine's reports instead of printing them.
class ArenaReports : public testing::Test {
protected:
    void SetUp() override {
        sink() = &reports;
        saved = Qon::Core::qxReportHandler::_Handler;
        Qon::Core::qxReportHandler::_Handler = &capture;
    }
    void TearDown() override {
        Qon::Core::qxReportHandler::_Handler = saved;
        sink() = nullptr;
    }
    bool reported(const std::string& part) const {
        for (const std::string& text : reports)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> reports;

private:
    static std::vector<std::string>*& sink() {
        static std::vector<std::string>* collected = nullptr;
        return collected;
    }
    static int capture(Qon::Core::qxReportHandler::ReportType, const char* text) {
        if (sink()) sink()->push_back(text);
        return 0;
    }
    Qon::Core::qxReportHandler::HandlerFunction saved = nullptr;
};
