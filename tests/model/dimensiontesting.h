// The fixture the dimension tests share: the model's dimension style with the test fonts, and a
// recording view looking down the z axis with display settings of its own.
#pragma once

#include <gtest/gtest.h>

#include "model/dimensionstyle.h"
#include "model/renderingoptions.h"
#include "model/undomanager.h"
#include "model/viewdefinition.h"
#include "platform/fonts.h"
#include "tests/model/model_helpers.h"
#include "tests/support/recordingview_helpers.h"

class DimensionTestBase : public ::ModelTest
{
protected:
    void SetUp() override
    {
        ::ModelTest::SetUp();
        g_bUndoRecording = false;
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        m_pStyle = m_pModel->GetDimensionStyle();
        m_view.answers.pModel = m_pModel;
        m_view.answers.pRenderingOptions = &m_options;
        m_definition.SetViewportSize(800, 600);
        m_definition.SetEyeTargetUp(tavrel::geometry::CPoint3d(0, 0, 10), tavrel::geometry::CPoint3d(0, 0, 0),
                                    tavrel::geometry::CVector3d(0, 1, 0));
        m_view.answers.pViewDefinition = &m_definition;
    }
    void TearDown() override
    {
        g_bUndoRecording = true;
        ::ModelTest::TearDown();
    }

    CDimensionStyle* m_pStyle = nullptr;
    CRenderingOptions m_options;
    CViewDefinition m_definition;
    kvtest::RecordingView m_view;
};
