// A fixture for tests that print a document: each test has an untitled document showing in its window,
// a square face in its model, a virtual clock, and a recording printer in place of any real one.
#pragma once

#include <memory>

#include "platform/base/clock.h"
#include "platform/printing/printdestination.h"
#include "tests/support/document_helpers.h"

class KorvantaDocument;

class PrintingDocumentTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    bool HasModelView() const;

    platform::VirtualClockScope m_clock;
    KorvantaDocument* m_pDocument = nullptr;
    platform::RecordingPrintDestination* m_pRecorder = nullptr;
    std::unique_ptr<platform::PrintDestination> m_previousDestination;
};
