// The fixture the dimension tests share: the model's dimension style with the test fonts, and a
// recording view looking down the z axis with display settings of its own.
#pragma once

#include <gtest/gtest.h>

#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionstyle.h"
#include "model/undo/undomanager.h"
#include "platform/text/fonts.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/model_helpers.h"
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

    // Points a GL view from the eye at the target (y up), with a view definition of the same camera and
    // the model's display settings.
    void LookAt(kvtest::GLTestView& view, CViewDefinition& definition, const tavrel::geometry::CPoint3d& eye,
                const tavrel::geometry::CPoint3d& target)
    {
        view.SetCamera(eye, target, tavrel::geometry::CVector3d(0, 1, 0), 45.0);
        definition.SetViewportSize(view.Width(), view.Height());
        definition.SetEyeTargetUp(eye, target, tavrel::geometry::CVector3d(0, 1, 0));
        view.answers.pViewDefinition = &definition;
        view.answers.pModel = m_pModel;
        view.answers.pRenderingOptions = &m_options;
    }

    // Whether the pixel of the point, or one beside it, differs from the background.
    static bool InkNear(kvtest::GLTestView& view, const tavrel::geometry::CPoint3d& point,
                        tavrel::utils::CColor background)
    {
        tavrel::geometry::CPoint3d screen;
        if (!view.ModelToScreen(point, &screen))
            return false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (view.ReadPixel(static_cast<int>(screen.m_x) + dx, static_cast<int>(screen.m_y) + dy) !=
                    background)
                    return true;
        return false;
    }

    // The view's own display settings are no part of the model: made with no undo recording, before
    // the set-up turns it off for the test.
    CUndoSuspend m_noUndoWhileMade{true};
    CDimensionStyle* m_pStyle = nullptr;
    CRenderingOptions m_options;
    CViewDefinition m_definition;
    kvtest::RecordingView m_view;
};
