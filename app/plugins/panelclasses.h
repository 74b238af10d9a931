// Panel classes that importers loaded at run time make by class name: the import statistics and
// progress panels. The application's own code calls its classes directly. An unregistered name makes
// nothing.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

// Arguments of a generic operation, in the order of the selector's parts.
using PanelArguments = std::vector<std::any>;

// An object a panel class made: it answers its operations by selector ("setStepSize:", "showModal").
class PanelObject
{
public:
    virtual ~PanelObject() = default;
    // The operation's result; empty when the object has no such operation or it answers nothing.
    virtual std::any perform(const std::string& selector, const PanelArguments& arguments) = 0;
};

class PanelClass
{
public:
    virtual ~PanelClass() = default;
    // A new object through an initialiser ("initWithStats:" with the counts); null when the class has
    // no such initialiser or it fails.
    virtual std::shared_ptr<PanelObject> instantiate(const std::string& initializer,
                                                     const PanelArguments& arguments) = 0;
};

// Replaces the class registered under the name; null unregisters it.
void RegisterPanelClass(const std::string& name, std::shared_ptr<PanelClass> panelClass);
void UnregisterPanelClass(const std::string& name);
// Null when none is registered under the name.
std::shared_ptr<PanelClass> FindPanelClass(const std::string& name);
// Forgets every registered class (tests).
void ResetPanelClasses();

// A new object of the class by name; null for an unregistered name.
std::shared_ptr<PanelObject> PanelClassInstantiate(const std::string& name, const std::string& initializer,
                                                   const PanelArguments& arguments = {});
