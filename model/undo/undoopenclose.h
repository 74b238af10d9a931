// CUndoOpenClose: the record an undo operation keeps of a component instance opened or closed for
// editing. Undo closes what the operation opened and reopens what it closed; redo does it again.
#pragma once

class CComponentInstance;
class CKorvantaModel;

class CUndoOpenClose
{
public:
    CUndoOpenClose(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened);
    virtual ~CUndoOpenClose() = default;
    CUndoOpenClose(const CUndoOpenClose&) = default;
    CUndoOpenClose& operator=(const CUndoOpenClose&) = default;

    void Redo() const;
    void Undo() const;

    // The definition's contents move into the instance's placement and the path gains the instance;
    // nothing of it is recorded for undo.
    static void Open(CKorvantaModel* pModel, CComponentInstance* pInstance);
    // The contents move back into definition coordinates and the path loses the instance.
    static void Close(CKorvantaModel* pModel, CComponentInstance* pInstance);

    CKorvantaModel* m_pModel;
    CComponentInstance* m_pInstance;
    bool m_bOpened;
};
