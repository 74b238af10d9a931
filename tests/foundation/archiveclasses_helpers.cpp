// The archive tests' classes are registered before the first test, as a program's layers register
// theirs as it starts.
#include <gtest/gtest.h>

#include "tests/foundation/archive_classes.h"

namespace
{

class ArchiveClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterArchiveTestClasses(); }
};

const ::testing::Environment* const s_archiveClassesEnvironment =
    ::testing::AddGlobalTestEnvironment(new ArchiveClassesEnvironment);

} // namespace
