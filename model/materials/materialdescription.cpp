/*
 * Reads material descriptions from two text formats and builds materials and textures from
 * descriptions, image files, bitmaps or raw pixels. The versioned format needs a fixed order of
 * calls: opening stores the version in a global, each read takes one record by that version, and
 * closing resets it, so only one such file can be in progress at a time. The keyword format is
 * read in a single call. A description is plain data; MakeTexture is where a described file name
 * becomes a picture, through the model's LoadDib.
 */
#include "model/materials/materialdescription.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "foundation/fileutils.h"
#include "foundation/pathutils.h"
#include "foundation/textfile.h"
#include "image/fileimage.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "xml/stringconversion.h"

namespace
{

// The version of the open description file; 0 while none is open.
int g_descriptionVersion = 0;

const tavrel::utils::CColor kDarkGrey(64, 64, 64, 255);
// Keyword lines are read in pieces of at most this many bytes.
constexpr int kKeywordLineBytes = 2048;

std::u16string Text(const CString& s)
{
    // The length is passed explicitly, so characters after an embedded zero are kept.
    return std::u16string(s.GetString() != nullptr ? s.GetString() : u"", size_t(s.GetLength()));
}

CString ToCString(const std::u16string& s)
{
    return CString(s.c_str(), int(s.size()));
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string WithoutLineEnd(std::u16string s)
{
    // Takes off one "\n" and then one "\r", in this order, so "a\r\n", "a\n" and "a\r" all become
    // "a".
    if (!s.empty() && s.back() == u'\n')
        s.pop_back();
    if (!s.empty() && s.back() == u'\r')
        s.pop_back();
    return s;
}

// The leading decimal integer of the text after blanks, as the C library reads one, but held to the
// range of int instead of overflowing. *pDigits tells whether there was one.
int ParseInt(const std::u16string& s, bool* pDigits = nullptr)
{
    size_t i = 0;
    while (i < s.size() &&
           (IsBlank(s[i]) || s[i] == u'\r' || s[i] == u'\n' || s[i] == u'\v' || s[i] == u'\f'))
        ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        bNegative = s[i++] == u'-';
    long long value = 0;
    bool bDigits = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
    {
        bDigits = true;
        // Growth stops once the value has passed the int range, which keeps the long long itself
        // from overflowing, while the remaining digits are still consumed. "99999999999" stops
        // growing at 9999999999 and is returned as 2147483647.
        if (value <= std::numeric_limits<int>::max())
            value = value * 10 + (s[i] - u'0');
    }
    if (pDigits != nullptr)
        *pDigits = bDigits;
    if (bNegative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

// The leading decimal number of the text after blanks, independent of the locale; 0 when there is none
// and for infinities and NaN.
double ParseDouble(const std::u16string& s, size_t* pUsed = nullptr)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    std::string narrow;
    size_t j = i;
    // std::from_chars does not accept a leading plus sign, so it is stepped over here.
    if (j < s.size() && s[j] == u'+')
        ++j;
    for (; j < s.size() && s[j] < 0x80 && narrow.size() < 512; ++j)
        narrow.push_back(char(s[j]));
    double value = 0.0;
    auto result =
        std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
    {
        if (pUsed != nullptr)
            *pUsed = 0;
        return 0.0;
    }
    // Counts from the start of s, skipped blanks and plus sign included: for "  2.5 x" it is 2 + 3
    // = 5, so the caller can go on reading from there.
    if (pUsed != nullptr)
        *pUsed = (j - narrow.size()) + size_t(result.ptr - narrow.data());
    return value;
}

// The comma-separated fields of one line: each is at least one character long, the last runs to the
// end of the line.
class FieldReader
{
public:
    explicit FieldReader(const CString& line) : m_line(Text(line)), m_pos(0) {}

    // A field counts only when a comma follows it and it is not empty: "a,,b" gives "a" and then
    // fails. A failure leaves the position where it was.
    bool Next(std::u16string& field)
    {
        size_t comma = m_pos <= m_line.size() ? m_line.find(u',', m_pos) : std::u16string::npos;
        if (comma == std::u16string::npos || comma == m_pos)
            return false;
        field = m_line.substr(m_pos, comma - m_pos);
        m_pos = comma + 1;
        return true;
    }
    // Takes all that remains, commas included, and fails when nothing but the line end is left.
    bool Last(std::u16string& field)
    {
        field = WithoutLineEnd(m_pos <= m_line.size() ? m_line.substr(m_pos) : std::u16string());
        m_pos = m_line.size();
        return !field.empty();
    }
    std::u16string Rest() const { return m_pos <= m_line.size() ? m_line.substr(m_pos) : std::u16string(); }

private:
    std::u16string m_line;
    size_t m_pos;
};

tavrel::utils::CColor ColorFromNumber(int value)
{
    // The lowest byte is the first channel: 255 gives (255, 0, 0) and 65280 gives (0, 255, 0). The
    // fourth byte is ignored and the alpha is set to 255. The unsigned copy keeps the sign of a
    // negative number out of the shifts.
    const unsigned v = unsigned(value);
    return tavrel::utils::CColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), 255);
}

// The version decides the fields. Version 1 has name, type, colour and texture flag; version 2
// adds tint type and transparency; version 3 adds the use flag; from 4 the name is gone and stays
// empty. In version 3, "Oak,1,255,1,0,0.5,1" is a red textured Oak with transparency 0.5 switched
// on. A false result can leave d partly filled, so the caller discards it.
bool ReadRecordLine(FieldReader& fields, int version, MaterialDescription& d)
{
    std::u16string field;
    if (version < 4)
    {
        if (!fields.Next(field))
            return false;
        d.name = ToCString(field);
    }
    if (!fields.Next(field))
        return false;
    d.type = ParseInt(field);
    if (!fields.Next(field))
        return false;
    d.color = ColorFromNumber(ParseInt(field));
    if (version == 1)
    {
        if (!fields.Last(field))
            return false;
        d.hasTexture = ParseInt(field) == 1;
        return true;
    }
    if (!fields.Next(field))
        return false;
    d.hasTexture = ParseInt(field) == 1;
    if (!fields.Next(field))
        return false;
    d.colorizeType = ParseInt(field);
    if (version == 2)
    {
        // The transparency of this version is not trusted: the default stays.
        return fields.Last(field);
    }
    if (!fields.Next(field))
        return false;
    d.transparency = ParseDouble(field);
    if (!fields.Last(field))
        return false;
    d.useTransparency = ParseInt(field) != 0;
    return true;
}

bool ReadTextureLine(FieldReader& fields, MaterialDescription& d)
{
    std::u16string field;
    if (!fields.Next(field))
        return false;
    d.xScale = ParseDouble(field);
    if (!fields.Next(field))
        return false;
    d.yScale = ParseDouble(field);
    // The path is the whole rest of the line, so it may contain commas: "2.5,1,wood,dark.png"
    // gives the scales 2.5 and 1 and the file "wood,dark.png".
    CString file = ToCString(fields.Rest());
    file.Replace(u"\r\n", u"");
    file.Replace(u"\n", u"");
    if (file.IsEmpty())
        return false;
    d.textureFile = file;
    return true;
}

// The values are not used; each one is consumed, so a count larger than the line stops at its end.
bool SkipValueLine(FieldReader& fields)
{
    std::u16string field;
    if (!fields.Next(field))
        return false;
    // The count itself has to be followed by a comma, even when it is 0: "0," passes and "0"
    // fails. "3,a,b,c" passes, the third value being read as the last field.
    const int count = ParseInt(field);
    for (int i = 0; i < count; ++i)
    {
        bool ok = i + 1 < count ? fields.Next(field) : fields.Last(field);
        if (!ok)
            return false;
    }
    return true;
}

CKorvantaModel* ModelOrActive(CKorvantaModel* pModel)
{
    return pModel != nullptr ? pModel : CKorvantaModel::GetActiveModel();
}

// Null comes back only when no texture is described. A picture that cannot be loaded still gives a
// texture with the file name and scales but a null bitmap, so callers that need pixels check
// GetDib.
CTexture* MakeTexture(CKorvantaModel* pModel, const MaterialDescription& d, bool bShare)
{
    if (!d.hasTexture || d.textureFile.IsEmpty())
        return nullptr;
    CDib* pDib = pModel != nullptr ? pModel->LoadDib(d.textureFile, bShare) : nullptr;
    return new CTexture(d.textureFile, pDib, d.xScale, d.yScale);
}

// A texture that never entered a model goes at once.
void DiscardTexture(CTexture* pTexture)
{
    // Undo is suspended until the end of this function, so the erasure is not kept for a later
    // undo.
    CUndoSuspend suspend(true);
    pTexture->Erase();
}

// The common part of image materials: see-through images keep their own alpha, so the material's
// transparency is on at 0.
CMaterial* MakeImageMaterial(CTexture* pTexture, bool bUsedByImage)
{
    auto* pMaterial = new CMaterial;
    CDib* pDib = pTexture->GetDib();
    if (pDib != nullptr && !pDib->IsOpaque())
    {
        pMaterial->SetUseTransparency(true);
        // The constructor presets 0.5, which would make the picture half transparent as soon as
        // the flag is on, so 0 has to be set explicitly.
        pMaterial->SetTransparency(0.0);
    }
    pMaterial->SetTexture(pTexture);
    pMaterial->SetType(kMaterialTexture);
    if (bUsedByImage)
        pMaterial->SetUsedByImage(true);
    return pMaterial;
}

// Looks for the name both as given and as displayed, so an automatic name is also tested against a
// material stored under its displayed form.
bool NameIsTaken(CMaterialManager* pManager, const CString& name)
{
    return pManager->GetMaterialByName(name) != nullptr ||
           pManager->GetMaterialByName(CMaterial::MakeDisplayName(name)) != nullptr;
}

bool StartsWithNoCase(const std::u16string& text, const char16_t* prefix)
{
    // Only A to Z are folded, which keeps the comparison independent of the locale. A text shorter
    // than the prefix does not match.
    for (size_t i = 0; prefix[i] != 0; ++i)
    {
        if (i >= text.size())
            return false;
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

size_t SkipBlanks(const std::u16string& s, size_t i)
{
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    return i;
}

} // namespace

MaterialDescription::MaterialDescription()
    : type(kMaterialColor), colorizeType(0), color(0, 0, 0, 255), hasTexture(false), xScale(0.0), yScale(0.0),
      textureFromFile(0), transparency(0.5), useTransparency(false)
{
}

bool OpenMaterialDescriptionFile(CTextFile& file, const CString& path, int* pNumber)
{
    g_descriptionVersion = 0;
    if (!file.Open(path))
        return false;
    CString line;
    file.ReadLine(line);
    // In a UTF-8 file the first line is passed over and the version is taken from the second. A
    // failed read leaves an empty line, which parses as 0 and is refused below.
    if (file.GetEncoding() == CTextFile::encodingUTF8 && !file.ReadLine(line))
        line.Empty();
    g_descriptionVersion = ParseInt(Text(line));
    if (g_descriptionVersion == 0)
        return false;
    // Version 1 has no number line, so 1 is reported. From version 2 the second header line holds
    // the number, which must be consumed before the first record even when the caller does not ask
    // for it.
    if (g_descriptionVersion == 1)
    {
        if (pNumber != nullptr)
            *pNumber = 1;
    }
    else if (g_descriptionVersion >= 2)
    {
        CString number;
        if (!file.ReadLine(number))
            number.Empty();
        if (pNumber != nullptr)
            *pNumber = ParseInt(Text(number));
    }
    return true;
}

// Reads one record of one to three lines: the record, then with a texture its scales and file,
// then from version 2 a line of unused values. The caller owns the result. Null means either the
// end of the file or a line that does not parse.
MaterialDescription* ReadMaterialDescription(CTextFile& file)
{
    const int version = g_descriptionVersion;
    if (version <= 0)
        return nullptr;
    CString line;
    if (!file.ReadLine(line))
        return nullptr;
    auto* d = new MaterialDescription;
    FieldReader fieldsA(line);
    bool ok = ReadRecordLine(fieldsA, version, *d);
    if (ok && d->hasTexture)
    {
        ok = file.ReadLine(line);
        // The reader copies the line when it is built, so each line needs a reader made after
        // ReadLine.
        FieldReader fieldsB(line);
        ok = ok && ReadTextureLine(fieldsB, *d);
        if (ok && version >= 2)
        {
            ok = file.ReadLine(line);
            FieldReader fieldsC(line);
            ok = ok && SkipValueLine(fieldsC);
        }
    }
    if (!ok)
    {
        delete d;
        return nullptr;
    }
    return d;
}

// Goes through the setters, so changes on a material in a model are recorded for undo one by one.
// False with a texture described means that no file was named; the other values have been set by
// then.
bool MaterialFromDescription(CMaterial* pMaterial, const MaterialDescription& description, bool bShare)
{
    if (pMaterial == nullptr)
        return false;
    pMaterial->SetName(description.name);
    pMaterial->SetColor(description.color);
    pMaterial->SetType(description.type);
    pMaterial->SetColorizeType(description.colorizeType);
    pMaterial->SetUseTransparency(description.useTransparency);
    pMaterial->SetTransparency(description.transparency);
    if (!description.hasTexture)
        return true;
    CTexture* pTexture = TextureFromDescription(nullptr, description, bShare);
    if (pTexture == nullptr)
        return false;
    // The texture comes after tint and transparency, so SetTexture can apply the described values
    // to it.
    pMaterial->SetTexture(pTexture);
    // The average replaces the described colour only when a picture was loaded; otherwise the
    // described colour stays.
    if (pMaterial->IsTextured())
        pMaterial->SetColor(pTexture->GetAverageColor());
    return true;
}

bool CloseMaterialDescriptionFile(CTextFile& file)
{
    file.Close();
    g_descriptionVersion = 0;
    return true;
}

CTexture* TextureFromDescription(void*, const MaterialDescription& description, bool bShare)
{
    // The first argument is ignored; the picture is loaded through the active model.
    return MakeTexture(CKorvantaModel::GetActiveModel(), description, bShare);
}

CTexture* TextureFromImageFile(CKorvantaModel* pModel, const CString& path, double xScale, double yScale,
                               bool bShare)
{
    MaterialDescription d;
    d.type = kMaterialTexture;
    d.color = kDarkGrey;
    d.hasTexture = true;
    d.textureFile = path;
    d.xScale = xScale;
    d.yScale = yScale;
    d.textureFromFile = 1;
    return MakeTexture(ModelOrActive(pModel), d, bShare);
}

// The finished material is not added to any manager, unlike the one from CreateMaterialFromDib, so
// that is left to the caller.
CMaterial* CreateImageMaterial(CKorvantaModel* pModel, const CString& name, const CString& path,
                               bool bUsedByImage)
{
    CTexture* pTexture = TextureFromImageFile(pModel, path, 1.0, 1.0, true);
    if (pTexture == nullptr)
        return nullptr;
    CDib* pDib = pTexture->GetDib();
    // The texture exists even when its picture failed to load, so the picture has to be tested
    // separately and the texture discarded.
    if (pDib == nullptr || !pDib->HasImage())
    {
        DiscardTexture(pTexture);
        return nullptr;
    }
    CMaterial* pMaterial = MakeImageMaterial(pTexture, bUsedByImage);
    pMaterial->SetName(name);
    pMaterial->SetColor(pDib->GetAverageColor());
    return pMaterial;
}

CMaterial* CreateMaterialFromDib(CMaterialManager* pManager, CDib* pDib, double xScale, double yScale,
                                 const CString& fileName)
{
    if (pManager == nullptr || pDib == nullptr)
        return nullptr;
    // A 0 for either scale replaces both: the repeat becomes 1 high and keeps the picture's shape,
    // so 400 by 200 pixels give 2.0 by 1.0. A picture of height 0 gets 1.0 instead of a division
    // by zero.
    if (xScale == 0.0 || yScale == 0.0)
    {
        const int height = pDib->GetHeight();
        xScale = height != 0 ? double(pDib->GetWidth()) / height : 1.0;
        yScale = 1.0;
    }
    const ustring file = CStringToUString(fileName);
    const CString title = UStringToCString(tavrel::utils::GetFileName(file, false));
    CString textureName = fileName;
    // A name without extension gets one that fits the picture's format: "wood" becomes "wood.png"
    // for a format whose extension is "png". The material's title stays "wood".
    if (tavrel::utils::GetExtension(file).empty())
    {
        const ustring ext = FileImage::ExtensionFromFormat(pDib->GetFileFormat());
        if (!ext.empty())
            textureName += CString(u".") + UStringToCString(ext);
    }
    auto* pTexture = new CTexture(textureName, pDib, xScale, yScale);
    if (pTexture->GetDib() == nullptr || !pTexture->GetDib()->HasImage())
    {
        DiscardTexture(pTexture);
        return nullptr;
    }
    CMaterial* pMaterial = MakeImageMaterial(pTexture, false);
    pMaterial->SetColor(pDib->GetAverageColor());
    // The name is settled before the material joins the manager, so the list does not hold it
    // under the constructor's placeholder name.
    pMaterial->SetName(GetUniqueMaterialName(pManager, title));
    pManager->AddMaterial(pMaterial);
    return pMaterial;
}

CTexture* TextureFromPixels(int width, int height, int bitsPerPixel, const void* pixels)
{
    auto* pDib = new CDib;
    if (!pDib->Create(width, height, bitsPerPixel, pixels, 1.0) || !pDib->HasImage())
    {
        // No texture has taken the bitmap yet, so it can be deleted directly.
        delete pDib;
        return nullptr;
    }
    return new CTexture(CString(), pDib, 1.0, 1.0);
}

CMaterial* CreateMaterialFromPixels(const CString& name, int width, int height, int bitsPerPixel,
                                    const void* pixels, bool bUsedByImage)
{
    CTexture* pTexture = TextureFromPixels(width, height, bitsPerPixel, pixels);
    if (pTexture == nullptr)
        return nullptr;
    CMaterial* pMaterial = MakeImageMaterial(pTexture, bUsedByImage);
    pMaterial->SetName(name);
    return pMaterial;
}

// A free name is returned unchanged. Otherwise an ending such as "#3" is cut before counting from
// 1: with "Oak#3" and "Oak#1" taken, the result is "Oak#2". Only the first character after the
// last "#" is looked at, so "Oak#red" keeps its ending and becomes "Oak#red#1". Without a manager
// nothing is compared.
CString GetUniqueMaterialName(CMaterialManager* pManager, const CString& name)
{
    if (pManager == nullptr || !NameIsTaken(pManager, name))
        return name;
    CString base = name;
    const int hash = base.ReverseFind(u'#');
    if (hash >= 0)
    {
        const CString after = base.Mid(hash + 1);
        if (after.IsEmpty() || (after[0] >= u'0' && after[0] <= u'9'))
            base = base.Left(hash);
    }
    CString candidate;
    for (int n = 1;; ++n)
    {
        candidate.Format(u"%s#%d", LPCTSTR(base), n);
        if (!NameIsTaken(pManager, candidate))
            return candidate;
    }
}

// Looks only at the start of the first line, whereas ReadMaterialKeywordFile accepts its keywords
// in any order.
bool IsMaterialKeywordFile(const CString& path)
{
    CTextFile file;
    if (!file.Open(path))
        return false;
    CString line;
    if (!file.ReadLine(line))
        return false;
    return StartsWithNoCase(Text(line), u"Material:");
}

// The caller owns the result, which is not null even when the file cannot be opened: it is then an
// unnamed dark grey colour without texture.
MaterialDescription* ReadMaterialKeywordFile(const CString& path)
{
    auto* d = new MaterialDescription;
    d->color = kDarkGrey;
    FILE* pFile = tavrel::utils::OpenFile(CStringToUString(path), ustring(u"r"));
    if (pFile == nullptr)
        return d;
    char buffer[kKeywordLineBytes + 1];
    CString textureFile;
    while (std::fgets(buffer, sizeof buffer, pFile) != nullptr)
    {
        // 8-bit text: every byte is the Latin-1 character of its value.
        std::u16string line;
        for (const char* p = buffer; *p != 0; ++p)
            line.push_back(char16_t(static_cast<unsigned char>(*p)));
        // The keyword runs up to the first blank or line end, so "Scale: 2" is recognised but
        // "Scale:2" is not.
        size_t wordEnd = 0;
        while (wordEnd < line.size() && !IsBlank(line[wordEnd]) && line[wordEnd] != u'\r' &&
               line[wordEnd] != u'\n')
            ++wordEnd;
        const std::u16string word = line.substr(0, wordEnd);
        auto is = [&word](const char16_t* keyword) {
            return word.size() == std::char_traits<char16_t>::length(keyword) &&
                   StartsWithNoCase(word, keyword);
        };
        if (is(u"Material:"))
        {
            d->name = ToCString(WithoutLineEnd(line.substr(SkipBlanks(line, wordEnd))));
        }
        else if (is(u"Texture:"))
        {
            const std::u16string rest = line.substr(wordEnd);
            bool bDigits = false;
            const int flag = ParseInt(rest, &bDigits);
            // Without a number the line is ignored, and values from an earlier texture line stay.
            if (!bDigits)
                continue;
            // ParseInt does not tell where the number ended, so the same blanks, sign and digits
            // are stepped over again. In " 1 wood.png" this leaves "wood.png".
            size_t i = SkipBlanks(rest, 0);
            if (i < rest.size() && (rest[i] == u'-' || rest[i] == u'+'))
                ++i;
            while (i < rest.size() && rest[i] >= u'0' && rest[i] <= u'9')
                ++i;
            const std::u16string file = WithoutLineEnd(rest.substr(SkipBlanks(rest, i)));
            // Both a flag of 1 and a file name are needed, so a description with hasTexture set
            // always names a file.
            d->hasTexture = flag == 1 && !file.empty();
            textureFile = ToCString(file);
        }
        else if (is(u"Scale:"))
        {
            std::u16string rest = line.substr(wordEnd);
            size_t used = 0;
            d->xScale = ParseDouble(rest, &used);
            // The second number starts where the first ended: for " 2.5 4" four characters are
            // used and " 4" remains. With only one number yScale becomes 0, and with none it keeps
            // its value.
            if (used != 0)
                d->yScale = ParseDouble(rest.substr(used));
        }
    }
    std::fclose(pFile);
    if (d->hasTexture)
    {
        // The file name is taken relative to the folder of the keyword file: "/mat/oak.txt" naming
        // "oak.png" gives "/mat/oak.png". A path without a slash adds no folder.
        const int slash = path.ReverseFind(u'/');
        d->textureFile = (slash >= 0 ? path.Left(slash + 1) : CString()) + textureFile;
    }
    // The type is derived from the texture lines after the whole file is read, so it agrees with
    // hasTexture whatever the order of the lines.
    d->type = d->hasTexture ? kMaterialTexture : kMaterialColor;
    d->textureFromFile = d->hasTexture ? 1 : 0;
    return d;
}
