// A TIFF of several images that all carry a place is the pieces of one picture: each goes where
// its place says, the picture is as large as they reach, and places no picture could have are
// refused; a TIFF of several pages without places shows its first page.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "pdfimage/pdf_image.h"
#include "tests/imaging/test_images.h"

namespace {

struct Piece {
    uint32_t width, height;
    bool placed;
    float x, y;  // inches at 100 dpi
};

// A TIFF of uncompressed grey images, one directory each.
std::vector<uint8_t> WritePieces(const std::filesystem::path& path,
                                 const std::vector<Piece>& pieces) {
    TIFF* t = TIFFOpen(path.string().c_str(), "w");
    if (!t) return {};
    for (const Piece& p : pieces) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 100.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 100.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (p.placed) {
            TIFFSetField(t, TIFFTAG_XPOSITION, p.x);
            TIFFSetField(t, TIFFTAG_YPOSITION, p.y);
        }
        std::vector<uint8_t> row(p.width, 128);
        for (uint32_t y = 0; y < p.height; ++y) TIFFWriteScanline(t, row.data(), y, 0);
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return testimg::ReadFile(path);
}

TEST(PdfPicture, PiecesWithPlacesMakeOnePictureAndPlacesOffAnyPageAreRefused) {
    testimg::TempDir dir;
    const struct Case {
        const char* what;
        std::vector<Piece> pieces;
        bool ok;
        uint32_t width, height;  // of the picture
        std::vector<std::pair<uint32_t, uint32_t>> places;
    } cases[] = {
        {"a band, a band below it, a rectangle over them",
         {{300, 100, true, 0, 0}, {300, 101, true, 0, 0.99f}, {50, 40, true, 1.2f, 0.5f}},
         true,
         300,
         200,
         {{0, 0}, {0, 99}, {120, 50}}},
        {"pages without places: the first page",
         {{30, 20, false, 0, 0}, {40, 50, false, 0, 0}},
         true,
         30,
         20,
         {{0, 0}}},
        {"one page with a place: the page alone", {{30, 20, true, 5, 5}}, true, 30, 20, {{0, 0}}},
        {"a place beyond any page",
         {{30, 20, true, 0, 0}, {30, 20, true, 1e7f, 0}},
         false,
         0,
         0,
         {}},
        {"pieces reaching past the largest page",
         {{30, 20, true, 0, 0}, {60000, 1, true, 0, 500}},
         false,
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = WritePieces(dir.path / "pieces.tif", c.pieces);
        ASSERT_FALSE(file.empty());
        pdfimage::PdfPicture picture;
        std::vector<uint8_t> workspace;
        std::string error;
        const bool ok = pdfimage::MakePdfPicture(file, 6, 2, workspace, picture, error);
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.pieces.size(), c.places.size());
        for (size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(picture.pieces[i].x, c.places[i].first);
            EXPECT_EQ(picture.pieces[i].y, c.places[i].second);
        }
    }
    // A chain of pieces cut short: the file is refused, not shown in part.
    std::vector<uint8_t> file =
        WritePieces(dir.path / "cut.tif",
                    {{30, 20, true, 0, 0}, {30, 20, true, 0, 0.2f}, {30, 20, true, 0, 0.4f}});
    file.resize(file.size() - 40);
    pdfimage::PdfPicture picture;
    std::vector<uint8_t> workspace;
    std::string error;
    EXPECT_FALSE(pdfimage::MakePdfPicture(file, 6, 1, workspace, picture, error));
}

}  // namespace
