/*
 * Fills a file's summary from a property dictionary and deletes its two images on destruction.
 * TakeModelProperties reads into locals and assigns them at the end, so a null dictionary clears
 * the texts and the dynamic flag instead of keeping old values. It leaves the images and m_units
 * alone.
 */
#include "model/root/modelmetadata.h"

#include "foundation/typedvalue.h"
#include "image/imagerep.h"
#include "model/entity/attributenamed.h"

using tavrel::utils::CTypedValue;
using tavrel::utils::kVtArray;
using tavrel::utils::kVtString;

namespace
{

constexpr UINT kContributorSeparator = 21621;

CString TextOrEmpty(const CString& text)
{
    return text.CompareNoCase(u"NULL") == 0 ? CString() : text;
}

} // namespace

ModelMetadata::ModelMetadata() : m_pThumbnail(nullptr), m_pPreview(nullptr), m_isDynamic(FALSE) {}

ModelMetadata::~ModelMetadata()
{
    delete m_pThumbnail;
    m_pThumbnail = nullptr;
    delete m_pPreview;
    m_pPreview = nullptr;
}

void ModelMetadata::TakeModelProperties(const CAttributeNamed* pProperties)
{
    CString name;
    CString description;
    CString tags;
    CString contributors;
    bool bDynamic = false;
    if (pProperties != nullptr)
    {
        pProperties->GetValue(CString(u"Name")).GetString(name);
        pProperties->GetValue(CString(u"Description")).GetString(description);
        pProperties->GetValue(CString(u"Tags")).GetString(tags);
        pProperties->GetValue(CString(u"IsDynamic")).GetBool(bDynamic);
        const CTypedValue stored = pProperties->GetValue(CString(u"Contributors"));
        if (stored.GetType() == kVtArray)
        {
            CString separator;
            separator.LoadString(kContributorSeparator);
            const std::vector<CTypedValue>& nicknames = *stored.AsArray();
            bool bFirst = true;
            // The index is tested before it is lowered, so an empty array is skipped and the walk
            // ends after index 0. Stored A, B, C becomes C, B, A.
            for (size_t i = nicknames.size(); i-- > 0;)
            {
                if (nicknames[i].GetType() != kVtString)
                    continue;
                // Entries that are not strings leave bFirst as it is, so they add no stray
                // separator: A, 5, C gives C, separator, A.
                if (!bFirst)
                    contributors += separator;
                contributors += nicknames[i].AsString();
                bFirst = false;
            }
        }
    }
    m_name = TextOrEmpty(name);
    m_description = TextOrEmpty(description);
    m_tags = TextOrEmpty(tags);
    m_contributorsText = TextOrEmpty(contributors);
    m_isDynamic = bDynamic ? TRUE : FALSE;
}
