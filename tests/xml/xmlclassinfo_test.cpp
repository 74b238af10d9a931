/*
 * Checks the registry that maps an element name to a class record, the reference count of
 * serialisable objects, and the reading and writing of such objects. Sample is the class under
 * test: it stores one number as an attribute and counts its living instances, so leaks and early
 * deletes show. The registry is shared by the whole program, so tests that need Sample's record
 * register it themselves and do not rely on the order of tests.
 */
#include "xml/xmlclassinfo.h"

#include <gtest/gtest.h>

#include "tests/xml/xml_helpers.h"
#include "xml/Variant.h"
#include "xml/xercesxmlio.h"
#include "xml/xmlclasses.h"
#include "xml/xmlio.h"

namespace
{

const char* const kNs = "http://example.org/test";

// A small serialisable object: one attribute, counted instances.
class Sample : public tavrel::XMLSerializableObjectBase
{
public:
    // Static, so it can still be read after the last object is gone.
    static int alive;
    static tavrel::XMLClassInfo classInfo;
    static tavrel::IXMLSerializableObject* Create() { return new Sample; }

    Sample() { ++alive; }
    ~Sample() override { --alive; }
    const tavrel::XMLClassInfo* GetXMLClassInfo() override { return &classInfo; }
    bool WriteXML(tavrel::IXMLOutput& out) override
    {
        // The object writes into the element that is current; opening and naming that element is
        // WriteObject's work.
        out.SetAttribute(ustring("value"), value);
        return true;
    }
    // A missing attribute gives false, so reading the object fails too.
    bool ReadXML(tavrel::IXMLInput& in) override { return in.GetAttribute(ustring("value"), value); }

