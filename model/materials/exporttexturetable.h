// CExportTextureTable: the distinct textures of an export, each with a unique file name written next to
// the exported file. A texture placed without distortion is one record for all its uses; each
// distorted placement is a record of its own whose picture is the corrected part its faces cover.
// Records are addressed by 1-based index; 0 means no texture.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "geometry/boundingbox.h"
#include "geometry/matrix3x3.h"

class CDrawingElement;
class CFace;
class CLayer;
class CTexture;

struct CExportTexture
{
    CTexture* pTexture = nullptr;
    int bAffine = 1;
    tavrel::geometry::CMatrix3x3 matrix;
    // The union of the plane-frame extents of a distorted record's faces; empty otherwise.
    tavrel::geometry::CBoundingBox3d bounds;
    CString name;
};

class CExportTextureTable : public std::vector<CExportTexture>
{
public:
    // 0-based index of the record, or -1.
    int Find(CTexture* pTexture, const tavrel::geometry::CMatrix3x3& m, bool bAffine) const;
    // The texture and placement of one side of a face; false without a texture.
    static bool GetFaceTexture(CFace* pFace, bool bFront, CTexture*& pTexture,
                               tavrel::geometry::CMatrix3x3& m, bool& bAffine);

    int AddLayerTexture(CLayer* pLayer);
    int AddElementTexture(CDrawingElement* pElement);
    int AddFaceTexture(CFace* pFace, bool bFront);
    int FindLayerTexture(CLayer* pLayer) const;
    int FindElementTexture(CDrawingElement* pElement) const;
    int FindFaceTexture(CFace* pFace, bool bFront) const;

    CTexture* GetTexture(int n) const;
    bool IsAffine(int n) const;
    CString GetExportName(int n) const;
    // Maps a distorted record's bounds onto the unit square; the identity for an invalid index.
    tavrel::geometry::CMatrix3x3 GetNormalizingMatrix(int n) const;

    // Writes one record's picture to path; 0 on success, 2 for the table's own failures, else the
    // texture writer's code.
    int ExportTexture(int n, LPCTSTR path, bool bOverwrite, int nOption);
    // Names every record uniquely in the folder and writes it; true when every write succeeded.
    bool ExportAll(LPCTSTR folder, bool bShortNames, bool bOverwrite);

private:
    int AddAffine(CTexture* pTexture, bool bAdd);
    bool IsValidIndex(int n) const { return n >= 1 && n <= static_cast<int>(size()); }
};

// At most 8 characters before the dot and 4 after it; "jpeg" becomes "jpg".
CString MakeShortTextureName(LPCTSTR path);
// The name's base with n appended (within 8 characters when short).
CString MakeNumberedTextureName(LPCTSTR path, bool bShort, int n);
