/*
 * Collects the distinct textures used by layers, elements and faces, then writes each one to a
 * file under a unique name. The Add methods fill the table and return numbers starting at 1, with
 * 0 for no texture; the Find methods give the same numbers without adding. Affine placements of a
 * texture share one record, while a distorted one gets a record per matrix, with bounds that grow
 * with each face added. All faces must therefore be added before ExportAll, which picks the names
 * and calls ExportTexture for each record.
 */
#include "model/materials/exporttexturetable.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/fileutils.h"
#include "foundation/pathutils.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/algorithms/facetomesh.h"
#include "model/entity/drawingelement.h"
#include "model/entity/layer.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CMatrix3x3;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;

namespace
{

// The table belongs with the face meshes: its failed assertions name that module.
constexpr char kTableSource[] = "model/facetomesh";
// Any value but 0 counts as a failure in ExportAll.
constexpr int kExportFailed = 2;

// The caller passes its own __LINE__, so the report points at the failed check and not at this
// helper.
void ReportTableFault(int line)
{
    AfxAssertFailedLine(kTableSource, line, "0");
}

ustring AsUString(LPCTSTR text)
{
    // A null pointer becomes an empty string here, so the path helpers never see one.
    return text != nullptr ? ustring(text) : ustring();
}

CString AsCString(const ustring& text)
{
    return CString(text.c_str());
}

CTexture* TextureOf(CMaterial* pMaterial)
{
    return pMaterial != nullptr ? pMaterial->GetTexture() : nullptr;
}

} // namespace

// Returns a position starting at 0, or -1; the public methods add 1. For an affine search m is
// ignored, since one undistorted file serves every affine placement. A distorted search needs the
// same matrix within the tolerance, because the distortion ends up in the picture itself.
int CExportTextureTable::Find(CTexture* pTexture, const CMatrix3x3& m, bool bAffine) const
{
    for (size_t i = 0; i < size(); ++i)
    {
        const CExportTexture& record = (*this)[i];
        if (record.pTexture != pTexture)
            continue;
        if (bAffine
                ? record.bAffine != 0
                : record.bAffine == 0 && record.matrix.IsEqual(m, tavrel::geometry::g_lengthToleranceSquared))
            return static_cast<int>(i);
    }
    return -1;
}

bool CExportTextureTable::GetFaceTexture(CFace* pFace, bool bFront, CTexture*& pTexture, CMatrix3x3& m,
                                         bool& bAffine)
{
    // The outputs are set before any return. A face whose texture has no explicit placement keeps
    // these values and counts as affine with the identity matrix.
    m.SetIdentity();
    bAffine = true;
    pTexture = nullptr;
    if (pFace == nullptr)
    {
        ReportTableFault(__LINE__);
        return false;
    }
    pTexture = TextureOf(bFront ? pFace->GetMaterial() : pFace->GetBackMaterial());
    if (pTexture == nullptr)
        return false;
    if (CFaceTextureCoords* pCoords = CFaceTextureCoords::Find(pFace))
    {
        const CFaceTextureSide& side = pCoords->GetSide(bFront);
        if ((side.m_flags & CFaceTextureSide::kTexturePlaced) != 0)
        {
            // The side's inverse matrix is what decides affinity, and it is also what
            // AddFaceTexture stores in the record and ExportTexture later applies.
            m = side.m_inverse;
            bAffine = m.IsAffine();
        }
    }
    return true;
}

int CExportTextureTable::AddAffine(CTexture* pTexture, bool bAdd)
{
    if (pTexture == nullptr)
        return 0;
    // The empty matrix is only a filler, as an affine search does not look at it.
    const int found = Find(pTexture, CMatrix3x3(), true);
    if (found >= 0)
        return found + 1;
    if (!bAdd)
        return 0;
    CExportTexture record;
    record.pTexture = pTexture;
    push_back(record);
    // The size after push_back is the new record's number: the first record in an empty table gets
    // 1.
    return static_cast<int>(size());
}

int CExportTextureTable::AddLayerTexture(CLayer* pLayer)
{
    if (pLayer == nullptr)
    {
        ReportTableFault(__LINE__);
        return 0;
    }
    return AddAffine(TextureOf(pLayer->GetMaterial()), true);
}

int CExportTextureTable::AddElementTexture(CDrawingElement* pElement)
{
    if (pElement == nullptr)
    {
        ReportTableFault(__LINE__);
        return 0;
    }
    return AddAffine(TextureOf(pElement->GetMaterial()), true);
}

int CExportTextureTable::FindLayerTexture(CLayer* pLayer) const
{
    if (pLayer == nullptr)
    {
        ReportTableFault(__LINE__);
        return 0;
    }
    // The const_cast relies on AddAffine leaving the table unchanged when bAdd is false.
    return const_cast<CExportTextureTable*>(this)->AddAffine(TextureOf(pLayer->GetMaterial()), false);
}

