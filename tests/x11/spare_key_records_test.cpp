// The records of held spare keys, as another client may leave them on the
// root window: whole, cut off, or not ours at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/x11/x11_spare_key_claims.h"

namespace {

using x11::SpareKeyRecord;

const x11::KeySymMap nothing{0, 0, 0, 0, 0, 0, 0, 0};

// Maps of two levels and of four (the type index is the keymap's).
std::vector<SpareKeyRecord> two_records() {
    constexpr uint8_t two = x11::alphabetic_type;
    constexpr uint8_t four = 23;
    return {{8, 3, 5, nothing, x11::spare_key_map(two, {0x1004e00, 0x1004e01}), nothing},
            {255, 31, 300, x11::spare_key_map(two, {'a', 'A'}),
             x11::spare_key_map(four, {0x1001f600, 0x1001f600, 0x3b1, 0x391}),
             x11::spare_key_map(two, {0x3c1, 0x3c2})}};
}

TEST(SpareKeyRecords, ComeBackAsTheyWereWritten) {
    std::vector<uint32_t> items = x11::encode_records(two_records());
    EXPECT_EQ(x11::decode_records(items.data(), items.size()), two_records());
}

TEST(SpareKeyRecords, CutOffKeepOnlyTheWholeOnesBeforeTheCut) {
    std::vector<uint32_t> items = x11::encode_records(two_records());
    size_t first_length = x11::encode_records({two_records()[0]}).size();
    for (size_t cut = 0; cut < items.size(); ++cut) {
        std::vector<SpareKeyRecord> decoded = x11::decode_records(items.data(), cut);
        EXPECT_EQ(decoded.size(), cut < first_length ? 0u : 1u) << "cut at " << cut;
    }
}

TEST(SpareKeyRecords, ThatClaimMoreKeysymsThanThereAreReadAsNone) {
    std::vector<uint32_t> items = x11::encode_records(two_records());
    items[2] |= 0xffff0000;  // the keysym count of the first original map
    EXPECT_TRUE(x11::decode_records(items.data(), items.size()).empty());
}

}  // namespace
