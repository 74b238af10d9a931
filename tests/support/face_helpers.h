// A fixture for tests of face display, drawing, picking, shadows and export: faces and edges built
// by corner lists inside the active model's root component (so they find the model and go with it),
// materials, and a recording view that draws with the fixture's rendering options and looks down
// the z axis from above.
#pragma once

#include <gtest/gtest.h>

#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "tests/support/facemodel_helpers.h"
#include "tests/support/recordingview_helpers.h"

namespace kvtest
{

class FaceViewTest : public FaceModelTest
{
public:
    void SetUp() override
    {
        FaceModelTest::SetUp();
        view.answers.pRenderingOptions = &options;
        view.answers.pModel = m_pModel;
        view.answers.pViewDefinition = &viewDefinition;
    }

    CRenderingOptions options;
    CViewDefinition viewDefinition{P(0, 0, 10), P(0, 0, 0), tavrel::geometry::CVector3d(0, 1, 0)};
    RecordingView view;
};

} // namespace kvtest
