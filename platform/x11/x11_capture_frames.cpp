#include "platform/x11/x11_capture_frames.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace x11 {

namespace {

// Beyond an eighth of the area changed, one grab of the whole area costs
// the server less than a GetImage per box; so it does against many requests
// of a few pixels each.
constexpr int64_t regrab_share = 8;
constexpr size_t regrab_boxes_max = 64;
// Beyond half of it, or a few hundred boxes, scaling the whole costs less
// than box by box.
constexpr int64_t partial_share = 2;
constexpr size_t partial_boxes_max = 256;
// Frames whose changed boxes are remembered, for pooled frames to catch up.
constexpr size_t history_length = 8;

int64_t covered(const std::vector<image::PixelBox>& boxes) {
    int64_t sum = 0;
    for (const image::PixelBox& box : boxes) sum += int64_t{box.width} * box.height;
    return sum;
}

std::optional<image::PixelBox> cursor_box(const CursorPicture& cursor, const MonitorArea& area) {
    int32_t left = std::max(cursor.left, 0), top = std::max(cursor.top, 0);
    int32_t right = std::min(cursor.left + cursor.width, area.width);
    int32_t bottom = std::min(cursor.top + cursor.height, area.height);
    if (left >= right || top >= bottom) return std::nullopt;
    return image::PixelBox{left, top, right - left, bottom - top};
}

void copy_box(const uint8_t* from, size_t from_stride, uint8_t* to, size_t to_stride, const image::PixelBox& box) {
    size_t offset = static_cast<size_t>(box.x) * 4, row = static_cast<size_t>(box.width) * 4;
    for (int32_t y = box.y; y < box.y + box.height; ++y)
        std::memcpy(to + static_cast<size_t>(y) * to_stride + offset, from + static_cast<size_t>(y) * from_stride + offset,
                    row);
}

// Makes a pooled frame (handed out before as frame number) show what the
// previous frame shows: only the boxes that the frames since changed when
// they are all remembered, else all of it.
void catch_up(const FrameMaker& maker, platform::Frame& frame, uint64_t number) {
    const platform::Frame& previous = *maker.previous;
    uint64_t behind = maker.previous_number - number;
    bool known = number != 0 && behind <= maker.history.size();
    size_t first = known ? maker.history.size() - behind : 0;
    for (size_t i = first; known && i < maker.history.size(); ++i) known = maker.history[i].has_value();
    if (!known) {
        std::memcpy(frame.storage.get(), previous.pixels(), previous.stride * static_cast<size_t>(previous.height));
        return;
    }
    for (size_t i = first; i < maker.history.size(); ++i)
        for (const image::PixelBox& box : *maker.history[i])
            copy_box(previous.pixels(), previous.stride, frame.storage.get(), frame.stride, box);
}

// Scales the picture into frame: only what the changed boxes of the picture
// reach, when they are given and the previous scaling can be carried on,
// else all of it. touched: the boxes of frame written, none when all was.
bool scale_into(FrameMaker& maker, const uint8_t* pixels, const MonitorArea& area, platform::Frame& frame,
                const std::optional<std::vector<image::PixelBox>>& changed,
                std::optional<std::vector<image::PixelBox>>& touched) {
    image::SourcePixels source{pixels, area.width, area.height, static_cast<size_t>(area.width) * 4};
    image::TargetPixels target{frame.storage.get(), frame.width, frame.height, frame.stride};
    bool same_size = frame.width == area.width && frame.height == area.height;
    touched.reset();
    if (changed && same_size) {
        for (const image::PixelBox& box : *changed) copy_box(source.pixels, source.stride, target.pixels, target.stride, box);
        touched = *changed;
        return true;
    }
    if (changed) {
        std::vector<image::PixelBox> reached;
        if (image::resample_bgra_changed(source, target, *changed, maker.steps, reached)) {
            touched = std::move(reached);
            return true;
        }
    }
    if (!same_size) return image::resample_bgra(source, target, maker.steps);
    std::memcpy(target.pixels, source.pixels, source.stride * static_cast<size_t>(area.height));
    return true;
}

}  // namespace

MadeFrame make_next_frame(FrameMaker& maker, ScreenGrabber& grabber, const MonitorArea& area,
                          const std::optional<std::vector<image::PixelBox>>& damaged, const CursorPicture* cursor,
                          const platform::StreamConfiguration& configuration) {
    int32_t width = std::min(configuration.width, area.width), height = std::min(configuration.height, area.height);
    std::optional<image::PixelBox> drawn = cursor ? cursor_box(*cursor, area) : std::nullopt;
    int64_t area_pixels = int64_t{area.width} * area.height;

    // The boxes of the picture to read again: the damage, and the cursor's
    // old and new places, so that it is drawn over fresh pixels.
    std::optional<std::vector<image::PixelBox>> changed;
    if (damaged && maker.previous && maker.area == area && maker.width == width && maker.height == height) {
        changed = *damaged;
        if (maker.cursor) changed->push_back(*maker.cursor);
        if (drawn) changed->push_back(*drawn);
        if (covered(*changed) * partial_share > area_pixels || changed->size() > partial_boxes_max) changed.reset();
    }
    if (changed && changed->empty()) return {maker.previous, std::vector<platform::FrameBox>{}};

    uint8_t* pixels = nullptr;
    if (changed && covered(*changed) * regrab_share <= area_pixels && changed->size() <= regrab_boxes_max)
        pixels = regrab_boxes(grabber, area, *changed);
    if (pixels == nullptr) pixels = grab_area(grabber, area);
    maker.area = pixels != nullptr ? area : MonitorArea{};
    if (pixels == nullptr) return {};
    if (cursor) blend_cursor(pixels, area.width, area.height, static_cast<size_t>(area.width) * 4, *cursor);
    maker.cursor = drawn;

    platform::FramePool::Returned pooled = platform::take_from_pool(*maker.pool, width, height);
    if (changed) catch_up(maker, *pooled.frame, pooled.number);
    std::optional<std::vector<image::PixelBox>> touched;
    if (!scale_into(maker, pixels, area, *pooled.frame, changed, touched)) {
        maker.area = {};
        return {};
    }
    maker.width = width;
    maker.height = height;
    maker.history.push_back(touched);
    if (maker.history.size() > history_length) maker.history.pop_front();
    maker.previous = platform::hand_out(maker.pool, std::move(pooled.frame), ++maker.previous_number);

    MadeFrame made{maker.previous, std::nullopt};
    if (touched) {
        made.changed.emplace();
        for (const image::PixelBox& box : *touched) made.changed->push_back({box.x, box.y, box.width, box.height});
    }
    return made;
}

}  // namespace x11
