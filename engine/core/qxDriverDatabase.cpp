#include "engine/core/qxDriverDatabase.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/qxContext.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Core
{

const char* const qxDriverDatabase::_propertyTypeNames[NUM_PROPERTY_TYPES] = {
    "OS",       "PLATFORM",       "PLATFORM_VERSION", "VENDOR",   "CHIPSET",    "DRIVER",   "CPU_VENDOR",
    "CPU_TYPE", "GFX_CAPABILITY", "USER_STRING",      "USER_INT", "USER_FLOAT", "USER_BOOL"};
const char* const qxDriverDatabase::_operatorStrings[3] = {"=", ">=", "!="};

qxMetaField* qxDriverDatabase::k_currentProperties = nullptr;
qxMetaField* qxDriverDatabase::k_subPropertyNames = nullptr;
qxMetaField* qxDriverDatabase::k_subPropertyValues = nullptr;
qxMetaField* qxDriverDatabase::k_overrideSource = nullptr;
qxMetaField* qxDriverDatabase::k_overrideSourceSection = nullptr;
qxMetaField* qxDriverDatabase::k_overrideMode = nullptr;
qxMetaField* qxDriverDatabase::k_databaseFileName = nullptr;
qxMetaField* qxDriverDatabase::k_rawDatabase = nullptr;

static const qxVoidFunction qxDriverDatabase_dependents[] = {
    &qxStringObjList::dazRegister, &qxStringRefListList::dazRegister, &qxRegistry::dazRegister,
    &qxFile::dazRegister,          &qxStringObj::dazRegister,         nullptr};

QX_IMPLEMENT_CLASS(qxDriverDatabase, qxObject, &qxDriverDatabase::dazRegisterInitialize, nullptr,
                   qxDriverDatabase_dependents)

namespace
{

constexpr int kLineBuffer = 4096;

qxObjectRefMetaField* objectRef(qxMetaField* field)
{
    return static_cast<qxObjectRefMetaField*>(field);
}

bool isIdentifierChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_' || c == '.' || c == '/' || c == '\\' || c == '-';
}

bool isOperatorChar(char c)
{
    return c == '=' || c == '<' || c == '>' || c == '!';
}

bool readBool(const char* text, bool& out)
{
    // The same reading as string objects: a leading t or f.
    char c = text ? text[0] : 0;
    if (c == 't' || c == 'T')
        out = true;
    else if (c == 'f' || c == 'F')
        out = false;
    else
        return false;
    return true;
}

// Appends one line of text to the rules with its comment cut off.
void appendLine(qxStringObj* raw, char* line)
{
    if (char* comment = std::strchr(line, ';'))
    {
        comment[0] = '\n';
        comment[1] = 0;
    }
    raw->append(line);
}

} // namespace

void qxDriverDatabase::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDriverDatabase, _currentProperties, qxObjectRefMetaField),
        QX_FIELD(qxDriverDatabase, _subPropertyNames, qxObjectRefMetaField),
        QX_FIELD(qxDriverDatabase, _subPropertyValues, qxObjectRefMetaField),
        QX_FIELD(qxDriverDatabase, _overrideSource, qxObjectRefMetaField),
        QX_FIELD(qxDriverDatabase, _overrideSourceSection, qxIntMetaField),
        QX_FIELD(qxDriverDatabase, _overrideMode, qxIntMetaField),
        QX_FIELD(qxDriverDatabase, _databaseFileName, qxObjectRefMetaField),
        QX_FIELD(qxDriverDatabase, _rawDatabase, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{0, qxStringObjList::getClassTypeSafe(), true},
                                {1, qxStringRefListList::getClassTypeSafe(), true},
                                {2, qxStringRefListList::getClassTypeSafe(), true},
                                {3, qxRegistry::getClassTypeSafe(), false},
                                {6, qxStringObj::getClassTypeSafe(), true},
                                {7, qxStringObj::getClassTypeSafe(), true}});
    declared.as<qxIntMetaField>(4)->setDefault(-1);
    // The rules text and its name belong to one load: a copy starts without them.
    for (int i : {6, 7})
    {
        qxMetaField* field = declared.as<qxMetaField>(i);
        field->_persistent = false;
        field->_shallowCopyMethod = field->_deepCopyMethod = field->_constructCopyMethod =
            qxMetaField::kCopyByReset;
    }
    declared.complete();
}

