/* Writes the JPEG fixtures with libjpeg: cc make_jpeg_fixtures.c -ljpeg && ./a.out
   rgb.jpg: 16 x 16, four 8 x 8 blocks red, green / blue, white, quality 95.
   grey.jpg: 8 x 8 greyscale, level 100, quality 95.
   progressive.jpg, progressive_arithmetic.jpg: the same as rgb.jpg in libjpeg's simple progression,
   Huffman- and arithmetic-coded, every component at full resolution.
   ../invalid/image_progressive_no_end.jpg: the arithmetic one declaring 9000 x 9000, without its end
   marker. */
/* libjpeg's header needs FILE and size_t declared first. */
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

static void write_jpeg_coded(const char* path, int w, int h, int comps, J_COLOR_SPACE space,
                             const unsigned char* px, int progressive, int arith)
{
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    FILE* f = fopen(path, "wb");
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = comps;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    c.arith_code = arith;
    if (progressive)
    {
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW row = (JSAMPROW)(px + c.next_scanline * w * comps);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    fclose(f);
}

static void write_jpeg(const char* path, int w, int h, int comps, J_COLOR_SPACE space,
                       const unsigned char* px)
{
    write_jpeg_coded(path, w, h, comps, space, px, 0, 0);
}

/* The file given another frame size (a progressive arithmetic frame) and without its last two bytes. */
static void write_without_end(const char* from, const char* to, int w, int h)
{
    unsigned char data[65536];
    FILE* in = fopen(from, "rb");
    size_t n = fread(data, 1, sizeof data, in);
    fclose(in);
    for (size_t i = 0; i + 8 < n; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xCA)
        {
            data[i + 5] = (unsigned char)(h >> 8);
            data[i + 6] = (unsigned char)h;
            data[i + 7] = (unsigned char)(w >> 8);
            data[i + 8] = (unsigned char)w;
            break;
        }
    FILE* out = fopen(to, "wb");
    fwrite(data, 1, n - 2, out);
    fclose(out);
}

int main(void)
{
    static const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    unsigned char rgb[16 * 16 * 3], grey[64];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int ch = 0; ch < 3; ++ch)
                rgb[(y * 16 + x) * 3 + ch] = colours[(y / 8) * 2 + x / 8][ch];
    for (int i = 0; i < 64; ++i)
        grey[i] = 100;
    write_jpeg("rgb.jpg", 16, 16, 3, JCS_RGB, rgb);
    write_jpeg("grey.jpg", 8, 8, 1, JCS_GRAYSCALE, grey);
    write_jpeg_coded("progressive.jpg", 16, 16, 3, JCS_RGB, rgb, 1, 0);
    write_jpeg_coded("progressive_arithmetic.jpg", 16, 16, 3, JCS_RGB, rgb, 1, 1);
    write_without_end("progressive_arithmetic.jpg", "../invalid/image_progressive_no_end.jpg", 9000, 9000);
    return 0;
}
