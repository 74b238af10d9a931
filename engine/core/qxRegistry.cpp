/*
 * Keeps ini settings as text in one flat table of records and converts them to bool, int, float,
 * string or list when they are asked for. Reading runs from load() or merge() through
 * parseRegistry(), which takes logical lines from readLine() and stores them through findSection()
 * and setValue(); an include is loaded into a temporary registry and merged back. Lookups and
 * writes meet in findValue(), which scans the table and may grow it. Records name their section by
 * index, and indices from 10 up depend on the order in which one registry added the names.
 */
#include "engine/core/qxRegistry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxFile.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringObj.h"

namespace Qon::Core
{

namespace
{

// Scan patterns of the ini format; every conversion is bounded by the line buffer.
#define QX_INI_NAME_CHARS "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./\\-"
// Matches only when three conversions succeed, so the closing quote or bracket has to be there.
// The 4095 in these patterns is MAX_LINE_LENGTH less the terminator; the two must change together.
const char* const kIncludePattern = " # include %c %4095[^<>\"\n\r] %c";
// The '-' stays last in the name set, where scanf takes it as itself and not as a range.
const char* const kSectionPattern = " [ %4095[" QX_INI_NAME_CHARS "] ]";
// The key ends at the first character outside the name set, so in "width = 640" it is "width", %c
// takes the '=' and the rest of the line, inner spaces included, is the value.
const char* const kSettingPattern = " %4095[" QX_INI_NAME_CHARS "] %c %4095[^\r\n]";

// Looks at the first letter alone: "true", "T" and "f" are readable, "1" and "yes" are not. As in
// the two readers below, out is left untouched on failure and the caller fills in its default.
bool readBool(const char* text, bool& out)
{
    if (!text)
        return false;
    if (text[0] == 't' || text[0] == 'T')
        out = true;
    else if (text[0] == 'f' || text[0] == 'F')
        out = false;
    else
        return false;
    return true;
}

// Base 0 lets the text choose its base: "0x10" gives 16, "010" gives 8 and "10" gives 10. Text
// after the number is ignored, so "12px" gives 12; text with no leading number fails.
bool readInt(const char* text, int& out)
{
    if (!text)
        return false;
    char* end;
    long value = std::strtol(text, &end, 0);
    if (end == text)
        return false;
    out = (int)value;
    return true;
}

bool readFloat(const char* text, float& out)
{
    if (!text)
        return false;
    char* end;
    float value = std::strtof(text, &end);
    if (end == text)
        return false;
    out = value;
    return true;
}

// For " a b " the first kept character is at 1 and the last at 3, so 3 characters are copied and
// the inner space stays.
std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks has no first character to keep, and npos must not reach substr()
    // as a start.
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace

// ---- qxRegistryValue

qxMetaField* qxRegistryValue::k_section = nullptr;
qxMetaField* qxRegistryValue::k_value = nullptr;
qxMetaField* qxRegistryValue::k_valueName = nullptr;

static const qxVoidFunction qxRegistryValue_regDependents[] = {&qxStringObj::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxRegistryValue, qxObject, &qxRegistryValue::dazRegisterInitialize, nullptr,
                   qxRegistryValue_regDependents)
QX_IMPLEMENT_ELEMENT_LIST(qxRegistryValueList, qxObjectList)

void qxRegistryValue::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxRegistryValue, _section, qxIntMetaField),
        QX_FIELD(qxRegistryValue, _value, qxObjectRefMetaField),
        QX_FIELD(qxRegistryValue, _valueName, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // A new record belongs to no section until findValue() gives it one. The numbers here and
    // below are positions in the fields array, so reordering that array means renumbering them.
    declared.as<qxIntMetaField>(0)->setDefault(-1);
    declared.declareReferences(
        {{1, qxStringObj::getClassTypeSafe(), true}, {2, qxStringObj::getClassTypeSafe(), true}});
    declared.complete();
}

// ---- qxRegistry

const char* const qxRegistry::gSECTION_NAMES[kFixedSections] = {
    "APPS", "AUDIO", "CORE", "DISPLAY", "GFX", "MATH", "MODULES", "SG", "TESTS", "UTILS"};
// Static because each nested include is read by a different registry; a count per object would
// start again at 0 on each level and not stop a file that includes itself.
int qxRegistry::includeDepth = 0;
bool qxRegistry::_AutoLoad = true;

qxMetaField* qxRegistry::k_valueTable = nullptr;
qxMetaField* qxRegistry::k_registryFile = nullptr;
qxMetaField* qxRegistry::k_additionalSectionNames = nullptr;
qxMetaField* qxRegistry::k_showQueries = nullptr;
qxMetaField* qxRegistry::k_valueNameCaseSensitive = nullptr;

static const qxVoidFunction qxRegistry_regDependents[] = {
    &qxRegistryValueList::dazRegister, &qxFile::dazRegister, &qxStringObjList::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxRegistry, qxObject, &qxRegistry::dazRegisterInitialize, nullptr,
                   qxRegistry_regDependents)

void qxRegistry::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxRegistry, _valueTable, qxObjectRefMetaField),
        QX_FIELD(qxRegistry, _registryFile, qxObjectRefMetaField),
        QX_FIELD(qxRegistry, _additionalSectionNames, qxObjectRefMetaField),
        QX_FIELD(qxRegistry, _showQueries, qxBoolMetaField),
        QX_FIELD(qxRegistry, _valueNameCaseSensitive, qxBoolMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{0, qxRegistryValueList::getClassTypeSafe(), true},
                                {1, qxFile::getClassTypeSafe(), true},
                                {2, qxStringObjList::getClassTypeSafe(), true}});
    // Keys are compared with case by default, whereas section names are compared without it in
    // findSection().
    declared.as<qxBoolMetaField>(4)->setDefault(true);
    declared.complete();
}