void qxDriverDatabase::userConstruct()
{
    if (DazCore && DazCore->_registry)
    {
        qxRegistry* registry = DazCore->_registry;
        registry->getValue(registry->findSection("CORE", true), "driverDatabaseVerbose", _verbose, _verbose,
                           true);
    }
    if (_currentProperties)
    {
        _currentProperties->setCount(NUM_PROPERTY_TYPES);
        for (int i = 0; i < NUM_PROPERTY_TYPES; ++i)
        {
            qxSmartPointer<qxStringObj> empty;
            empty.adopt(qxStringObj::_instantiateFromPool(getMemoryPool()));
            _currentProperties->set(i, empty.get());
        }
    }
    if (_subPropertyNames)
        _subPropertyNames->setCount(NUM_PROPERTY_TYPES);
    if (_subPropertyValues)
        _subPropertyValues->setCount(NUM_PROPERTY_TYPES);
}

void qxDriverDatabase::userDestruct()
{
    unload();
}

// ---- The rules text

bool qxDriverDatabase::load(const char* fileName, const char* folder)
{
    qxSmartPointer<qxFile> file;
    file.adopt(static_cast<qxFile*>(qxFile::getClassTypeSafe()->createInstance(getMemoryPool())));
    if (!file)
        return false;
    qxStringRef name(fileName && *fileName ? fileName : "drivers.ini");
    qxSmartPointer<qxStringObj> opened;
    opened.adopt(qxStringObj::_instantiateFromPool(getMemoryPool()));
    opened->set(name.c_str());
    bool open = file->fopen(name.c_str(), "r") != nullptr;
    const char* root = folder && *folder ? folder : (DazCore ? DazCore->getVorthexPath() : nullptr);
    for (const char* base : {root, DazCore ? DazCore->getApplicationPath() : nullptr})
    {
        if (open || !base || !*base)
            continue;
        qxSmartPointer<qxFolder> dir;
        dir.adopt(static_cast<qxFolder*>(qxFolder::getClassTypeSafe()->createInstance(getMemoryPool())));
        dir->setFolderName(base);
        qxSmartPointer<qxStringObj> path = dir->getPathToFile(name.c_str());
        open = path && file->fopen(path->c_str(), "r") != nullptr;
        if (open)
            opened->set(path->c_str());
    }
    if (!open)
        return false;
    _databaseFile = file.get();
    if (_databaseFileName)
        _databaseFileName->set(opened->c_str());
    readDatabase(file.get());
    file->fclose();
    _databaseFile = nullptr;
    return true;
}

bool qxDriverDatabase::loadFromMemory(const char* text, const char* name)
{
    if (!text)
        return false;
    if (_databaseFileName)
        _databaseFileName->set(name ? name : "");
    readDatabase(text);
    return true;
}

void qxDriverDatabase::readDatabase(qxFile* file)
{
    unload();
    char line[kLineBuffer];
    while (_rawDatabase && readLine(file, line, kLineBuffer))
        appendLine(_rawDatabase, line);
}

void qxDriverDatabase::readDatabase(const char* text)
{
    unload();
    char line[kLineBuffer];
    const char* cursor = text;
    while (_rawDatabase && readLine(&cursor, line, kLineBuffer))
        appendLine(_rawDatabase, line);
}

// One reader for both sources: next() answers the next character or -1 at the end.
template <class Next> static bool readOneLine(Next next, char* buffer, int size)
{
    int kept = 0;
    int c = next();
    if (c < 0)
        return false;
    while (c >= 0 && c != '\n' && c != '\r' && c != 0)
    {
        if (kept < size - 2)
            buffer[kept++] = (char)c;
        c = next();
    }
    buffer[kept++] = '\n';
    buffer[kept] = 0;
    return true;
}

bool qxDriverDatabase::readLine(qxFile* file, char* buffer, int size)
{
    if (!file || size < 2)
        return false;
    return readOneLine([file] { return file->fgetc(); }, buffer, size);
}

bool qxDriverDatabase::readLine(const char** cursor, char* buffer, int size)
{
    if (!cursor || !*cursor || size < 2)
        return false;
    bool more = **cursor != 0;
    if (!more)
        return false;
    return readOneLine(
        [cursor]() -> int
        {
            if (!**cursor)
                return -1;
            return (unsigned char)*(*cursor)++;
        },
        buffer, size);
}

