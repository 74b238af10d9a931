#include "model/undo/undooptions.h"

#include <gtest/gtest.h>

#include <iterator>

#include "foundation/typedvalue.h"
#include "foundation/unitsoptions.h"
#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/pageoptions.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CTypedValue;

namespace
{

class UndoOptionsTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_pUndo = m_pModel->GetUndoManager();
        COptionsManager* pManager = m_pModel->GetOptionsManager();
        ASSERT_NE(pManager, nullptr);
        // The model's own option sets, whether or not the application's were registered for it.
        for (COptionsProvider* pProvider : {static_cast<COptionsProvider*>(new CPageOptions),
                                            static_cast<COptionsProvider*>(new CUnitsOptions)})
        {
            if (pManager->GetProviderByName(pProvider->GetName()) == nullptr)
                pManager->AddProvider(pProvider);
            else
                delete pProvider;
        }
        g_bUndoRecording = true;
    }
    void TearDown() override
    {
        g_bUndoRecording = false;
        ModelTest::TearDown();
    }

    COptionsProvider& Provider(const char16_t* name)
    {
        return *m_pModel->GetOptionsManager()->GetProviderByName(name);
    }
    double Double(const char16_t* provider, const char16_t* key)
    {
        double value = 0.0;
        Provider(provider).GetValue(CString(key)).GetDouble(value);
        return value;
    }
    // One operation that records the provider and then sets the key.
    void Change(const char16_t* provider, const char16_t* key, const CTypedValue& value)
    {
        CUndoOperation* pOperation = m_pUndo->StartOperation(20001);
        ASSERT_NE(pOperation, nullptr);
        pOperation->RecordOptions(m_pModel, Provider(provider));
        Provider(provider).SetValue(CString(key), value);
        // A second record of the same set keeps the first values.
        pOperation->RecordOptions(m_pModel, Provider(provider));
        m_pUndo->CommitOperation(3, true);
    }

    CUndoManager* m_pUndo = nullptr;
};

// Values that are no entities come back with undo and go again with redo, each set by name, several
// changes in a row undone one by one.
TEST_F(UndoOptionsTest, UndoAndRedoExchangeTheValuesOfTheOptionSet)
{
    const struct
    {
        const char16_t* provider;
        const char16_t* key;
        CTypedValue value;
    } cases[] = {
        {u"PageOptions", u"TransitionTime", CTypedValue(4.0)},
        {u"PageOptions", u"ShowTransition", CTypedValue(false)},
        {u"UnitsOptions", u"LengthPrecision", CTypedValue(5)},
        {u"UnitsOptions", u"ForceInchDisplay", CTypedValue(true)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(CString(c.key).ToUTF8());
        const double before = Double(c.provider, c.key);
        Change(c.provider, c.key, c.value);
        const double after = Double(c.provider, c.key);
        ASSERT_NE(after, before);
        EXPECT_TRUE(m_pUndo->CanUndo());
        m_pUndo->Undo();
        EXPECT_EQ(Double(c.provider, c.key), before);
        m_pUndo->Redo();
        EXPECT_EQ(Double(c.provider, c.key), after);
    }
    // Undone from the last to the first, every set is as it was at the start.
    for (size_t i = 0; i < std::size(cases); ++i)
        m_pUndo->Undo();
    EXPECT_EQ(Double(u"PageOptions", u"TransitionTime"), 1.5);
    EXPECT_EQ(Double(u"UnitsOptions", u"ForceInchDisplay"), 0.0);
}

// A set recorded but left as it was is no change: the operation is dropped as empty.
TEST_F(UndoOptionsTest, ASetLeftAsItWasLeavesNoStep)
{
    const int steps = m_pUndo->GetUndoStackSize();
    const double time = Double(u"PageOptions", u"TransitionTime");
    Change(u"PageOptions", u"TransitionTime", CTypedValue(time));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), steps);
    CUndoOptions record(m_pModel, Provider(u"PageOptions"));
    EXPECT_FALSE(record.HasChanged());
    Provider(u"PageOptions").SetValue(CString(u"TransitionTime"), CTypedValue(time + 1.0));
    EXPECT_TRUE(record.HasChanged());
}

} // namespace
