// The model-file records of styles: a style document, its edge-stroke settings and its other item
// values, each read or written by the archive's direction. Storing writes nothing unless the file
// version being written is 6000 or 7000.
#pragma once

class CArchive;

namespace tavrel
{
class NPREdge;
class Style;
class Variant;
} // namespace tavrel

void SerializeStyle(CArchive& ar, tavrel::Style& style);
void SerializeNPREdge(CArchive& ar, tavrel::NPREdge& edge);
void SerializeVariant(CArchive& ar, tavrel::Variant& value);