void qxDriverDatabase::unload()
{
    if (_rawDatabase)
        _rawDatabase->removeAll();
    _dbIndex = nullptr;
}

const char* qxDriverDatabase::getRawDatabase() const
{
    return _rawDatabase ? _rawDatabase->c_str() : "";
}

const char* qxDriverDatabase::getDatabaseFileName() const
{
    return _databaseFileName ? _databaseFileName->c_str() : "";
}

// ---- Properties

void qxDriverDatabase::setProperty(DRIVER_PROPERTY_TYPE type, const char* value)
{
    if (type < 0 || type >= NUM_PROPERTY_TYPES || !_currentProperties ||
        _currentProperties->getCount() <= (int)type)
        return;
    if (qxStringObj* text = _currentProperties->get(type))
        text->set(value ? value : "");
}

const char* qxDriverDatabase::getProperty(DRIVER_PROPERTY_TYPE type) const
{
    if (type < 0 || type >= NUM_PROPERTY_TYPES || !_currentProperties ||
        _currentProperties->getCount() <= (int)type)
        return "";
    qxStringObj* text = _currentProperties->get(type);
    return text ? text->c_str() : "";
}

void qxDriverDatabase::setSubProperty(DRIVER_PROPERTY_TYPE type, const char* name, const char* value)
{
    if (type < 0 || type >= NUM_PROPERTY_TYPES || !name || !_subPropertyNames || !_subPropertyValues)
        return;
    if (!_subPropertyNames->get(type) || !_subPropertyValues->get(type))
    {
        qxSmartPointer<qxStringRefList> names, values;
        names.adopt(qxStringRefList::_instantiateFromPool(getMemoryPool()));
        values.adopt(qxStringRefList::_instantiateFromPool(getMemoryPool()));
        _subPropertyNames->set(type, names.get());
        _subPropertyValues->set(type, values.get());
    }
    qxStringRefList* names = _subPropertyNames->get(type);
    qxStringRefList* values = _subPropertyValues->get(type);
    for (int i = 0; i < names->getCount(); ++i)
    {
        const char* known = names->get(i).c_str();
        if (known && std::strcmp(known, name) == 0 && i < values->getCount())
        {
            values->set(i, qxStringRef(value ? value : ""));
            return;
        }
    }
    names->append(qxStringRef(name));
    values->append(qxStringRef(value ? value : ""));
}

const char* qxDriverDatabase::getSubProperty(DRIVER_PROPERTY_TYPE type, const char* name) const
{
    if (type < 0 || type >= NUM_PROPERTY_TYPES || !name || !_subPropertyNames || !_subPropertyValues)
        return nullptr;
    qxStringRefList* names = _subPropertyNames->get(type);
    qxStringRefList* values = _subPropertyValues->get(type);
    if (!names || !values)
        return nullptr;
    for (int i = 0; i < names->getCount() && i < values->getCount(); ++i)
    {
        const char* known = names->get(i).c_str();
        if (known && std::strcmp(known, name) == 0)
            return values->get(i).c_str();
    }
    return nullptr;
}

void qxDriverDatabase::detectAllProperties(qxContextList* contexts)
{
    qxSmartPointer<qxStringObj> text;
    text.adopt(qxStringObj::_instantiateFromPool(getMemoryPool()));
    if (detectOperatingSystem(text.get()))
        setProperty(OS, text->c_str());
    if (detectCpuVendor(text.get()))
        setProperty(CPU_VENDOR, text->c_str());
    if (detectCpuType(text.get()))
        setProperty(CPU_TYPE, text->c_str());
    if (contexts)
        for (int i = 0; i < contexts->getCount(); ++i)
            if (qxContext* context = contexts->get(i))
                context->detectDriverDatabaseProperties(this);
}

bool qxDriverDatabase::detectOperatingSystem(qxStringObj* out)
{
    if (out)
        out->set("linux");
    return true;
}

