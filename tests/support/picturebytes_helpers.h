// Pictures made for the tests with the codecs' own encoders and by hand: arithmetic-coded JPEGs,
// sequential and progressive (a few hundred bytes for any size, with as many scans as asked), a
// one-bit Deflate TIFF, PNGs that declare more than they hold or carry chunks of any kind and length, a
// GIF cut short. A program using them links libjpeg and zlib.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
#include <zlib.h>

namespace kvtest
{

using Pixels = std::vector<unsigned char>;

inline void PutBig16(Pixels& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

inline void PutBig32(Pixels& out, uint32_t value)
{
    PutBig16(out, value >> 16);
    PutBig16(out, value & 0xFFFF);
}

inline void PutLittle16(Pixels& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void PutLittle32(Pixels& out, uint32_t value)
{
    PutLittle16(out, value & 0xFFFF);
    PutLittle16(out, value >> 16);
}

inline Pixels Deflated(const Pixels& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Pixels out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// A picture of one level in every component, arithmetic-coded by libjpeg's encoder; progressive in
// the scans libjpeg's simple progression writes, with every component at full resolution.
inline Pixels ArithmeticJpeg(int width, int height, int components, unsigned char level,
                             bool bProgressive = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    info.arith_code = TRUE;
    if (bProgressive)
    {
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    Pixels row(static_cast<size_t>(width) * components, level);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Pixels bytes(buffer, buffer + size);
    free(buffer);
    return bytes;
}

// The frame header of an arithmetic-coded picture (sequential or progressive) given another size: the
// decoder meets the size in the header, as it would in a file written at that size (which takes as
// few bytes).
inline Pixels WithFrameSize(Pixels jpeg, int width, int height)
{
    for (size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC9 || jpeg[i + 1] == 0xCA))
        {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            return jpeg;
        }
    return jpeg;
}

// The picture without its end-of-image marker.
inline Pixels WithoutEndMarker(Pixels jpeg)
{
    if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9)
        jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

// A progressive arithmetic picture of the given size whose scans are the simple progression's, then
// the same again extraRounds times over (each scan a whole pass over its blocks): hundreds of bytes.
inline Pixels ProgressiveJpegOfScans(int width, int height, int extraRounds)
{
    Pixels jpeg = WithFrameSize(ArithmeticJpeg(16, 16, 3, 90, true), width, height);
    // The scans run from the first start-of-scan marker to the end marker.
    size_t first = 0;
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
        {
            first = i;
            break;
        }
    const Pixels scans(jpeg.begin() + static_cast<long>(first), jpeg.end() - 2);
    jpeg.resize(jpeg.size() - 2);
    for (int i = 0; i < extraRounds; ++i)
        jpeg.insert(jpeg.end(), scans.begin(), scans.end());
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    return jpeg;
}

// A one-bit picture, white where its bits are 0, in one Deflate strip.
inline Pixels OneBitDeflateTiff(uint32_t width, uint32_t height)
{
    const Pixels strip = Deflated(Pixels(static_cast<size_t>((width + 7) / 8) * height, 0));
    struct Entry
    {
        unsigned tag, type;
        uint32_t value;
    };
    const uint32_t dataOffset = 8 + 2 + 9 * 12 + 4;
    const Entry entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 1},
        {259, 3, 8},     {262, 3, 0},      {273, 4, dataOffset},
        {277, 3, 1},     {278, 4, height}, {279, 4, static_cast<uint32_t>(strip.size())}};
    Pixels out = {'I', 'I', 42, 0};
    PutLittle32(out, 8);
    PutLittle16(out, 9);
    for (const Entry& e : entries)
    {
        PutLittle16(out, e.tag);
        PutLittle16(out, e.type);
        PutLittle32(out, 1);
        if (e.type == 3)
        {
            PutLittle16(out, e.value);
            PutLittle16(out, 0);
        }
        else
            PutLittle32(out, e.value);
    }
    PutLittle32(out, 0);
    out.insert(out.end(), strip.begin(), strip.end());
    return out;
}

inline void PutPngChunk(Pixels& out, const char* type, const Pixels& data)
{
    PutBig32(out, static_cast<uint32_t>(data.size()));
    Pixels typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBig32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

inline const Pixels kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// An RGB PNG whose header declares the size and whose data is one row's worth.
inline Pixels PngDeclaring(uint32_t width, uint32_t height)
{
    Pixels out = kPngSignature;
    Pixels header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);
    PutPngChunk(out, "IDAT", Deflated(Pixels(1 + 3 * 16, 0)));
    PutPngChunk(out, "IEND", {});
    return out;
}

// A 16 x 16 grey PNG with one more chunk before its pixels.
inline Pixels PngWithChunk(const char* type, const Pixels& data)
{
    Pixels out = kPngSignature;
    Pixels header;
    PutBig32(header, 16);
    PutBig32(header, 16);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);
    PutPngChunk(out, type, data);
    Pixels rows;
    for (int y = 0; y < 16; ++y)
    {
        rows.push_back(0);
        for (int x = 0; x < 16; ++x)
            rows.push_back(static_cast<unsigned char>(16 * x));
    }
    PutPngChunk(out, "IDAT", Deflated(rows));
    PutPngChunk(out, "IEND", {});
    return out;
}

// The PNG header, then a chunk that declares the length and holds the few bytes given: a file of about
// a hundred bytes, cut inside the chunk, that asks whoever believes it for the whole length.
inline Pixels PngDeclaringChunk(const char* type, uint32_t length, const Pixels& data)
{
    Pixels out = kPngSignature;
    Pixels header;
    PutBig32(header, 64);
    PutBig32(header, 64);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);
    PutBig32(out, length);
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A grey PNG (bit depth 1 or 8) of one level, its rows' data cut after dataRows rows (all by default),
// padded with a text chunk of padding bytes, which a reader passes over.
inline Pixels GreyPng(uint32_t width, uint32_t height, int depth, uint32_t dataRows = UINT32_MAX,
                      size_t padding = 0)
{
    Pixels out = kPngSignature;
    Pixels header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {static_cast<unsigned char>(depth), 0, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);
    if (padding > 0)
    {
        Pixels text = {'P', 'a', 'd', 0};
        text.resize(padding, 'x');
        PutPngChunk(out, "tEXt", text);
    }
    const size_t rowBytes = 1 + (static_cast<size_t>(width) * depth + 7) / 8;
    PutPngChunk(out, "IDAT", Deflated(Pixels(rowBytes * std::min(dataRows, height), 0)));
    PutPngChunk(out, "IEND", {});
    return out;
}

// A two-colour 4 x 4 GIF that ends after its image descriptor's code size.
inline Pixels GifCutShort()
{
    return {'G', 'I', 'F', '8', '9',  'a', 4, 0, 4, 0, 0x80, 0, 0, 0, 0,
            0,   255, 255, 255, 0x2C, 0,   0, 0, 0, 4, 0,    4, 0, 0, 2};
}

} // namespace kvtest