int CExportTextureTable::FindElementTexture(CDrawingElement* pElement) const
{
    if (pElement == nullptr)
    {
        ReportTableFault(__LINE__);
        return 0;
    }
    return const_cast<CExportTextureTable*>(this)->AddAffine(TextureOf(pElement->GetMaterial()), false);
}

int CExportTextureTable::AddFaceTexture(CFace* pFace, bool bFront)
{
    CTexture* pTexture = nullptr;
    CMatrix3x3 m;
    bool bAffine = true;
    if (!GetFaceTexture(pFace, bFront, pTexture, m, bAffine))
        return 0;
    int index = Find(pTexture, m, bAffine);
    // A position is kept rather than a reference to a record, since push_back may move the
    // records.
    if (index < 0)
    {
        CExportTexture record;
        record.pTexture = pTexture;
        record.bAffine = bAffine ? 1 : 0;
        if (!bAffine)
            record.matrix = m;
        push_back(record);
        index = static_cast<int>(size()) - 1;
    }
    // Runs for a record that was found as well as for a new one. If one face spans x from 0 to 2
    // and another with the same matrix from 2 to 5, the record ends with 0 to 5.
    if (!bAffine)
    {
        // The distorted picture covers exactly what its faces show, measured in the side's plane.
        const CTransformation toPlane = GetPlaneTransform(pFace, bFront);
        CBoundingBox3d& box = (*this)[static_cast<size_t>(index)].bounds;
        if (CLoop* pOuter = pFace->GetOuterLoop())
        {
            std::unique_ptr<CEnumVertex> vertices(pOuter->EnumVertices());
            CVertex* pVertex = nullptr;
            while (vertices->Next(pVertex))
            {
                if (pVertex == nullptr)
                    continue;
                CPoint3d p = toPlane * pVertex->GetPosition();
                // Drops what is left of the height above the plane, so the box is flat and only x
                // and y matter.
                p.m_z = 0.0;
                box.Add(p);
            }
        }
    }
    return index + 1;
}

int CExportTextureTable::FindFaceTexture(CFace* pFace, bool bFront) const
{
    CTexture* pTexture = nullptr;
    CMatrix3x3 m;
    bool bAffine = true;
    if (!GetFaceTexture(pFace, bFront, pTexture, m, bAffine))
        return 0;
    // A miss gives -1 + 1 = 0. The bounds are not widened here, so looking up a face that was
    // never added leaves its extent out of the picture.
    return Find(pTexture, m, bAffine) + 1;
}

CTexture* CExportTextureTable::GetTexture(int n) const
{
    return IsValidIndex(n) ? (*this)[static_cast<size_t>(n - 1)].pTexture : nullptr;
}

bool CExportTextureTable::IsAffine(int n) const
{
    return IsValidIndex(n) && (*this)[static_cast<size_t>(n - 1)].bAffine != 0;
}

CString CExportTextureTable::GetExportName(int n) const
{
    // The name is the one ExportAll gave the record, so ask for it after the export.
    return IsValidIndex(n) ? (*this)[static_cast<size_t>(n - 1)].name : CString();
}

CMatrix3x3 CExportTextureTable::GetNormalizingMatrix(int n) const
{
    CMatrix3x3 m;
    if (!IsValidIndex(n))
    {
        ReportTableFault(__LINE__);
        return m;
    }
    const CBoundingBox3d& bounds = (*this)[static_cast<size_t>(n - 1)].bounds;
    const CPoint3d low = bounds.GetMin();
    const CPoint3d high = bounds.GetMax();
    const double dx = high.m_x - low.m_x;
    const double dy = high.m_y - low.m_y;
    // Maps the bounds to 0..1 in each direction, with u = x * m[0] + m[6]. For x from 2 to 6, dx
    // is 4, m[0] is 0.25 and m[6] is -0.5, so 2 gives 0 and 6 gives 1. The box needs an extent in
    // both x and y, as both are divisors.
    m[0] = 1.0 / dx;
    m[4] = 1.0 / dy;
    m[6] = -low.m_x / dx;
    m[7] = -low.m_y / dy;
    return m;
}

