/*
 * Checks that a new ModelMetadata record starts empty and that TakeModelProperties fills it from
 * the model's property set, where the contributors arrive through the model and the other values
 * are written directly.
 */
#include "model/root/modelmetadata.h"

#include <gtest/gtest.h>

#include "foundation/typedvalue.h"
#include "model/entity/attributenamed.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CTypedValue;

using ModelMetadataTest = ModelTest;

TEST_F(ModelMetadataTest, TakesTheNewestContributorFirstAndEmptiesNullTexts)
{
    {
        ModelMetadata fresh;
        EXPECT_EQ(fresh.m_pThumbnail, nullptr);
        EXPECT_EQ(fresh.m_pPreview, nullptr);
        EXPECT_FALSE(fresh.m_isDynamic);
    }
    CUndoSuspend suspend(true);
    CAttributeNamed* pProperties = m_pModel->GetModelProperties();
    // A second call must answer the same object, or the values written through the pointer would
    // not join the contributors that the model adds.
    EXPECT_EQ(m_pModel->GetModelProperties(), pProperties);
    m_pModel->AddModelContributor(u"a", u"A");
    m_pModel->AddModelContributor(u"b", u"B");
    // Letter case does not matter for the word null, so nuLL gives an empty name; NULLS, one
    // letter longer, is kept as a tag.
    pProperties->SetValue(CString(u"Name"), CTypedValue(u"nuLL"));
    pProperties->SetValue(CString(u"Tags"), CTypedValue(u"NULLS"));
    pProperties->SetValue(CString(u"IsDynamic"), CTypedValue(true));
    ModelMetadata metadata;
    metadata.TakeModelProperties(pProperties);
    CString separator;
    separator.LoadString(21621);
    EXPECT_FALSE(separator.IsEmpty());
    EXPECT_EQ(metadata.m_contributorsText, CString(u"B") + separator + CString(u"A"));
    EXPECT_EQ(metadata.m_name, CString());
    EXPECT_EQ(metadata.m_tags, CString(u"NULLS"));
    EXPECT_TRUE(metadata.m_isDynamic);
}
