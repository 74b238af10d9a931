// The model's classes are registered before the first test, as a program of the model registers them
// as it starts. A test that runs itself again to see what is there before the registration sets
// KV_MODEL_CLASSES_UNREGISTERED for that run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "model/root/modelclasses.h"

namespace
{

class ModelClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (std::getenv("KV_MODEL_CLASSES_UNREGISTERED") == nullptr)
            RegisterModelClasses();
    }
};

const ::testing::Environment* const s_modelClassesEnvironment =
    ::testing::AddGlobalTestEnvironment(new ModelClassesEnvironment);

} // namespace