namespace
{
// The machine name from uname, mapped onto the processor values of the rules: every x86 machine
// counts as an Intel Pentium 4 class processor, PowerPC as IBM PowerPC; anything else is unknown.
bool detectCpu(qxStringObj* out, bool vendor)
{
    struct utsname names;
    const char* result = "unknown";
    bool known = false;
    if (uname(&names) == 0)
    {
        const char* machine = names.machine;
        if (std::strcmp(machine, "x86_64") == 0 || std::strcmp(machine, "i386") == 0 ||
            std::strcmp(machine, "i486") == 0 || std::strcmp(machine, "i586") == 0 ||
            std::strcmp(machine, "i686") == 0)
        {
            result = vendor ? "intel" : "pentium_4";
            known = true;
        }
        else if (std::strncmp(machine, "ppc", 3) == 0 || std::strcmp(machine, "Power Macintosh") == 0)
        {
            result = vendor ? "ibm" : "powerpc";
            known = true;
        }
    }
    if (out)
        out->set(result);
    return known;
}
} // namespace

bool qxDriverDatabase::detectCpuVendor(qxStringObj* out)
{
    return detectCpu(out, true);
}

bool qxDriverDatabase::detectCpuType(qxStringObj* out)
{
    return detectCpu(out, false);
}

qxDriverDatabase::DATA_TYPE qxDriverDatabase::getPropertyDataType(DRIVER_PROPERTY_TYPE type)
{
    switch (type)
    {
    case GFX_CAPABILITY:
    case USER_INT:
        return DATA_INT;
    case USER_FLOAT:
        return DATA_FLOAT;
    case USER_BOOL:
        return DATA_BOOL;
    default:
        return DATA_STRING;
    }
}

// ---- Parsing

qxDriverDatabase::SettingsToken::~SettingsToken()
{
    for (Assignment* assignment : _assignments)
        delete assignment;
}

qxDriverDatabase::PropertyToken::~PropertyToken()
{
    for (Token* child : _childTokens)
        delete child;
}

void qxDriverDatabase::skipSpace()
{
    while (_dbIndex && *_dbIndex && std::isspace((unsigned char)*_dbIndex))
    {
        if (*_dbIndex == '\n')
            ++_currentLine;
        ++_dbIndex;
    }
}

void qxDriverDatabase::removeTrailingSpaces(char* text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && std::isspace((unsigned char)text[n - 1]))
        text[--n] = 0;
}

bool qxDriverDatabase::readIdentifier(std::string& out)
{
    skipSpace();
    const char* start = _dbIndex;
    while (_dbIndex && isIdentifierChar(*_dbIndex))
        ++_dbIndex;
    out.assign(start ? start : "", start ? (size_t)(_dbIndex - start) : 0);
    return !out.empty();
}

bool qxDriverDatabase::readValue(std::string& out)
{
    skipSpace();
    const char* start = _dbIndex;
    while (_dbIndex && *_dbIndex && !std::strchr("\r\n{};", *_dbIndex))
        ++_dbIndex;
    out.assign(start ? start : "", start ? (size_t)(_dbIndex - start) : 0);
    while (!out.empty() && std::isspace((unsigned char)out.back()))
        out.pop_back();
    return !out.empty();
}

bool qxDriverDatabase::readSubType(std::string& out)
{
    out.clear();
    skipSpace();
    if (!at('('))
        return true;
    ++_dbIndex;
    if (!readIdentifier(out))
        return false;
    skipSpace();
    if (atEnd())
        return false;
    ++_dbIndex;
    return true;
}

bool qxDriverDatabase::readOperator(OPERATOR* out)
{
    skipSpace();
    const char* start = _dbIndex;
    while (_dbIndex && isOperatorChar(*_dbIndex))
        ++_dbIndex;
    std::string text(start ? start : "", start ? (size_t)(_dbIndex - start) : 0);
    for (int i = 0; i < 3; ++i)
        if (text == _operatorStrings[i])
        {
            *out = (OPERATOR)i;
            return true;
        }
    return false;
}

// A block in braces: items are read until the closing brace; the end of the text or an item that
// cannot be read fails the block.
bool qxDriverDatabase::readBlock(const std::function<bool()>& readItem)
{
    skipSpace();
    if (!at('{'))
        return false;
    ++_dbIndex;
    for (;;)
    {
        skipSpace();
        if (atEnd())
            return false;
        if (at('}'))
        {
            ++_dbIndex;
            return true;
        }
        if (!readItem())
            return false;
    }
}

bool qxDriverDatabase::readSettingsBlock(SettingsToken* token)
{
    if (!readSubType(token->_section))
        return false;
    return readBlock(
        [this, token]
        {
            Assignment* assignment = new Assignment();
            token->_assignments.push_back(assignment);
            OPERATOR op;
            return readIdentifier(assignment->_key) && readOperator(&op) && readValue(assignment->_value);
        });
}