// Makes room up front; findValue() treats a null slot as free and grows the table once none is
// left.
void qxRegistry::userConstruct()
{
    if (_valueTable)
        _valueTable->setCount(kInitialSlots);
}

void qxRegistry::setRegistryFile(qxFile* file)
{
    static_cast<qxObjectRefMetaField*>(k_registryFile)->set(this, file);
}

// ---- Sections

int qxRegistry::findSection(const char* name, bool add)
{
    // Fixed names are tried first, so "core" in a file gives 2 and no added section can hide a
    // fixed one.
    if (!name)
        return -1;
    for (int i = 0; i < kFixedSections; ++i)
        if (strcasecmp(gSECTION_NAMES[i], name) == 0)
            return i;
    for (int i = 0; _additionalSectionNames && i < _additionalSectionNames->getCount(); ++i)
    {
        qxStringObj* added = _additionalSectionNames->get(i);
        // The position in the list is the section's identity: the third added name is section 12.
        // Removing or reordering names would move existing records to other sections.
        if (added && strcasecmp(added->c_str(), name) == 0)
            return kFixedSections + i;
    }
    if (!add || !_additionalSectionNames)
        return -1;
    qxStringObj* text = qxStringObj::_instantiateFromPool(getMemoryPool());
    if (!text)
        return -1;
    text->set(name);
    _additionalSectionNames->append(text);
    // Drops the reference held here; the list has to keep the string alive from now on.
    text->release();
    return kFixedSections + _additionalSectionNames->getCount() - 1;
}

// The inverse of findSection(): 2 gives "CORE", 12 the third added name. An index that has no
// name, -1 included, gives an empty string and not null.
const char* qxRegistry::getSectionName(int section) const
{
    if (section >= 0 && section < kFixedSections)
        return gSECTION_NAMES[section];
    int i = section - kFixedSections;
    if (section < 0 || !_additionalSectionNames || i >= _additionalSectionNames->getCount())
        return "";
    qxStringObj* name = _additionalSectionNames->get(i);
    return name ? name->c_str() : "";
}

// ---- Records

bool qxRegistry::keyMatches(const qxRegistryValue* record, const char* key) const
{
    const char* name = record->getValueName();
    if (!key)
        return false;
    return _valueNameCaseSensitive ? std::strcmp(name, key) == 0 : strcasecmp(name, key) == 0;
}

