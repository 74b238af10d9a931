#pragma once

#include "engine/core/qxObjectList.h"
#include "engine/core/qxStringObj.h"
#include "engine/core/qxStringRefList.h"

namespace Qon::Core
{

class qxFile;

// One setting: a section index, the key name as first written and the value text.
class qxRegistryValue : public qxObject
{
    QX_DECLARE_CLASS(qxRegistryValue)
public:
    qxRegistryValue() {}

    const char* getValueName() const { return _valueName ? _valueName->c_str() : ""; }
    const char* getValue() const { return _value ? _value->c_str() : ""; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_section = nullptr;
    static inline qxMetaField* k_value = nullptr;
    static inline qxMetaField* k_valueName = nullptr;

    int _section;
    qxStringObj* _value;
    qxStringObj* _valueName;
};

QX_DECLARE_OBJECT_LIST(qxRegistryValueList, qxTObjectList, qxRegistryValue)

// The ini settings store: text values by section index and key, read from and written to ini
// files. Sections 0 to 9 are the fixed ones; added sections follow from 10; -1 is "no section".
class qxRegistry : public qxObject
{
    QX_DECLARE_CLASS(qxRegistry)
public:
    enum
    {
        LINE_CONTINUE_CHAR = '\\',
        COMMENT_CHAR1 = ';',
        COMMENT_CHAR2 = '/',
        PRE_PROCESSOR_CHAR = '#',
        MAX_LINE_LENGTH = 4096,
        MAX_INCLUDE_DEPTH = 12,
        kInitialSlots = 256,
        kFixedSections = 10
    };

    qxRegistry() {}
    void userConstruct() override;

    bool load(const char* fileName, const char* folder);
    bool merge(const char* fileName, bool overwrite);
    bool merge(qxRegistry* other, bool overwrite);
    qxResult save(const char* fileName);
    void reset();

    int findSection(const char* name, bool add);
    const char* getSectionName(int section) const;
    qxRegistryValue* findValue(int section, const char* key, bool create);

    bool getValue(int section, const char* key, bool& out, bool defaultValue, bool store);
    bool getValue(int section, const char* key, int& out, int defaultValue, bool store);
    bool getValue(int section, const char* key, float& out, float defaultValue, bool store);
    bool getValue(int section, const char* key, qxStringRef& out, const char* defaultValue, bool store);
    bool getValue(int section, const char* key, qxStringObj& out, const char* defaultValue, bool store);
    // The registry's own value object when the key exists: a change through it changes the setting.
    bool getValue(int section, const char* key, qxSmartPointer<qxStringObj>& out, const char* defaultValue,
                  bool store);
    bool getValue(int section, const char* key, qxStringRefList* list, bool store);
    bool setValue(int section, const char* key, const char* value);
    bool setValue(int section, const char* key, bool value);
    bool setValue(int section, const char* key, int value);
    bool setValue(int section, const char* key, float value);

    int getKeyCount(int section) const;
    bool getKeyName(int section, unsigned int n, qxStringRef& out) const;
    bool getKeyName(int section, unsigned int n, qxStringObj& out) const;
    bool getKeyName(int section, unsigned int n, qxSmartPointer<qxStringObj>& out) const;
    int getRawValueCount() const;
    qxRegistryValue* getRawValue(int slot) const;

    // The file that load, merge and save open; the core may put an in-memory file in its place.
    qxFile* getRegistryFile() const { return _registryFile; }
    void setRegistryFile(qxFile* file);

    // One logical line of ini text (comments, continuations and carriage returns handled) into a
    // buffer of MAX_LINE_LENGTH bytes; false when the file has nothing left.
    static bool readLine(qxFile* file, char* line);

    static void dazRegisterInitialize();
    static inline qxMetaField* k_valueTable = nullptr;
    static inline qxMetaField* k_registryFile = nullptr;
    static inline qxMetaField* k_additionalSectionNames = nullptr;
    static inline qxMetaField* k_showQueries = nullptr;
    static inline qxMetaField* k_valueNameCaseSensitive = nullptr;

    static const char* const gSECTION_NAMES[kFixedSections];
    static int includeDepth;
    static bool _AutoLoad;

    qxRegistryValueList* _valueTable;
    qxFile* _registryFile;
    qxStringObjList* _additionalSectionNames;
    bool _showQueries;
    bool _valueNameCaseSensitive;

private:
    bool openIn(const char* folder, const char* name);
    void parseRegistry(qxFile* file, bool overwrite);
    void preProcessLine(const char* line, bool overwrite);
    bool keyMatches(const qxRegistryValue* record, const char* key) const;
    qxRegistryValue* keyRecord(int section, unsigned int n) const;
};

// Copies the first {...} block of the file, nested braces included, into out (at most size - 1
// characters; the rest of the block is read and dropped) and terminates it.
void readBracketPair(qxFile* file, char* out, int size);
int ReadPastFileChar(qxFile* file, char c);
const char* ReadPastChar(const char* text, char c);

} // namespace Qon::Core