    int value = 0;
};
int Sample::alive = 0;
tavrel::XMLClassInfo Sample::classInfo("Sample", "sample", kNs, &Sample::Create);

TEST(XMLClassInfo, RecordsAreFoundByProgramFormNameOnceRegistered)
{
    const std::string name = std::string(kNs) + ":sample";
    EXPECT_EQ(Sample::classInfo.qualifiedName, name);
    EXPECT_EQ(tavrel::FindXMLClassInfo("urn:nothing:here"), nullptr);
    EXPECT_EQ(tavrel::CreateXMLObject(nullptr), nullptr);
    {
        // A record alone is in no registry: its layer's registration puts it there.
        tavrel::XMLClassInfo local("Local", "local", kNs, nullptr);
        const std::string localName = std::string(kNs) + ":local";
        EXPECT_EQ(tavrel::FindXMLClassInfo(localName), nullptr);
        tavrel::RegisterXMLClass(local);
        EXPECT_EQ(tavrel::FindXMLClassInfo(localName), &local);
        // Registering the same record again leaves its entry in place.
        tavrel::RegisterXMLClass(local);
        EXPECT_EQ(tavrel::FindXMLClassInfo(localName), &local);
    }
    // Destroyed, the record takes its entry with it.
    EXPECT_EQ(tavrel::FindXMLClassInfo(std::string(kNs) + ":local"), nullptr);

    tavrel::RegisterXMLClass(Sample::classInfo);
    EXPECT_EQ(tavrel::FindXMLClassInfo(name), &Sample::classInfo);
    {
        tavrel::XMLClassInfo second("Other", "sample", kNs, nullptr);
        // A record of the same name that is not registered leaves the registered one alone.
        EXPECT_EQ(tavrel::FindXMLClassInfo(name), &Sample::classInfo);
        tavrel::RegisterXMLClass(second);
        // The record registered last under a name wins, so the entry now points to second and no
        // longer to Sample's record.
        EXPECT_EQ(tavrel::FindXMLClassInfo(name), &second);
        // A record without a factory can be found but creates nothing.
        EXPECT_EQ(tavrel::CreateXMLObject(&second), nullptr);
    }
    // Destroying the record registered under the name removes the name.
    EXPECT_EQ(tavrel::FindXMLClassInfo(name), nullptr);
    // The earlier record does not come back by itself when second goes; it has to be registered
    // again.
    tavrel::RegisterXMLClass(Sample::classInfo);
    EXPECT_EQ(tavrel::FindXMLClassInfo(name), &Sample::classInfo);
    {
        // Has the same name but is never registered. Its destructor may remove an entry only if
        // that entry points to this very record.
        tavrel::XMLClassInfo unregistered("Other", "sample", kNs, nullptr);
    }
    EXPECT_EQ(tavrel::FindXMLClassInfo(name), &Sample::classInfo)
        << "a record never registered removed another";
}

// The XML layer's registration registers the classes its own reader makes.
TEST(XMLClassInfo, TheLayersRegistrationRegistersTheVariant)
{
    // The test environment has already made this call at start-up, so this is a repeat, and the
    // entry must still be there after it.
    tavrel::RegisterXmlClasses();
    EXPECT_EQ(tavrel::FindXMLClassInfo(tavrel::Variant::classInfo.qualifiedName),
              &tavrel::Variant::classInfo);
    EXPECT_EQ(tavrel::Variant::classInfo.localName, "variant");
}

TEST(XMLClassInfo, ReferenceCounting)
{
    Sample* s = new Sample;
    // A new object starts at zero references, not one.
    EXPECT_EQ(s->GetRefCount(), 0u);
    EXPECT_EQ(s->AddRef(), 1u);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(Sample::alive, 1);
    EXPECT_EQ(s->Release(), 0u);
    // The object is gone once the count reaches zero, so the check uses the static counter and no
    // longer touches s.
    EXPECT_EQ(Sample::alive, 0);
    // Nobody added a reference: the first release destroys the object.
    EXPECT_EQ((new Sample)->Release(), 0u);
    EXPECT_EQ(Sample::alive, 0);
    EXPECT_TRUE(Sample().ShouldWrite(ustring("any")));
}

TEST(XMLClassInfo, ObjectsAreWrittenAndCreatedByTheirElementNames)
{
    std::string xml = xmltest::Write("root", kNs,
                                     [](tavrel::IXMLOutput& out)
                                     {
                                         Sample a;
                                         // One object is written three times with different
                                         // numbers, which tell the elements apart on reading: 7
                                         // under the record's name, 8 through an empty name that
                                         // WriteObject fills in, and 9 under a name of the
                                         // caller's choice.
                                         a.value = 7;
                                         EXPECT_TRUE(out.WriteObject(&a));
                                         ustring name;
                                         a.value = 8;
                                         EXPECT_TRUE(out.WriteObject(&a, name));
                                         EXPECT_EQ(name.utf8(), std::string(kNs) + ":sample");
                                         ustring other("renamed");
                                         a.value = 9;
                                         EXPECT_TRUE(out.WriteObject(&a, other));
                                     });
    xmltest::Reader in(xml);
    ASSERT_TRUE(in->BeginElement(xmltest::Name(kNs, "root")));
    tavrel::RegisterXMLClass(Sample::classInfo);

    Sample plain;
    EXPECT_TRUE(in->ReadObject(&plain));
    // Two children are called "sample"; the read takes the first, which holds 7.
    EXPECT_EQ(plain.value, 7);
    ustring other("renamed");
    EXPECT_TRUE(in->ReadObject(&plain, other));
    EXPECT_EQ(plain.value, 9);
    EXPECT_FALSE(in->ReadObject(static_cast<tavrel::IXMLSerializableObject*>(nullptr)));

    tavrel::IXMLSerializableObject* created = nullptr;
    // The search starts at the first child again, so this is the same element as before, now read
    // into a new object made by the record's factory.
    EXPECT_TRUE(in->ReadObject(created, Sample::classInfo));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(static_cast<Sample*>(created)->value, 7);
    // The new object belongs to the caller. No reference was added to it, so a plain delete is
    // right.
    delete created;

    tavrel::IXMLSerializableObject* any = nullptr;
    // Here the class is not given: the first child's name is looked up in the registry, which is
    // why Sample had to be registered above.
    EXPECT_TRUE(in->ReadAnyObject(any));
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(static_cast<Sample*>(any)->value, 7);
    delete any;
    EXPECT_EQ(Sample::alive, 1); // only `plain`

    // An element without a registered class creates nothing.
    xmltest::Reader unknown(std::string("<r><unknown/></r>"));
    ASSERT_TRUE(unknown->BeginElement(ustring("r")));
    any = nullptr;
    EXPECT_FALSE(unknown->ReadAnyObject(any));
    EXPECT_EQ(any, nullptr);
    ustring name;
    // The failed read must leave the reader on the parent, not inside the unknown element.
    unknown->GetElementName(name);
    EXPECT_EQ(name.utf8(), "r");
}

} // namespace