// Linear search over the table. With create set, a missing key gets a new record with its value
// still to be written; null then means a null key, no table or a failed allocation.
qxRegistryValue* qxRegistry::findValue(int section, const char* key, bool create)
{
    if (!key || !_valueTable)
        return nullptr;
    int count = _valueTable->getCount();
    int empty = -1;
    for (int i = 0; i < count; ++i)
    {
        qxRegistryValue* record = _valueTable->get(i);
        if (!record)
        {
            // Remembers the first gap but keeps scanning, because the key may sit in a later slot
            // and filling the gap at once would store it twice.
            if (empty < 0)
                empty = i;
            continue;
        }
        if (record->_section == section && keyMatches(record, key))
            return record;
    }
    if (!create)
        return nullptr;
    if (empty < 0)
    {
        // Doubling keeps growth rare: a full table of 256 becomes 512 and the new record goes into
        // slot 256, the first of the added ones.
        _valueTable->setCount(count > 0 ? count * 2 : (int)kInitialSlots);
        // setCount() reports no result here, so the count itself shows whether the table grew;
        // without this check the record would be set past its end.
        if (_valueTable->getCount() <= count)
            return nullptr;
        empty = count;
    }
    qxRegistryValue* record = qxRegistryValue::_instantiateFromPool(getMemoryPool());
    if (!record)
        return nullptr;
    record->_section = section;
    // A record without both strings is not stored, which lets setValue() write through _value
    // without testing it.
    if (!record->_valueName || !record->_value)
    {
        record->release();
        return nullptr;
    }
    record->_valueName->set(key);
    _valueTable->set(empty, record);
    // The pointer returned stays valid after this because the table holds the record; callers get
    // no reference of their own.
    record->release();
    return record;
}

// The typed overloads below turn their value into text and end here. A null value is stored as
// empty text, and an existing record keeps its key as first written.
bool qxRegistry::setValue(int section, const char* key, const char* value)
{
    qxRegistryValue* record = findValue(section, key, true);
    if (!record)
        return false;
    record->_value->set(value ? value : "");
    return true;
}

bool qxRegistry::setValue(int section, const char* key, bool value)
{
    return setValue(section, key, value ? "true" : "false");
}

bool qxRegistry::setValue(int section, const char* key, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return setValue(section, key, text);
}

// 64 bytes hold the longest finite float: a sign, 39 digits, the point and 6 decimals make 47
// characters.
bool qxRegistry::setValue(int section, const char* key, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", (double)value);
    return setValue(section, key, text);
}

// Returns true only when the text was found and readable. Otherwise out gets the default, and with
// store the default is written too, replacing text that could not be read: "maybe" becomes "true"
// or "false". The int and float forms work the same way.
bool qxRegistry::getValue(int section, const char* key, bool& out, bool defaultValue, bool store)
{
    qxRegistryValue* record = findValue(section, key, false);
    if (record && readBool(record->getValue(), out))
        return true;
    out = defaultValue;
    if (store)
        setValue(section, key, defaultValue);
    return false;
}

bool qxRegistry::getValue(int section, const char* key, int& out, int defaultValue, bool store)
{
    qxRegistryValue* record = findValue(section, key, false);
    if (record && readInt(record->getValue(), out))
        return true;
    out = defaultValue;
    if (store)
        setValue(section, key, defaultValue);
    return false;
}

bool qxRegistry::getValue(int section, const char* key, float& out, float defaultValue, bool store)
{
    qxRegistryValue* record = findValue(section, key, false);
    if (record && readFloat(record->getValue(), out))
        return true;
    out = defaultValue;
    if (store)
        setValue(section, key, defaultValue);
    return false;
}

// Text needs no conversion, so an existing key counts as found even when its value is empty. A
// null default is not stored, which keeps a missing key missing.
bool qxRegistry::getValue(int section, const char* key, qxStringRef& out, const char* defaultValue,
                          bool store)
{
    qxRegistryValue* record = findValue(section, key, false);
    if (record)
    {
        out = record->getValue();
        return true;
    }
    out = defaultValue ? qxStringRef(defaultValue) : qxStringRef();
    if (store && defaultValue)
        setValue(section, key, defaultValue);
    return false;
}

bool qxRegistry::getValue(int section, const char* key, qxStringObj& out, const char* defaultValue,
                          bool store)
{
    qxRegistryValue* record = findValue(section, key, false);
    if (record)
    {
        out.set(*record->_value);
        return true;
    }
    out.set(defaultValue);
    if (store && defaultValue)
        setValue(section, key, defaultValue);
    return false;
}

bool qxRegistry::getValue(int section, const char* key, qxSmartPointer<qxStringObj>& out,
                          const char* defaultValue, bool store)
{
    qxRegistryValue* record = findValue(section, key, false);
    if (record)
    {
        out = record->_value;
        return true;
    }
    // The object handed out for a missing key is separate from the registry. Even when the default
    // is stored, setValue() writes it into the record's own string, so later changes to out do not
    // reach the setting.
    out.adopt(qxStringObj::_instantiateFromPool(nullptr));
    if (out)
        out->set(defaultValue);
    if (store && defaultValue)
        setValue(section, key, defaultValue);
    return false;
}