int CExportTextureTable::ExportTexture(int n, LPCTSTR path, bool bOverwrite, int nOption)
{
    if (!IsValidIndex(n) || path == nullptr || path[0] == 0)
    {
        ReportTableFault(__LINE__);
        return kExportFailed;
    }
    const CExportTexture& record = (*this)[static_cast<size_t>(n - 1)];
    if (record.pTexture == nullptr)
    {
        ReportTableFault(__LINE__);
        return kExportFailed;
    }
    if (bOverwrite)
    {
        try
        {
            CFileStatus status;
            if (CFile::GetStatus(path, status))
            {
                // Clears the attributes, read-only among them, so that the delete below can
                // succeed. An exception here is dropped, and the write further down decides the
                // result.
                status.m_attribute = 0;
                CFile::SetStatus(path, status);
            }
        }
        catch (CException* e)
        {
            e->Delete();
        }
        tavrel::utils::DeleteFile(AsUString(path));
    }
    // An affine placement can be expressed by texture coordinates, so the picture is written
    // without a matrix.
    if (record.bAffine != 0)
        return record.pTexture->WriteTextureFile(CString(path), nullptr, nullptr, false);
    // A distorted picture is cut to the area its faces show; without any vertices added there is
    // nothing to cut to.
    if (record.bounds.IsEmpty())
    {
        ReportTableFault(__LINE__);
        return kExportFailed;
    }
    const CMatrix3x3 matrix = record.matrix * GetTextureScaleMatrix(record.pTexture);
    return record.pTexture->WriteTextureFile(CString(path), &matrix, &record.bounds, false);
}

bool CExportTextureTable::ExportAll(LPCTSTR folder, bool bShortNames, bool bOverwrite)
{
    bool bAllWritten = true;
    const ustring folderPath = AsUString(folder);
    for (size_t i = 0; i < size(); ++i)
    {
        // A failed record does not stop the loop: the rest are still written and the result
        // becomes false.
        CExportTexture& record = (*this)[i];
        const CString base = CTexture::GetExportFileName(
            record.pTexture != nullptr ? record.pTexture->GetFileName() : CString());
        std::printf("export to %s\n", base.ToUTF8().c_str());
        CString name = AsCString(tavrel::utils::GetFileName(AsUString(base), true));
        if (bShortNames)
            name = MakeShortTextureName(name);
        CString candidate = name;
        int k = 1;
        // A distorted picture is numbered from the start, which leaves the plain name to the
        // affine one: "brick.jpg" tries brick1, then brick2. An affine record tries "brick.jpg"
        // first and moves on to brick1 if that is taken.
        if (record.bAffine == 0)
        {
            candidate = MakeNumberedTextureName(name, bShortNames, 1);
            k = 2;
        }
        auto isTaken = [&](const CString& text)
        {
            // Only records before i have a name from this run; later ones may still carry one from
            // an earlier export. The test holds with bOverwrite too, as two records sharing a name
            // would overwrite each other's file.
            for (size_t j = 0; j < i; ++j)
            {
                if ((*this)[j].name == text)
                    return true;
            }
            return !bOverwrite &&
                   tavrel::utils::FileExists(tavrel::utils::CombinePath(folderPath, AsUString(text)));
        };
        while (isTaken(candidate))
            candidate = MakeNumberedTextureName(name, bShortNames, k++);
        record.name = candidate;
        const CString path = AsCString(tavrel::utils::CombinePath(folderPath, AsUString(candidate)));
        if (ExportTexture(static_cast<int>(i) + 1, path, bOverwrite, 0) != 0)
            bAllWritten = false;
    }
    return bAllWritten;
}

namespace
{

void SplitTextureName(LPCTSTR path, ustring& base, ustring& ext)
{
    const ustring whole = AsUString(path);
    base = tavrel::utils::GetFileName(whole, false);
    ext = tavrel::utils::GetExtension(whole);
    // Without its dot the extension can be compared and cut by its letters alone.
    if (!ext.empty() && ext[0] == u'.')
        ext.erase(0, 1);
}

} // namespace

CString MakeShortTextureName(LPCTSTR path)
{
    ustring base;
    ustring ext;
    SplitTextureName(path, base, ext);
    // Replaced before the cut, as "jpeg" has 4 letters and would pass it. "Brickwork.jpeg" thus
    // becomes base "Brickwor" with extension "jpg".
    if (ext.compare_nocase(ustring(u"jpeg")) == 0)
        ext = u"jpg";
    if (ext.size() > 4)
        ext.resize(4);
    if (base.size() > 8)
        base.resize(8);
    return AsCString(tavrel::utils::AppendExtension(base, ext));
}

CString MakeNumberedTextureName(LPCTSTR path, bool bShort, int n)
{
    ustring base;
    ustring ext;
    SplitTextureName(path, base, ext);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", n);
    const ustring suffix(digits);
    // Shortens the base so that base and number fit in 8 characters: "brickwal" with 12 keeps 6
    // and becomes "brickw12". A number of 8 or more characters leaves no base, and the test keeps
    // the unsigned subtraction from wrapping. The extension is not cut here; ExportAll passes a
    // name already shortened.
    if (bShort)
        base.resize(std::min(base.size(), suffix.size() < 8 ? 8 - suffix.size() : 0));
    return AsCString(tavrel::utils::AppendExtension(base + suffix, ext));
}
