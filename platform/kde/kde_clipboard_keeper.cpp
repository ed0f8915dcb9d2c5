// morvik-input-clipboard-keeper: holds the user's clipboard content that the
// KDE backend put back after a paste (kde_clipboard.h), for as long as no
// other client takes the clipboard. The content comes on standard input as
// serialized() writes it; "ready" on standard output says that the clipboard
// holds it. Ends when another client takes the clipboard, or kwin goes.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/kde/kde_clipboard.h"

namespace {

struct Held {
    kde::ClipboardContent content;
    bool cancelled = false;
};

void on_send(void* data, zwlr_data_control_source_v1*, const char* type, int32_t fd) {
    const auto& held = *static_cast<Held*>(data);
    for (const auto& [offered, bytes] : held.content) {
        if (offered != type) continue;
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t done = write(fd, bytes.data() + written, bytes.size() - written);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) break;
            written += static_cast<size_t>(done);
        }
        break;
    }
    close(fd);
}

void on_cancelled(void* data, zwlr_data_control_source_v1*) { static_cast<Held*>(data)->cancelled = true; }

constexpr zwlr_data_control_source_v1_listener source_listener{on_send, on_cancelled};

}  // namespace

int main() {
    std::string bytes;
    char buffer[16384];
    for (ssize_t got; (got = read(0, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return 1;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    Held held;
    if (!kde::deserialize(bytes, held.content) || held.content.empty()) return 1;
    std::string why;
    wayland::ConnectionRef connection =
        wayland::connect_compositor(nullptr, {wayland::Protocol::seat, wayland::Protocol::data_control}, why);
    if (!connection) return 1;
    wayland::Owned<zwlr_data_control_device_v1> device(zwlr_data_control_manager_v1_get_data_device(
        connection->data_control_manager.get(), connection->seat.get()));
    wayland::Owned<zwlr_data_control_source_v1> source(
        zwlr_data_control_manager_v1_create_data_source(connection->data_control_manager.get()));
    zwlr_data_control_source_v1_add_listener(source.get(), &source_listener, &held);
    for (const auto& [type, data] : held.content) zwlr_data_control_source_v1_offer(source.get(), type.c_str());
    zwlr_data_control_device_v1_set_selection(device.get(), source.get());
    if (!wayland::round_trip(*connection, why)) return 1;
    std::fputs("ready\n", stdout);
    std::fclose(stdout);
    while (!held.cancelled && wl_display_dispatch(connection->display.get()) >= 0) {
    }
    return 0;
}
