/* Writes the JPEG fixtures with libjpeg: cc make_jpeg_fixtures.c -ljpeg && ./a.out
   rgb.jpg: 16 x 16, four 8 x 8 blocks red, green / blue, white, quality 95.
   grey.jpg: 8 x 8 greyscale, level 100, quality 95. */
#include <jpeglib.h>
#include <stdio.h>

static void write_jpeg(const char* path, int w, int h, int comps, J_COLOR_SPACE space,
                       const unsigned char* px)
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
    return 0;
}
