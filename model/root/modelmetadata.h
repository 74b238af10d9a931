// ModelMetadata: the summary of a model file read without loading the model: its thumbnail and preview
// images, name, description, length unit, tags, contributors and dynamic flag. Its receiver owns it.
#pragma once

#include "foundation/CString.h"

class CAttributeNamed;
namespace tavrel::imageutils
{
class ImageRep;
}

class ModelMetadata
{
public:
    ModelMetadata();
    ModelMetadata(const ModelMetadata&) = delete;
    ModelMetadata& operator=(const ModelMetadata&) = delete;
    virtual ~ModelMetadata();

    // Name, description, tags, dynamic flag and contributors (newest first, joined with the separator
    // text) from a "ModelProperties" dictionary; a text that reads "NULL" in any case becomes empty.
    void TakeModelProperties(const CAttributeNamed* pProperties);

    tavrel::imageutils::ImageRep* m_pThumbnail;
    tavrel::imageutils::ImageRep* m_pPreview;
    CString m_name;
    CString m_description;
    CString m_units;
    CString m_tags;
    CString m_contributorsText;
    BOOL m_isDynamic;
};
