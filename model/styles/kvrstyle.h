// CKvrStyle: the model entity that carries one style document: it gives the style an identity, a
// GUID, undo recording, a count of its users and its place in the model file.
#pragma once

#include "foundation/CString.h"
#include "foundation/guid.h"
#include "model/entity/entityinherit.h"
#include "model/styles/style.h"

class CArchive;

// "Style Notification": a code and the style (or null) it is about, delivered synchronously.
struct StyleNotificationData
{
    int code;
    void* pObject;
};

class CKvrStyle : public CEntityInherit<CEntity, CKvrStyle, KVR_KvrStyle>
{
    DECLARE_SERIAL(CKvrStyle)
    friend CEntityInherit;

public:
    CKvrStyle();
    // The undo snapshot and copies: the same GUID, text, count and a deep copy of the style.
    CKvrStyle(const CKvrStyle& other);
    // Copies without recording or notifying.
    CKvrStyle& operator=(const CKvrStyle& other);
    ~CKvrStyle() override;

    void Serialize(CArchive& ar) override;

    const CGuid& GetGuid() const { return m_guid; }
    void SetGuid(const CGuid& guid);
    void NewGuid();
    // Empty, unused and with a new identity.
    void Reset();

    const CString& GetExtraText() const { return m_extraText; }
    // False (nothing recorded) for the same text in any letter case.
    bool SetExtraText(const CString& text);

    CString GetName() const;
    CString GetDescription() const;
    void SetName(const CString& name);
    void SetDescription(const CString& description);
    CString GetDisplayName() const;
    static CString GetDisplayName(const CString& text);
    bool HasStarredName() const;
    // The name without square brackets, ending in ".style".
    CString GetFileName() const;
    static CString StripTrailingDigits(const CString& text);

    tavrel::Style& GetStyle() { return m_style; }
    const tavrel::Style& GetStyle() const { return m_style; }
    bool IsSameStyle(const CKvrStyle& other) const;
    // Name, description and every item of the other; not recorded for undo.
    void CopyFrom(const CKvrStyle& other);

    int GetRefCount() const { return m_refCount; }
    void AddRef(bool bNotify);
    void Release(bool bNotify);

    // Posts "Style Notification" when a style manager holds this style.
    void NotifyStyleManager(int code);

private:
    void SwapOwn(CKvrStyle& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    CGuid m_guid;
    CString m_extraText;
    tavrel::Style m_style;
    int m_refCount;
};
