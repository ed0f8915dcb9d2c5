// Text that no key of the layout gives goes out through the clipboard: the
// user's clipboard is read (every type it offers), the text put there in its
// place, the paste key pressed (the focused client then reads the text from
// us), and the user's content put back, held by a small process of ours
// (morvik-input-clipboard-keeper, beside the module) until something else
// takes the clipboard: on Wayland a clipboard's content lives only as long as
// the client that offers it. Through the wlroots data-control protocol, which
// kwin offers to every client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/events.h"
#include "platform/wayland/wayland_connection.h"

namespace kde {

struct ClipboardOffer {
    wayland::Owned<zwlr_data_control_offer_v1> offer;
    std::vector<std::string> types;  // MIME types, as offered
};

struct Clipboard {
    wayland::Owned<zwlr_data_control_device_v1> device;
    std::vector<std::unique_ptr<ClipboardOffer>> announced;  // offers not yet made the selection
    std::unique_ptr<ClipboardOffer> selection;              // null: the clipboard is empty
};

// The content of a clipboard: each type with its bytes.
using ClipboardContent = std::vector<std::pair<std::string, std::string>>;

// Puts text (UTF-8) on the clipboard, runs press_paste (the paste key, down
// and up), serves the focused client's read, and puts the user's content
// back. Fails before press_paste, having changed nothing, when the user's
// content cannot be read; after it, with the user's content back, when no
// client read the text.
platform::PostFailure paste_text(wayland::Connection& connection, Clipboard& clipboard, std::string_view text,
                                 const std::function<platform::PostFailure()>& press_paste);

// The keeper's side: the content as the program hands it over on the
// keeper's standard input, and read back from it.
std::string serialized(const ClipboardContent& content);
bool deserialize(std::string_view bytes, ClipboardContent& content);

}  // namespace kde