bool qxDriverDatabase::readPropertyBlock(PropertyToken* token)
{
    if (!readSubType(token->_subType) || !readOperator(&token->_operator) || !readValue(token->_value))
        return false;
    return readBlock(
        [this, token]
        {
            Token* child = parseToken();
            if (!child)
                return false;
            token->_childTokens.push_back(child);
            return true;
        });
}

qxDriverDatabase::Token* qxDriverDatabase::parseToken()
{
    skipSpace();
    std::string word;
    if (atEnd() || !readIdentifier(word))
        return nullptr;
    if (word == "SETTINGS")
    {
        SettingsToken* token = new SettingsToken();
        if (readSettingsBlock(token))
            return token;
        delete token;
        _parseFailed = true;
        return nullptr;
    }
    for (int i = 0; i < NUM_PROPERTY_TYPES; ++i)
        if (word == _propertyTypeNames[i])
        {
            PropertyToken* token = new PropertyToken();
            token->_property = (DRIVER_PROPERTY_TYPE)i;
            if (readPropertyBlock(token))
                return token;
            delete token;
            _parseFailed = true;
            return nullptr;
        }
    return nullptr;
}

void qxDriverDatabase::parseInto(TokenList* list)
{
    _dbIndex = getRawDatabase();
    _currentLine = 1;
    _parseFailed = false;
    while (Token* token = parseToken())
        list->push_back(token);
    skipSpace();
    if (!atEnd())
        _parseFailed = true;
}

qxDriverDatabase::TokenList* qxDriverDatabase::getTokenStream()
{
    TokenList* list = new TokenList();
    parseInto(list);
    return list;
}

void qxDriverDatabase::deleteTokenStream(TokenList* list)
{
    if (!list)
        return;
    for (Token* token : *list)
        delete token;
    delete list;
}

// ---- Applying

bool qxDriverDatabase::applySettings(qxRegistry* registry, int section, bool overwrite)
{
    if (!registry)
        return false;
    qxSmartPointer<qxRegistry> temporary;
    temporary.adopt(qxRegistry::_instantiateFromPool(getMemoryPool()));
    if (!temporary)
        return false;
    // Section numbers of added sections belong to their registry: the default section is found in
    // the scratch registry by its name, so that merging brings the settings back to it.
    const char* name = registry->getSectionName(section);
    int target = name && *name ? temporary->findSection(name, true) : -1;
    TokenList* tokens = getTokenStream();
    bool complete = !_parseFailed;
    for (Token* token : *tokens)
        applyToken(token, temporary.get(), target);
    registry->merge(temporary.get(), overwrite);
    deleteTokenStream(tokens);
    unload();
    return complete;
}

void qxDriverDatabase::applyToken(Token* token, qxRegistry* registry, int section)
{
    if (!token)
        return;
    if (token->_tokenKind == 1)
    {
        SettingsToken* settings = static_cast<SettingsToken*>(token);
        int target = getSectionMapping(settings->_section, registry, section);
        if (target != -1)
            applyAssignments(settings->_assignments, registry, target);
        return;
    }
    PropertyToken* property = static_cast<PropertyToken*>(token);
    const char* current = property->_subType.empty()
                              ? getProperty(property->_property)
                              : getSubProperty(property->_property, property->_subType.c_str());
    if (!current || !*current)
        return;
    if (!testExpression(getPropertyDataType(property->_property), current, property->_operator,
                        property->_value.c_str()))
        return;
    for (Token* child : property->_childTokens)
        applyToken(child, registry, section);
}

void qxDriverDatabase::applyAssignments(const std::vector<Assignment*>& assignments, qxRegistry* registry,
                                        int section)
{
    for (const Assignment* assignment : assignments)
        registry->setValue(section, assignment->_key.c_str(), assignment->_value.c_str());
}

int qxDriverDatabase::getSectionMapping(const std::string& name, qxRegistry* registry, int section)
{
    if (name.empty())
        return _overrideMode == IGNORE_SETTING ? -1 : section;
    if (!_overrideSource)
        return registry->findSection(name.c_str(), true);
    std::string target = name;
    if (_overrideSource->findValue(_overrideSourceSection, name.c_str(), false))
    {
        qxSmartPointer<qxStringObj> value;
        _overrideSource->getValue(_overrideSourceSection, name.c_str(), value, "", false);
        if (value)
            target = value->c_str();
    }
    else if (_overrideMode == IGNORE_SETTING)
    {
        return -1;
    }
    return registry->findSection(target.c_str(), true);
}

