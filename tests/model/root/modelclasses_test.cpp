#include "model/root/modelclasses.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cobject.h"
#include "foundation/foundationhost.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelfoundationhost.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/styles/watermarklist.h"
#include "tests/support/childrun.h"
#include "xml/Variant.h"
#include "xml/xmlclassinfo.h"

namespace
{

// Set in the process a test runs itself again in: the test program's set-up then leaves the model's
// classes unregistered, as they are in a program before its start-up registers them.
constexpr char kUnregistered[] = "KV_MODEL_CLASSES_UNREGISTERED";

bool InChild()
{
    return std::getenv(kUnregistered) != nullptr;
}

int RunAlone(const char* test, std::string* err)
{
    return testsupport::runChild(test, {std::string(kUnregistered) + "=1"}, err);
}

int RegisteredClassCount()
{
    int count = 0;
    for (const CRuntimeClass* pClass = CRuntimeClass::GetFirstClass(); pClass != nullptr;
         pClass = pClass->m_pNextClass)
        ++count;
    return count;
}

std::vector<std::string> PrototypeNames()
{
    std::vector<std::string> names;
    if (const COptionsManager* pManager = COptionsManager::GetInstance())
        for (int i = 0; i < pManager->GetProviderCount(); ++i)
            names.push_back(pManager->GetProvider(i)->GetName().ToUTF8());
    return names;
}

// The XML records the model's readers make objects of, and the XML layer's own.
std::vector<const tavrel::XMLClassInfo*> XmlRecords()
{
    return {&CMaterial::GetXMLType(),    &CTexture::GetXMLType(),    &tavrel::Style::classInfo,
            &tavrel::NPREdge::classInfo, &CWatermarkList::classInfo, &tavrel::Variant::classInfo};
}

// Nothing of the model is registered before the program calls the layer's registration, none of it at
// load: every persistent class, every XML class, the option sets' prototypes in the order the model
// file keeps them, and the foundation's host are there after it; a second call keeps what the first
// registered, once each.
TEST(ModelClasses, RegisteredByTheLayersCallAndNotBefore)
{
    if (!InChild())
    {
        std::string err;
        const int status = RunAlone("ModelClasses.RegisteredByTheLayersCallAndNotBefore", &err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run of its own failed: " << err;
        return;
    }
    const char* const classes[] = {"CFace",       "CEdge",          "CComponentDefinition",
                                   "CMaterial",   "CKorvantaModel", "CVersionInfo",
                                   "CVersionMap", "CShadowInfo",    "CViewPage"};
    EXPECT_FALSE(AreModelClassesRegistered());
    for (const char* name : classes)
        EXPECT_EQ(CRuntimeClass::FromName(name), nullptr) << name;
    for (const tavrel::XMLClassInfo* pInfo : XmlRecords())
        EXPECT_EQ(tavrel::FindXMLClassInfo(pInfo->qualifiedName), nullptr) << pInfo->className;
    EXPECT_EQ(COptionsManager::GetInstance(), nullptr);
    EXPECT_EQ(SetFoundationHost(nullptr), nullptr);

    RegisterModelClasses();
    EXPECT_TRUE(AreModelClassesRegistered());
    for (const char* name : classes)
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
    for (const tavrel::XMLClassInfo* pInfo : XmlRecords())
        EXPECT_EQ(tavrel::FindXMLClassInfo(pInfo->qualifiedName), pInfo) << pInfo->className;
    const std::vector<std::string> prototypes = {"PageOptions", "SlideshowOptions", "UnitsOptions",
                                                 "NamedOptions"};
    EXPECT_EQ(PrototypeNames(), prototypes);
    EXPECT_EQ(&GetFoundationHost(), &ModelFoundationHost::shared());

    const int count = RegisteredClassCount();
    RegisterModelClasses();
    EXPECT_EQ(RegisteredClassCount(), count);
    EXPECT_EQ(PrototypeNames(), prototypes);
    // A new model gets its own option sets, cloned from the prototypes.
    auto* pModel = new CKorvantaModel;
    pModel->Initialize();
    ASSERT_NE(pModel->GetOptionsManager(), nullptr);
    EXPECT_EQ(pModel->GetOptionsManager()->GetProviderCount(), 4);
    pModel->Release();
}

// A program that makes a model without the model's registration stops at once, naming the call it
// missed, rather than making a model without option sets that could read no file.
TEST(ModelClasses, AModelMadeBeforeTheRegistrationStopsWithAMessage)
{
    if (InChild())
    {
        auto* pModel = new CKorvantaModel;
        pModel->Release();
        ADD_FAILURE() << "a model was made without the model's registration";
        return;
    }
    std::string err;
    const int status = RunAlone("ModelClasses.AModelMadeBeforeTheRegistrationStopsWithAMessage", &err);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << err;
    EXPECT_NE(err.find("the model layer is not registered: RegisterModelClasses() was not called"),
              std::string::npos)
        << err;
}

} // namespace
