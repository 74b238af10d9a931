#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/qxStringObj.h"
#include "engine/core/qxStringRefList.h"

namespace Qon::Core
{

class qxFile;
class qxRegistry;
class qxContextList;

// Turns facts about the machine (operating system, processor, graphics driver, user parameters)
// into ini settings: a small rules language evaluated against the current property values.
class qxDriverDatabase : public qxObject
{
    QX_DECLARE_CLASS(qxDriverDatabase)
public:
    enum DRIVER_PROPERTY_TYPE
    {
        OS = 0,
        PLATFORM = 1,
        PLATFORM_VERSION = 2,
        VENDOR = 3,
        CHIPSET = 4,
        DRIVER = 5,
        CPU_VENDOR = 6,
        CPU_TYPE = 7,
        GFX_CAPABILITY = 8,
        USER_STRING = 9,
        USER_INT = 10,
        USER_FLOAT = 11,
        USER_BOOL = 12,
        NUM_PROPERTY_TYPES = 13
    };
    enum DATA_TYPE
    {
        DATA_STRING = 0,
        DATA_INT = 1,
        DATA_FLOAT = 2,
        DATA_BOOL = 3
    };
    enum OPERATOR
    {
        OP_EQUAL = 0,
        OP_AT_LEAST = 1,
        OP_NOT_EQUAL = 2
    };
    enum SECTION_OVERRIDE_MODE
    {
        USE_DEFAULT_SECTION = 0,
        IGNORE_SETTING = 1
    };

    // Parsed rules: plain objects owned by whoever holds them.
    class Token
    {
    public:
        explicit Token(int kind) : _tokenKind(kind) {}
        virtual ~Token() {}
        int _tokenKind; // 1 a settings block, 0 a property block
    };
    class Assignment
    {
    public:
        virtual ~Assignment() {}
        std::string _key;
        std::string _value;
    };
    class SettingsToken : public Token
    {
    public:
        SettingsToken() : Token(1) {}
        ~SettingsToken() override;
        std::vector<Assignment*> _assignments;
        std::string _section; // empty when the block names no section
    };
    class PropertyToken : public Token
    {
    public:
        PropertyToken() : Token(0) {}
        ~PropertyToken() override;
        DRIVER_PROPERTY_TYPE _property = OS;
        std::string _value;
        std::vector<Token*> _childTokens;
        OPERATOR _operator = OP_EQUAL;
        std::string _subType; // empty when the block names no sub-property
    };
    typedef std::vector<Token*> TokenList;

    static const char* const _propertyTypeNames[NUM_PROPERTY_TYPES];
    static const char* const _operatorStrings[3];

    qxDriverDatabase() {}
    void userConstruct() override;
    void userDestruct() override;

    // The rules text.
    bool load(const char* fileName, const char* folder);
    bool loadFromMemory(const char* text, const char* name);
    void readDatabase(qxFile* file);
    void readDatabase(const char* text);
    static bool readLine(qxFile* file, char* buffer, int size);
    static bool readLine(const char** cursor, char* buffer, int size);
    void unload();
    const char* getRawDatabase() const;
    const char* getDatabaseFileName() const;

    // Properties.
    void setProperty(DRIVER_PROPERTY_TYPE type, const char* value);
    const char* getProperty(DRIVER_PROPERTY_TYPE type) const;
    void setSubProperty(DRIVER_PROPERTY_TYPE type, const char* name, const char* value);
    const char* getSubProperty(DRIVER_PROPERTY_TYPE type, const char* name) const;
    void detectAllProperties(qxContextList* contexts);
    bool detectOperatingSystem(qxStringObj* out);
    bool detectCpuVendor(qxStringObj* out);
    bool detectCpuType(qxStringObj* out);
    static DATA_TYPE getPropertyDataType(DRIVER_PROPERTY_TYPE type);

    // Rules.
    TokenList* getTokenStream();
    static void deleteTokenStream(TokenList* list);
    Token* parseToken();
    bool readBlock(const std::function<bool()>& readItem);
    bool readSettingsBlock(SettingsToken* token);
    bool readPropertyBlock(PropertyToken* token);
    bool readIdentifier(std::string& out);
    bool readValue(std::string& out);
    bool readSubType(std::string& out);
    bool readOperator(OPERATOR* out);
    void skipSpace();
    static void removeTrailingSpaces(char* text);
    bool applySettings(qxRegistry* registry, int section, bool overwrite);
    void applyToken(Token* token, qxRegistry* registry, int section);
    void applyAssignments(const std::vector<Assignment*>& assignments, qxRegistry* registry, int section);
    int getSectionMapping(const std::string& name, qxRegistry* registry, int section);
    bool testExpression(DATA_TYPE type, const char* current, OPERATOR op, const char* expected) const;
    static bool testExpression(int current, OPERATOR op, int expected);
    static bool testExpression(float current, OPERATOR op, float expected);
    static bool testExpression(bool current, OPERATOR op, bool expected);
    static bool testExpression(const char* current, OPERATOR op, const char* expected);
    void setSectionOverrideSource(qxRegistry* source, int section, SECTION_OVERRIDE_MODE mode);
    bool applyInternalSettings(qxRegistry*, int, bool) { return true; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_currentProperties = nullptr;
    static inline qxMetaField* k_subPropertyNames = nullptr;
    static inline qxMetaField* k_subPropertyValues = nullptr;
    static inline qxMetaField* k_overrideSource = nullptr;
    static inline qxMetaField* k_overrideSourceSection = nullptr;
    static inline qxMetaField* k_overrideMode = nullptr;
    static inline qxMetaField* k_databaseFileName = nullptr;
    static inline qxMetaField* k_rawDatabase = nullptr;

    qxStringObjList* _currentProperties;
    qxStringRefListList* _subPropertyNames;
    qxStringRefListList* _subPropertyValues;
    qxRegistry* _overrideSource;
    int _overrideSourceSection;
    int _overrideMode;
    qxStringObj* _databaseFileName;
    qxStringObj* _rawDatabase;
    // Parse state, never copied or stored.
    qxFile* _databaseFile = nullptr;
    int _currentLine = 0;
    bool _verbose = false;
    const char* _dbIndex = nullptr;

private:
    bool at(char c) const { return _dbIndex && *_dbIndex == c; }
    bool atEnd() const { return !_dbIndex || !*_dbIndex; }
    void parseInto(TokenList* list);
    // Set when a block of the last parse failed, even one that ran to the end of the text.
    bool _parseFailed = false;
};

// A four-part version number.
class qxDriverVersion : public qxObject
{
    QX_DECLARE_CLASS(qxDriverVersion)
public:
    qxDriverVersion() {}
    void set(unsigned short first, unsigned short second, unsigned short third, unsigned short fourth);
    void set(const unsigned long long& packed);
    void formatString(qxStringObj* out, bool hex) const;

    static void dazRegisterInitialize();
    static inline qxMetaField* k_v1 = nullptr;
    static inline qxMetaField* k_v2 = nullptr;
    static inline qxMetaField* k_v3 = nullptr;
    static inline qxMetaField* k_v4 = nullptr;

    unsigned short _v1;
    unsigned short _v2;
    unsigned short _v3;
    unsigned short _v4;
};

} // namespace Qon::Core
