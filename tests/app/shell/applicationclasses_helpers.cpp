// The program registers its classes as it starts; every test of the application starts from the same
// registrations, made once before the first test.
#include <gtest/gtest.h>

#include "app/shell/applicationclasses.h"

namespace
{

class ApplicationClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterApplicationClasses(); }
};

const ::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationClassesEnvironment);

} // namespace
