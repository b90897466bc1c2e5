// Hald CLUT files read back with libpng: the image's shape, its bit depth, where
// each lattice sample lands, and the identity image of a neutral look.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "file_io.hpp"
#include "fixtures/engine_test_support.hpp"
#include "sorvane/engine.hpp"
#include "style_test_support.hpp"

namespace sorvane {
namespace {

using style_testing::ScratchFolder;
using style_testing::write_preset;

struct Image {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
    bool colour_chunks = false;    // gAMA, sRGB, iCCP or cHRM: readers would convert the pixels
    std::vector<unsigned> values;  // width × height × 3, row by row
};

// No object with a destructor lives between setjmp and the libpng calls.
bool read_png_rows(png_structp png, png_infop info, std::FILE* file, Image* image) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    image->width = png_get_image_width(png, info);
    image->height = png_get_image_height(png, info);
    image->bit_depth = png_get_bit_depth(png, info);
    image->color_type = png_get_color_type(png, info);
    image->colour_chunks =
        png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_sRGB | PNG_INFO_iCCP | PNG_INFO_cHRM);
    return true;
}

Image read_png(const std::string& path) {
    Image image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool read = read_png_rows(png, info, file, &image);
    EXPECT_TRUE(read) << path;
    if (read && image.bit_depth == 16 && image.color_type == PNG_COLOR_TYPE_RGB) {
        const png_bytepp rows = png_get_rows(png, info);
        for (png_uint_32 y = 0; y < image.height; ++y) {
            for (png_uint_32 x = 0; x < image.width * 3; ++x) {
                image.values.push_back(rows[y][2 * x] << 8 | rows[y][2 * x + 1]);
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

unsigned level16(double v) {
    return static_cast<unsigned>(std::nearbyint(v * 65535.0));
}

// Three channels that differ, none symmetric, so a swapped axis or reversed order shows.
SeparableLut distinct_channels(int size) {
    SeparableLut lut{size, {}};
    for (int k = 0; k < size; ++k) {
        const double x = static_cast<double>(k) / (size - 1);
        lut.channel[0].push_back(x);
        lut.channel[1].push_back(1.0 - x * x);
        lut.channel[2].push_back(std::sqrt(x) * 0.5);
    }
    return lut;
}

TEST(Hald, Level8IsA512SquareOf16BitRgbWithRedFastest) {
    ScratchFolder scratch;
    const SeparableLut lut = distinct_channels(64);
    write_hald(scratch.file("lut.png"), lut);
    const Image image = read_png(scratch.file("lut.png"));
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 512u);
    EXPECT_EQ(image.bit_depth, 16);
    EXPECT_EQ(image.color_type, PNG_COLOR_TYPE_RGB);
    EXPECT_FALSE(image.colour_chunks);
    ASSERT_EQ(image.values.size(), 512u * 512u * 3u);
    // Pixel index i = x + 512·y holds the sample r + 64·g + 64²·b = i.
    for (std::size_t i = 0; i < 512u * 512u; ++i) {
        const std::size_t r = i % 64;
        const std::size_t g = i / 64 % 64;
        const std::size_t b = i / 4096;
        ASSERT_EQ(image.values[3 * i], level16(lut.channel[0][r])) << "pixel " << i;
        ASSERT_EQ(image.values[3 * i + 1], level16(lut.channel[1][g])) << "pixel " << i;
        ASSERT_EQ(image.values[3 * i + 2], level16(lut.channel[2][b])) << "pixel " << i;
    }
}

TEST(Hald, WholeTableGivesTheSameFileAsItsSeparableForm) {
    ScratchFolder scratch;
    for (const int size : {16, 64}) {
        const SeparableLut lut = distinct_channels(size);
        write_hald(scratch.file("separable.png"), lut);
        write_hald(scratch.file("whole.png"), expand(lut), size);
        EXPECT_TRUE(read_file(scratch.file("separable.png")) ==
                    read_file(scratch.file("whole.png")))
            << size;
        EXPECT_EQ(read_png(scratch.file("whole.png")).width, size == 16 ? 64u : 512u);
    }
}

TEST(Hald, RefusedTablesLeaveTheEarlierFile) {
    ScratchFolder scratch;
    const std::string path = scratch.file("lut.png");
    replace_file(path, "earlier");
    SeparableLut out_of_range = distinct_channels(64);
    out_of_range.channel[1][7] = 1.5;
    SeparableLut not_a_number = distinct_channels(64);
    not_a_number.channel[2][0] = std::nan("");
    EXPECT_THROW(write_hald(path, distinct_channels(33)), Error);  // 33 is not a square
    EXPECT_THROW(write_hald(path, out_of_range), Error);
    EXPECT_THROW(write_hald(path, not_a_number), Error);
    EXPECT_THROW(write_hald(path, LutTable(100), 64), Error);
    if (engine_testing::kCanLimitFileSize) {
        const engine_testing::FileSizeLimit limit(4096);  // the disk fills up mid-image
        EXPECT_THROW(write_hald(path, distinct_channels(64)), Error);
    }
    EXPECT_TRUE(read_file(path) == "earlier");
    EXPECT_EQ(engine_testing::entry_names(scratch.path().string()),
              std::set<std::string>{"lut.png"});
}

// A neutral preset in the full look is the identity, so its Hald is the standard
// identity image: component k of an axis is round(k / 63 × 65535). No k lands near a
// tie (k × 65535 / 63 = 1040 k + 5 k / 21), so the tiny error of the encoding's
// round trip cannot move a value: the match is exact.
TEST(Hald, NeutralPresetInTheFullLookIsTheIdentityHald) {
    ScratchFolder scratch;
    write_preset(scratch.file("Neutral.xmp"), "");
    for (const double gamma : {1.0, 2.2}) {
        const BatchReport report =
            convert_presets(scratch.file("Neutral.xmp"), scratch.file("out"),
                            {.gamma = gamma, .formats = {"hald"}, .look = Look::full}, {});
        ASSERT_EQ(report.failed, 0u);
        const Image image = read_png(scratch.file("out/Neutral.png"));
        ASSERT_EQ(image.values.size(), 512u * 512u * 3u);
        for (std::size_t i = 0; i < 512u * 512u; ++i) {
            const std::size_t k[3] = {i % 64, i / 64 % 64, i / 4096};
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(image.values[3 * i + c], level16(static_cast<double>(k[c]) / 63.0))
                    << "pixel " << i << ", gamma " << gamma;
            }
        }
    }
}

// The full look's Halds are deflated another way than the classic look's: the image
// is still the table's, pixel for pixel.
TEST(Hald, FullLookHaldHoldsItsTable) {
    ScratchFolder scratch;
    write_preset(scratch.file("Teal.xmp"),
                 R"(crs:Contrast2012="30" crs:Vibrance="40" crs:HueAdjustmentOrange="-20")");
    const BatchReport report =
        convert_presets(scratch.file("Teal.xmp"), scratch.file("out"),
                        {.gamma = 2.2, .formats = {"hald"}, .look = Look::full}, {});
    ASSERT_EQ(report.failed, 0u);
    write_hald(scratch.file("direct.png"),
               preset_lut(scratch.file("Teal.xmp"), Look::full, 2.2, 64).table, 64);
    EXPECT_EQ(read_png(scratch.file("out/Teal.png")).values,
              read_png(scratch.file("direct.png")).values);
}

// In the classic look the Hald holds the same 64-point table as the other formats.
TEST(Hald, ClassicLookHoldsTheSynthesisedTable) {
    ScratchFolder scratch;
    write_preset(scratch.file("Warm.xmp"),
                 R"(crs:Exposure2012="0.4" crs:Contrast="15" crs:ToneCurve="0,20,255,230")");
    convert_presets(scratch.file("Warm.xmp"), scratch.file("out"),
                    {.gamma = 2.4, .formats = {"cube33", "hald"}}, {});
    write_hald(scratch.file("direct.png"),
               synthesise_lut(load_xmp_params(scratch.file("Warm.xmp")), 64, 2.4));
    EXPECT_TRUE(read_file(scratch.file("out/Warm.png")) == read_file(scratch.file("direct.png")));
    EXPECT_EQ(engine_testing::entry_names(scratch.file("out")),
              (std::set<std::string>{"Warm.cube", "Warm.png"}));
}

}  // namespace
}  // namespace sorvane