bool qxDriverDatabase::testExpression(DATA_TYPE type, const char* current, OPERATOR op,
                                      const char* expected) const
{
    if (!current || !expected)
        return false;
    switch (type)
    {
    case DATA_INT:
    {
        int a, b;
        if (std::sscanf(current, " %i ", &a) != 1 || std::sscanf(expected, " %i ", &b) != 1)
            return false;
        return testExpression(a, op, b);
    }
    case DATA_FLOAT:
    {
        float a, b;
        if (std::sscanf(current, " %f ", &a) != 1 || std::sscanf(expected, " %f ", &b) != 1)
            return false;
        return testExpression(a, op, b);
    }
    case DATA_BOOL:
    {
        bool a, b;
        if (!readBool(current, a) || !readBool(expected, b))
            return false;
        return testExpression(a, op, b);
    }
    default:
        return testExpression(current, op, expected);
    }
}

bool qxDriverDatabase::testExpression(int current, OPERATOR op, int expected)
{
    return op == OP_EQUAL      ? current == expected
           : op == OP_AT_LEAST ? current >= expected
                               : current != expected;
}

bool qxDriverDatabase::testExpression(float current, OPERATOR op, float expected)
{
    return op == OP_EQUAL      ? current == expected
           : op == OP_AT_LEAST ? current >= expected
                               : current != expected;
}

bool qxDriverDatabase::testExpression(bool current, OPERATOR op, bool expected)
{
    return op == OP_EQUAL ? current == expected : op == OP_AT_LEAST ? false : current != expected;
}

bool qxDriverDatabase::testExpression(const char* current, OPERATOR op, const char* expected)
{
    if (!current || !expected)
        return false;
    switch (op)
    {
    case OP_EQUAL:
        return qxStringObj::compareI(current, expected) == 0;
    case OP_AT_LEAST:
        return qxStringObj::compareI(current, expected, (int)std::strlen(expected)) == 0;
    default:
        return qxStringObj::compareI(current, expected) != 0;
    }
}

void qxDriverDatabase::setSectionOverrideSource(qxRegistry* source, int section, SECTION_OVERRIDE_MODE mode)
{
    objectRef(k_overrideSource)->set(this, source);
    if (source)
    {
        _overrideSourceSection = section;
        _overrideMode = mode;
    }
    else
    {
        _overrideSourceSection = -1;
        _overrideMode = USE_DEFAULT_SECTION;
    }
}

// ---- qxDriverVersion

qxMetaField* qxDriverVersion::k_v1 = nullptr;
qxMetaField* qxDriverVersion::k_v2 = nullptr;
qxMetaField* qxDriverVersion::k_v3 = nullptr;
qxMetaField* qxDriverVersion::k_v4 = nullptr;

QX_IMPLEMENT_CLASS(qxDriverVersion, qxObject, &qxDriverVersion::dazRegisterInitialize, nullptr, nullptr)

void qxDriverVersion::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxDriverVersion, _v1, qxUnsignedShortMetaField),
        QX_FIELD(qxDriverVersion, _v2, qxUnsignedShortMetaField),
        QX_FIELD(qxDriverVersion, _v3, qxUnsignedShortMetaField),
        QX_FIELD(qxDriverVersion, _v4, qxUnsignedShortMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxDriverVersion::set(unsigned short first, unsigned short second, unsigned short third,
                          unsigned short fourth)
{
    _v1 = first;
    _v2 = second;
    _v3 = third;
    _v4 = fourth;
}

void qxDriverVersion::set(const unsigned long long& packed)
{
    set((unsigned short)(packed >> 48), (unsigned short)(packed >> 32), (unsigned short)(packed >> 16),
        (unsigned short)packed);
}

void qxDriverVersion::formatString(qxStringObj* out, bool hex) const
{
    if (!out)
        return;
    if (hex)
        out->printf("%04hX.%04hX.%04hX.%04hX", _v1, _v2, _v3, _v4);
    else
        out->printf("%05hu.%05hu.%05hu.%05hu", _v1, _v2, _v3, _v4);
}

} // namespace Qon::Core
