// Owning what sd-bus hands back, for every part of the program that speaks
// D-Bus (the GNOME and KDE desktops, the accessibility tree). sd-bus, not a
// library with a main loop of its own: the tool's threads stay its own.
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace platform {

struct SdBusDeleter {
    void operator()(sd_bus* bus) const noexcept { sd_bus_flush_close_unref(bus); }
    void operator()(sd_bus_message* message) const noexcept { sd_bus_message_unref(message); }
    void operator()(sd_bus_slot* slot) const noexcept { sd_bus_slot_unref(slot); }
};
using SdBusRef = std::unique_ptr<sd_bus, SdBusDeleter>;
using SdBusMessageRef = std::unique_ptr<sd_bus_message, SdBusDeleter>;
using SdBusSlotRef = std::unique_ptr<sd_bus_slot, SdBusDeleter>;

// An sd_bus_error that frees itself.
struct SdBusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    SdBusError() = default;
    SdBusError(const SdBusError&) = delete;
    SdBusError& operator=(const SdBusError&) = delete;
    ~SdBusError() { sd_bus_error_free(&error); }
    sd_bus_error* get() { return &error; }
    // The peer's message, else its error name, else the errno's text.
    std::string text(int status) const {
        if (error.message != nullptr) return error.message;
        if (error.name != nullptr) return error.name;
        return std::string("errno ") + std::to_string(-status);
    }
};

}  // namespace platform
