#include "foundation/pathutils.h"

#include <algorithm>
#include <list>
#include <stdexcept>

namespace tavrel::utils
{

namespace
{
bool StartsWith(const ustring& s, const char16_t* prefix)
{
    return s.compare(0, ustring::traits_type::length(prefix), prefix) == 0;
}

bool IsForbiddenInName(char16_t c)
{
    return c <= 31 || c == u'<' || c == u'>' || c == u':' || c == u'*' || c == u'?' || c == u'|' || c == u'"';
}

int Length(const ustring& s)
{
    return static_cast<int>(s.size());
}
} // namespace

ustring NormalizePath(const ustring& path)
{
    if (path.empty())
        return path;
    ustring p = path;
    std::replace(p.begin(), p.end(), u'\\', u'/');

    size_t nPrefix;
    if (StartsWith(p, u"http://") || StartsWith(p, u"file://"))
        nPrefix = 7;
    else if (StartsWith(p, u"smb://"))
        nPrefix = 6;
    else if (p.find(u":/") == 1)
        nPrefix = 3;
    else if (p.find(u':') == 1)
        nPrefix = 2;
    else
        nPrefix = 1;
    nPrefix = std::min(nPrefix, p.size());

    ustring rest = p.substr(nPrefix);
    rest.replace_all(u"//", u"/");
    p = ustring(p.substr(0, nPrefix).append(rest));

    if (!p.empty() && p.back() == u'/' && (p.size() == 1 || p[p.size() - 2] != u':'))
        p.pop_back();

    for (size_t i = nPrefix; i < p.size(); ++i)
    {
        if (IsForbiddenInName(p[i]))
            p[i] = u'_';
    }
    return p;
}

ustring CombinePath(const ustring& dir, const ustring& name)
{
    if (dir.empty())
        return NormalizePath(name);
    ustring joined = dir;
    if (joined.back() != u'/' && joined.back() != u'\\')
        joined.push_back(u'/');
    if (!name.empty() && (name[0] == u'/' || name[0] == u'\\'))
        joined.append(name, 1);
    else
        joined.append(name);
    return NormalizePath(joined);
}

ustring AppendExtension(const ustring& base, const ustring& ext)
{
    if (ext.empty())
        return base;
    ustring result = base;
    if (ext[0] != u'.')
        result.push_back(u'.');
    result.append(ext);
    return result;
}

ustring GetExtension(const ustring& path)
{
    ustring normal = NormalizePath(path);
    size_t dot = normal.rfind(u'.');
    size_t slash = normal.rfind(u'/');
    if (dot == ustring::npos || (slash != ustring::npos && dot < slash))
        return ustring();
    return normal.substr(dot + 1);
}

ustring RemoveExtension(const ustring& path)
{
    if (path.empty() || path.back() == u'/' || path.back() == u'\\')
        return path;
    size_t dot = path.rfind(u'.');
    if (dot == ustring::npos)
        return path;
    ustring name = GetFileName(path, true);
    size_t at = path.rfind(name);
    if (at == ustring::npos || dot < at)
        return path;
    return path.substr(0, dot);
}

ustring ToBackslashPath(const ustring& path)
{
    ustring result = path;
    std::replace(result.begin(), result.end(), u'/', u'\\');
    return result;
}

int ComparePaths(const ustring& a, const ustring& b, bool caseSensitive)
{
    ustring na = NormalizePath(a);
    ustring nb = NormalizePath(b);
    if (caseSensitive)
        return na.compare(nb);
    return na.compare_nocase(nb);
}

ustring Left(const ustring& s, size_t n)
{
    return s.substr(0, std::min(n, s.size()));
}

ustring Right(const ustring& s, size_t n)
{
    if (n > s.size())
        throw std::out_of_range("basic_string::substr");
    return s.substr(s.size() - n);
}

bool GetFileStat(const ustring& path, struct stat* buf)
{
    if (path.empty())
        return false;
    return ::stat(ToFileSystemString(path).c_str(), buf) == 0;
}

ustring MakeUniquePath(const ustring& dir, const ustring& base, const ustring& ext)
{
    ustring candidate = AppendExtension(CombinePath(dir, base), ext);
    for (int n = 2; FileExists(candidate); ++n)
    {
        ustring numbered;
        numbered.format(u"(%d)", n);
        candidate = AppendExtension(CombinePath(dir, base + numbered), ext);
    }
    return candidate;
}

ustring MakeUniqueTempPath(const ustring& base, const ustring& ext)
{
    return MakeUniquePath(GetTempDirectory(), base, ext);
}

ustring WriteDataToTempFile(const void* data, size_t size, const ustring& base, const ustring& ext)
{
    ustring path = MakeUniqueTempPath(base, ext);
    if (WriteDataToFile(data, size, path))
        return path;
    return ustring();
}

bool CopyDirectory(const ustring& srcDir, const ustring& dstDir, bool failIfExists, bool recursive)
{
    // The listing comes back normalised (no trailing or doubled slash), so the source is cut off in
    // that form: each file keeps its place below the source, with its leading "/".
    ustring source = NormalizePath(srcDir);
    std::list<ustring> files;
    ListFiles(source, files, recursive);
    bool bAllCopied = true;
    for (const ustring& file : files)
    {
        if (!IsFile(file))
            continue;
        ustring relative = file.size() > source.size() && file.compare(0, source.size(), source) == 0
                               ? ustring(file.substr(source.size()))
                               : ustring(u"/").append(GetFileName(file, true));
        if (!CopyFile(file, CombinePath(dstDir, relative), failIfExists))
            bAllCopied = false;
    }
    return bAllCopied;
}

ustring AbbreviatePath(const ustring& path, int maxLength)
{
    if (maxLength < 1)
        return ustring();
    ustring name = GetFileName(path, true);
    ustring lead = GetDrive(path);
    ustring dir = GetDirectory(path);

    if (dir.size() > 1 && ustring(dir.substr(0, 2)).compare_nocase(u"//") == 0)
    {
        lead.append(dir, 0, 2);
        dir.erase(0, 2);
    }
    if (!dir.empty() && dir[0] == u'/')
    {
        lead.push_back(u'/');
        dir.erase(0, 1);
    }
    else if (dir.empty())
        lead.push_back(u'/');

    int room = maxLength - Length(lead) - Length(name);
    while (Length(dir) > room)
    {
        dir.replace_all(u".../", u"");
        size_t p1 = dir.find(u'/');
        if (p1 == ustring::npos)
        {
            // With its slash, so that the separator the name is joined with counts against the room.
            dir = u".../";
            break;
        }
        size_t p2 = dir.find(u'/', p1 + 1);
        if (p2 == ustring::npos)
        {
            // A single folder whose name starts with "..." cannot be shortened further.
            if (ustring(dir.substr(0, 3)).compare_nocase(u"...") == 0)
                break;
            dir = ustring(u"...").append(dir, p1);
            continue;
        }
        dir = ustring(dir.substr(0, p1 + 1)).append(u"...").append(dir, p2);
    }

    if (Length(dir) > room)
    {
        int r = maxLength - Length(lead) - Length(dir);
        if (r < 3)
            name.clear();
        else
            name = ustring(name.substr(0, static_cast<size_t>(r - 3))).append(u"...");
        room = maxLength - Length(lead) - Length(name);
        if (Length(dir) > room)
            dir.clear();
    }
    if (Length(dir) <= room)
        return lead + CombinePath(dir, name);
    return Left(lead, static_cast<size_t>(maxLength));
}

ustring GetAppDataFolder()
{
    return ustring();
}

} // namespace tavrel::utils
