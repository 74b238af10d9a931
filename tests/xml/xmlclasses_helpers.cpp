// The XML layer's classes are registered before the first test, as a program of the layer registers
// them as it starts.
#include <gtest/gtest.h>

#include "xml/xmlclasses.h"

namespace
{

class XmlClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { tavrel::RegisterXmlClasses(); }
};

const ::testing::Environment* const s_xmlClassesEnvironment =
    ::testing::AddGlobalTestEnvironment(new XmlClassesEnvironment);

} // namespace
