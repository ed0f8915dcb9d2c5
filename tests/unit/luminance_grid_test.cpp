// The luminance grid: the samples it takes and the changes it counts.
#include <gtest/gtest.h>

#include <vector>

#include "capture/frame_intake.h"
#include "tests/case_name.h"

namespace {

using namespace capture;

struct LuminanceCase {
    std::string name;
    // In the order the bytes have in a pixel, which is also the order of luminance's parameters.
    uint8_t blue, green, red;
    uint8_t expected;
};

class Luminance : public testing::TestWithParam<LuminanceCase> {};

// The weights add up to 256, and the expected values are the weighted sum over 256, rounded down.
// Mixed gives 29 * 10 + 150 * 200 + 77 * 30 = 32600, and 32600 / 256 is 127.
TEST_P(Luminance, WeighsBlueGreenRed29To150To77) {
    EXPECT_EQ(luminance(GetParam().blue, GetParam().green, GetParam().red), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Colours, Luminance,
                         testing::Values(LuminanceCase{"Black", 0, 0, 0, 0}, LuminanceCase{"White", 255, 255, 255, 255},
                                         LuminanceCase{"Blue", 255, 0, 0, 28}, LuminanceCase{"Green", 0, 255, 0, 149},
                                         LuminanceCase{"Red", 0, 0, 255, 76}, LuminanceCase{"Grey", 100, 100, 100, 100},
                                         LuminanceCase{"Mixed", 10, 200, 30, 127}),
                         case_name<LuminanceCase>);

// A frame of four bytes a pixel, with optional padding after each row. The members are initialised
// in the order they are declared, so stride must stay above bytes, whose size is computed from it.
struct Bgrx {
    int width, height;
    size_t stride;
    std::vector<uint8_t> bytes;

    // The grey fills the fourth bytes and the padding too. With a width of 1921 and a padding of
    // 12, a row takes 7696 bytes and not 7684, so code that worked out the stride from the width
    // would read the wrong pixels.
    Bgrx(int w, int h, uint8_t grey, size_t padding = 0)
        : width(w), height(h), stride(static_cast<size_t>(w) * 4 + padding), bytes(stride * h, grey) {}
    // Equal blue, green and red give a luminance of exactly that grey, as the weights add up to
    // 256, so tests can compare grid cells with the grey itself. The fourth byte is left alone.
    void set(int x, int y, uint8_t grey) {
        uint8_t* p = bytes.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
        p[0] = p[1] = p[2] = grey;
    }
    // The grid is both input and output: it holds the earlier samples, receives the new ones, and
    // the count of those that changed is returned.
    int32_t sample_into(LuminanceGrid& grid) const {
        return sample_grid(bytes.data(), width, height, stride, grid);
    }
};

LuminanceGrid filled(uint8_t grey) {
    LuminanceGrid grid;
    for (auto& row : grid) row.fill(grey);
    return grid;
}

// Where sampled is false, the frame is expected to leave the grid as it was and to count nothing.
struct SizeCase {
    std::string name;
    int width, height;
    bool sampled;
};

class GridSizes : public testing::TestWithParam<SizeCase> {};

// The grid starts at 0 and the frame is 200, far beyond the threshold of 10, so a sampled frame
// must count as changed in all cells.
TEST_P(GridSizes, SamplesOnlyFramesOfAtLeast160x100) {
    LuminanceGrid grid = filled(0);
    Bgrx frame(GetParam().width, GetParam().height, 200);
    int32_t changed = frame.sample_into(grid);
    if (GetParam().sampled) {
        EXPECT_EQ(changed, grid_cells);
        EXPECT_EQ(grid, filled(200));
    } else {
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(grid, filled(0)) << "left as it was";
    }
}

// Narrow and Low each miss the smallest size by one pixel on one side, so both sides have to be
// checked.
INSTANTIATE_TEST_SUITE_P(Sizes, GridSizes,
                         testing::Values(SizeCase{"Smallest", 160, 100, true}, SizeCase{"Narrow", 159, 100, false},
                                         SizeCase{"Low", 160, 99, false}, SizeCase{"Large", 1920, 1080, true},
                                         SizeCase{"Tiny", 100, 80, false}),
                         case_name<SizeCase>);

// The size is a valid one, so the null pointer alone must stop the sampling. Starting from 7 and
// not 0 shows that the grid isn't cleared either.
TEST(Grid, WithoutPixelsSamplesNothing) {
    LuminanceGrid grid = filled(7);
    EXPECT_EQ(sample_grid(nullptr, 1920, 1080, 1920 * 4, grid), 0);
    EXPECT_EQ(grid, filled(7));
}

struct ChangeCase {
    std::string name;
    uint8_t before, after;
    int32_t changed;
};

class GridChanges : public testing::TestWithParam<ChangeCase> {};

// The threshold is strict and works both ways: from 100, a move to 110 or 90 counts nothing, while
// 111 or 89 counts in all cells. Small moves are stored as well, so going 100, 110, 120 in three
// frames would count nothing at either step.
TEST_P(GridChanges, CountsSamplesThatMovedByMoreThan10) {
    LuminanceGrid grid = filled(GetParam().before);
    Bgrx frame(320, 200, GetParam().after);
    EXPECT_EQ(frame.sample_into(grid), GetParam().changed);
    EXPECT_EQ(grid, filled(GetParam().after)) << "the new samples are kept either way";
}

INSTANTIATE_TEST_SUITE_P(Differences, GridChanges,
                         testing::Values(ChangeCase{"Same", 100, 100, 0}, ChangeCase{"UpByTen", 100, 110, 0},
                                         ChangeCase{"UpByEleven", 100, 111, grid_cells},
                                         ChangeCase{"DownByTen", 100, 90, 0},
                                         ChangeCase{"DownByEleven", 100, 89, grid_cells},
                                         ChangeCase{"Extremes", 0, 255, grid_cells}),
                         case_name<ChangeCase>);

struct PositionCase {
    std::string name;
    int width, height;
    int x, y;      // the pixel changed
    int row, col;  // the cell expected to see it, or -1 for none
};

class GridPositions : public testing::TestWithParam<PositionCase> {};

// Cell (i, j) reads the pixel at ((j w + w/2) / 160, (i h + h/2) / 100).
TEST_P(GridPositions, ReadsTheMiddleOfEachCell) {
    // The first sampling only sets the baseline of 50, and its count is ignored. Then one pixel
    // goes to 250, and the cell that reports it shows which pixel that cell reads.
    const PositionCase& c = GetParam();
    Bgrx first(c.width, c.height, 50, 12);
    LuminanceGrid grid{};
    first.sample_into(grid);
    Bgrx second = first;
    second.set(c.x, c.y, 250);
    int32_t changed = second.sample_into(grid);
    // A row of -1 means that no cell reads this pixel, so there is no cell to index below.
    if (c.row < 0) {
        EXPECT_EQ(changed, 0);
        return;
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(grid[c.row][c.col], 250);
}

// For 1921 x 1081 the first cell reads (960 / 160, 540 / 100) = (6, 5). The last one reads ((159 *
// 1921 + 960) / 160, (99 * 1081 + 540) / 100) = (1914, 1075), all divisions rounding down.
INSTANTIATE_TEST_SUITE_P(Pixels, GridPositions,
                         testing::Values(PositionCase{"FirstCell", 320, 200, 1, 1, 0, 0},
                                         PositionCase{"BesideTheSample", 320, 200, 0, 0, -1, -1},
                                         PositionCase{"LastCell", 320, 200, 319, 199, 99, 159},
                                         PositionCase{"OddSizeFirst", 1921, 1081, 6, 5, 0, 0},
                                         PositionCase{"OddSizeLast", 1921, 1081, 1914, 1075, 99, 159},
                                         PositionCase{"ExactSize", 160, 100, 37, 64, 64, 37}),
                         case_name<PositionCase>);

TEST(Grid, ReadsBlueGreenRedAndIgnoresTheFourthByte) {
    Bgrx frame(160, 100, 0);
    LuminanceGrid grid{};
    frame.sample_into(grid);
    // Starting at 3 in steps of 4 hits just the fourth bytes, which holds because this frame has
    // no padding.
    for (size_t i = 3; i < frame.bytes.size(); i += 4) frame.bytes[i] = 255;
    EXPECT_EQ(frame.sample_into(grid), 0);
}

struct WithinCase {
    std::string name;
    std::vector<platform::FrameBox> boxes;  // of a 1921 x 1081 frame
};

class GridWithin : public testing::TestWithParam<WithinCase> {};

// A frame changed only within boxes, sampled only there, counts and keeps
// what sampling all of it would.
TEST_P(GridWithin, SamplesAsTheWholeFrameWould) {
    // Neither side is a multiple of the grid's, so the distance between samples varies by a pixel
    // and box edges fall unevenly among them.
    constexpr int width = 1921, height = 1081;
    Bgrx before(width, height, 60, 8);
    LuminanceGrid grid{};
    before.sample_into(grid);
    Bgrx after = before;
    // A fixed seed gives the same pixels on each run. The product wraps at 32 bits, which is
    // defined for unsigned values, and the top byte is taken because the low bits of such a
    // generator repeat quickly.
    uint32_t seed = 7;
    for (const platform::FrameBox& box : GetParam().boxes)
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) {
                seed = seed * 1103515245u + 12345u;
                after.set(x, y, static_cast<uint8_t>(seed >> 24));
            }
    // Copied before either sampling, so that both start from the same baseline; sampling into grid
    // itself would leave the second call nothing to count.
    LuminanceGrid whole = grid;
    int32_t expected = after.sample_into(whole);
    int32_t changed = sample_grid_within(after.bytes.data(), width, height, after.stride, GetParam().boxes, grid);
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(grid, whole);
}

// Pixel (6, 5) is the first cell's sample, and the box at (7, 6) ends before the next ones at x =
// 18 and y = 16. In ManyOverlapping, pixel (1002, 902) is a sample that lies in both copies of the
// same box, and it may count once at most.
INSTANTIATE_TEST_SUITE_P(
    Boxes, GridWithin,
    testing::Values(WithinCase{"None", {}}, WithinCase{"OnOneSample", {{6, 5, 1, 1}}},
                    WithinCase{"BetweenSamples", {{7, 6, 4, 4}}}, WithinCase{"TopLeftCorner", {{0, 0, 40, 40}}},
                    WithinCase{"BottomRightCorner", {{1881, 1041, 40, 40}}},
                    WithinCase{"RightEdge", {{1900, 0, 21, 1081}}},
                    WithinCase{"ManyOverlapping", {{100, 100, 300, 200}, {250, 150, 300, 200}, {1000, 900, 5, 5},
                                                   {1000, 900, 5, 5}, {30, 700, 900, 2}}},
                    WithinCase{"MostOfTheFrame", {{0, 0, 1921, 1000}, {0, 1000, 1500, 81}}}),
    case_name<WithinCase>);

// The box covers the whole frame, so it is the width of 159 that must stop the sampling.
TEST(GridWithin, BelowTheSmallestFrameSamplesNothing) {
    Bgrx frame(159, 100, 200);
    LuminanceGrid grid = filled(0);
    platform::FrameBox all{0, 0, 159, 100};
    EXPECT_EQ(sample_grid_within(frame.bytes.data(), 159, 100, frame.stride, {&all, 1}, grid), 0);
    EXPECT_EQ(grid, filled(0));
}

}  // namespace