// The list serves as input and output: it comes in holding the defaults, is replaced when the key
// exists and is left as it was when it doesn't, after being joined with commas and stored if store
// is set.
bool qxRegistry::getValue(int section, const char* key, qxStringRefList* list, bool store)
{
    if (!list)
        return false;
    qxRegistryValue* record = findValue(section, key, false);
    if (record)
    {
        list->setCount(0);
        std::string value = record->getValue();
        size_t start = 0;
        while (true)
        {
            // "a, b,,c," gives "a", "b", an empty entry and "c": a gap between commas counts, the
            // end after the last comma does not. An empty value gives one empty entry, since start
            // is still 0.
            size_t comma = value.find(',', start);
            std::string entry =
                trimmed(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // A trailing comma ends the list without an empty last entry.
            if (comma == std::string::npos && entry.empty() && start > 0)
                break;
            list->append(qxStringRef(entry.c_str()));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return true;
    }
    if (store)
    {
        std::string joined;
        for (int i = 0; i < list->getCount(); ++i)
        {
            if (i)
                joined += ",";
            const char* text = list->getArray()[i].c_str();
            joined += text ? text : "";
        }
        setValue(section, key, joined.c_str());
    }
    return false;
}

int qxRegistry::getKeyCount(int section) const
{
    int n = 0;
    for (int i = 0; _valueTable && i < _valueTable->getCount(); ++i)
        if (qxRegistryValue* record = _valueTable->get(i); record && record->_section == section)
            ++n;
    return n;
}

// Finds the nth record of a section, counted from 0 in table order. getKeyCount() gives the upper
// bound for n.
qxRegistryValue* qxRegistry::keyRecord(int section, unsigned int n) const
{
    for (int i = 0; _valueTable && i < _valueTable->getCount(); ++i)
    {
        qxRegistryValue* record = _valueTable->get(i);
        // The order of the tests matters: n goes down only for records of this section, because &&
        // stops before n-- for the others.
        if (record && record->_section == section && n-- == 0)
            return record;
    }
    return nullptr;
}

bool qxRegistry::getKeyName(int section, unsigned int n, qxStringRef& out) const
{
    qxRegistryValue* record = keyRecord(section, n);
    if (record)
        out = record->getValueName();
    return record != nullptr;
}

bool qxRegistry::getKeyName(int section, unsigned int n, qxStringObj& out) const
{
    qxRegistryValue* record = keyRecord(section, n);
    if (record)
        out.set(record->getValueName());
    return record != nullptr;
}

bool qxRegistry::getKeyName(int section, unsigned int n, qxSmartPointer<qxStringObj>& out) const
{
    qxRegistryValue* record = keyRecord(section, n);
    if (record)
        out = record->_valueName;
    return record != nullptr;
}

int qxRegistry::getRawValueCount() const
{
    return _valueTable ? _valueTable->getCount() : 0;
}

// The slot must be below getRawValueCount(). That count is 0 without a table, so loops bounded by
// it don't get here then. An unused slot gives null, which callers have to skip.
qxRegistryValue* qxRegistry::getRawValue(int slot) const
{
    return _valueTable->get(slot);
}

// Names and records go together: a record left behind with index 10 would end up in whatever
// section is added next.
void qxRegistry::reset()
{
    if (_additionalSectionNames)
        _additionalSectionNames->removeAll();
    if (_valueTable)
        _valueTable->clearAll();
}

// ---- Reading ini text

bool qxRegistry::readLine(qxFile* file, char* line)
{
    int length = 0;
    // Once set, this lasts to the end of the logical line, so a comment ending in a backslash also
    // swallows the next physical line.
    bool comment = false;
    bool leading = true;
    int previous = 0;
    bool previousStored = false;
    while (true)
    {
        int c = file->fgetc();
        if (c == -1)
        {
            if (length == 0)
            {
                line[0] = 0;
                return false;
            }
            break;
        }
        // Dropped before anything else looks at it, so a backslash followed by a carriage return
        // and a newline still continues the line.
        if (c == '\r')
            continue;
        if (c == '\n' || c == 0)
        {
            if (c == '\n' && previous == LINE_CONTINUE_CHAR)
            {
                // Takes the backslash back out of the buffer, but only if it was put there; inside
                // a comment or beyond the line limit it was not, and the last real character would
                // be lost.
                if (previousStored)
                    --length;
                // Forgetting the backslash makes an empty line right after it end the logical line
                // instead of continuing it again.
                previous = 0;
                previousStored = false;
                leading = true;
                continue;
            }
            break;
        }
        if (leading && (c == ' ' || c == '\t'))
            continue;
        leading = false;
        bool stored = false;
        if (comment)
        {
        }
        else if (c == COMMENT_CHAR1)
            comment = true;
        else if (c == COMMENT_CHAR2 && previous == COMMENT_CHAR2 && previousStored)
        {
            comment = true;
            // The first slash was stored before the second showed it to be a comment: "a = 1 // x"
            // leaves "a = 1 ". A single slash, as in a path, stays.
            --length;
        }
        else if (length < MAX_LINE_LENGTH - 1)
        {
            line[length++] = (char)c;
            stored = true;
        }
        // A slash dropped beyond the line limit still pairs with the next one as a comment.
        else if (c == COMMENT_CHAR2 && previous == COMMENT_CHAR2)
            comment = true;
        previous = c;
        previousStored = stored;
    }
    line[length] = 0;
    return true;
}

void qxRegistry::preProcessLine(const char* line, bool overwrite)
{
    char open = 0;
    char close = 0;
    char name[MAX_LINE_LENGTH];
    if (std::sscanf(line, kIncludePattern, &open, name, &close) != 3)
        return;
    if (!((open == '"' && close == '"') || (open == '<' && close == '>')))
        return;
    // Bounds files that include each other. The depth is 0 while the outermost file is read, so
    // includes nest 12 deep and a further one is skipped.
    if (includeDepth >= MAX_INCLUDE_DEPTH)
        return;
    ++includeDepth;
    qxSmartPointer<qxRegistry> temp;
    // A separate registry is needed because load() resets the registry it is called on and opens a
    // file through its _registryFile, while this one is still being read.
    temp.adopt(qxRegistry::_instantiateFromPool(nullptr));
    if (temp)
    {
        std::string folder =
            _registryFile && _registryFile->getCompleteFilename() ? _registryFile->getCompleteFilename() : "";
        size_t cut = folder.find_last_of("/\\");
        folder = cut == std::string::npos || cut == 0 ? std::string() : folder.substr(0, cut);
        // Looks beside the including file first. The second call passes no folder, which makes
        // load() fall back to its own default folder.
        bool loaded = (!folder.empty() && temp->load(name, folder.c_str())) || temp->load(name, "");
        if (loaded)
            merge(temp, overwrite);
    }
    // Reached on each path that raised the depth; a return added above without it would use up a
    // level for good.
    --includeDepth;
}

// Lines that are neither an include, a section nor a setting are passed over. The current section
// is local, so sections opened inside an included file don't affect the lines after the include.
void qxRegistry::parseRegistry(qxFile* file, bool overwrite)
{
    int section = -1;
    char line[MAX_LINE_LENGTH];
    char key[MAX_LINE_LENGTH];
    char value[MAX_LINE_LENGTH];
    while (readLine(file, line))
    {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        // An empty line comes back as a true result with empty text, so it has to be skipped here
        // and does not end the loop.
        if (!*p)
            continue;
        if (*p == PRE_PROCESSOR_CHAR)
        {
            preProcessLine(line, overwrite);
            continue;
        }
        if (std::sscanf(line, kSectionPattern, key) == 1)
        {
            section = findSection(key, true);
            continue;
        }
        char equals = 0;
        value[0] = 0;
        int n = std::sscanf(line, kSettingPattern, key, &equals, value);
        if (n < 2 || equals != '=')
            continue;
        // For "key =" the value conversion fails and n is 2; the key is still stored, with empty
        // text.
        if (n == 2)
            value[0] = 0;
        // Without overwrite the first value wins, even among duplicates in the same file; with it
        // the last one does.
        if (!overwrite && findValue(section, key, false))
            continue;
        setValue(section, key, value);
    }
    qxRegistry* core = DazCore ? DazCore->_registry : nullptr;
    if (core)
    {
        // Takes the flag from the CORE section of the core's registry, which may be another object
        // than this one. The current flag is the default, so a missing key changes nothing.
        bool show = _showQueries;
        core->getValue(2, "showRegistryQueries", show, _showQueries, false);
        _showQueries = show;
    }
}

// ---- Files

bool qxRegistry::openIn(const char* folder, const char* name)
{
    if (!folder || !*folder)
        return false;
    qxSmartPointer<qxFolder> dir;
    dir.adopt(static_cast<qxFolder*>(qxFolder::getClassTypeSafe()->createInstance(getMemoryPool())));
    if (!dir)
        return false;
    dir->setFolderName(folder);
    qxSmartPointer<qxStringObj> path = dir->getPathToFile(name);
    return path && _registryFile->fopen(path->c_str(), "r") != nullptr;
}

// Tries the name as given, then under the folder (or the core's own path when none is given), then
// under the application path.
bool qxRegistry::load(const char* fileName, const char* folder)
{
    if (!_registryFile)
        return false;
    const char* name = fileName && *fileName ? fileName : "vorthex.ini";
    qxStringRef held(name);
    bool open = _registryFile->fopen(held.c_str(), "r") != nullptr;
    if (!open)
    {
        const char* root = folder && *folder ? folder : (DazCore ? DazCore->getVorthexPath() : nullptr);
        open = openIn(root, held.c_str()) ||
               openIn(DazCore ? DazCore->getApplicationPath() : nullptr, held.c_str());
    }
    if (!open)
        return false;
    // Comes after a successful open, so a load that finds no file leaves the current settings in
    // place.
    reset();
    parseRegistry(_registryFile, true);
    _registryFile->fclose();
    return true;
}

// Unlike load(), this opens the name as given, with no search through folders, and keeps what is
// already stored.
bool qxRegistry::merge(const char* fileName, bool overwrite)
{
    if (!_registryFile || !fileName || !_registryFile->fopen(fileName, "r"))
        return false;
    parseRegistry(_registryFile, overwrite);
    _registryFile->fclose();
    return true;
}

bool qxRegistry::merge(qxRegistry* other, bool overwrite)
{
    if (!other || other == this)
        return true;
    for (int i = 0; i < other->getRawValueCount(); ++i)
    {
        qxRegistryValue* record = other->getRawValue(i);
        if (!record)
            continue;
        // Keys before any section header stay without a section.
        int section = record->_section < 0 ? -1 : findSection(other->getSectionName(record->_section), true);
        // The section is looked up by name because added indices differ between registries:
        // section 10 over there may be 12 here.
        if (!overwrite && findValue(section, record->getValueName(), false))
            continue;
        setValue(section, record->getValueName(), record->getValue());
    }
    return true;
}

qxResult qxRegistry::save(const char* fileName)
{
    if (!fileName || !*fileName || !_registryFile)
        return Qon::kFailure;
    _registryFile->setFileName(fileName);
    if (_registryFile->open(qxFile::kReadWrite) != Qon::kSuccess)
    {
        _registryFile->close();
        return Qon::kFailure;
    }
    // Records without a section come first, where a reader gives them no section.
    int last = -1;
    // Two passes put the records without a section ahead of the first header. Written later, they
    // would be read back as part of the section above them.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < getRawValueCount(); ++i)
        {
            qxRegistryValue* record = getRawValue(i);
            if (!record || (pass == 0) != (record->_section < 0))
                continue;
            // Records follow table order and are not grouped, so CORE, GFX, CORE writes the CORE
            // header twice; reading maps both to the same index. With last at -1, the first pass
            // writes no header.
            if (record->_section != last)
                _registryFile->fprintf("\n[%s]\n", getSectionName(record->_section));
            last = record->_section;
            _registryFile->fprintf("%s = %s\n", record->getValueName(), record->getValue());
        }
    _registryFile->close();
    return Qon::kSuccess;
}

// ---- Text scanning

void readBracketPair(qxFile* file, char* out, int size)
{
    int length = 0;
    auto put = [&](int c)
    {
        if (length < size - 1)
            out[length++] = (char)c;
    };
    int c;
    while ((c = file->fgetc()) != -1 && c != '{')
    {
    }
    if (c == '{')
    {
        put(c);
        int depth = 1;
        // Reads on to the matching brace even when out is full, so the file is left just after the
        // block. For "{a{b}c}" depth runs 1, 2, 1, 0. A file that ends early leaves the part read
        // so far.
        while (depth > 0 && (c = file->fgetc()) != -1)
        {
            put(c);
            if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
        }
    }
    // A size of 0 means out has no room even for the terminator; put() stores nothing then either.
    if (size > 0)
        out[length] = 0;
}

// Leaves the file just after the first c. The result is c as an unsigned value, or 0 at the end of
// the file.
int ReadPastFileChar(qxFile* file, char c)
{
    int read;
    while ((read = file->fgetc()) != -1)
        if ((char)read == c)
            return (unsigned char)c;
    return 0;
}

// For "k=v" and '=' this points at "v"; null means that c does not occur.
const char* ReadPastChar(const char* text, char c)
{
    const char* found = std::strchr(text, c);
    return found ? found + 1 : nullptr;
}

} // namespace Qon::Core
