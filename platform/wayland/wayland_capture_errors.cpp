#include "platform/wayland/wayland_capture_errors.h"

namespace wayland {

namespace {

const char* message_of(CaptureFailure failure) {
    switch (failure) {
    case CaptureFailure::unreachable:
        return "Wayland : compositeur inaccessible";
    case CaptureFailure::screencopy_missing:
        return "Wayland : le compositeur n'offre pas zwlr_screencopy_manager_v1";
    case CaptureFailure::connection_lost:
        return "Wayland : connexion au compositeur perdue";
    case CaptureFailure::output_gone:
        return "Wayland : l'écran capturé a disparu";
    case CaptureFailure::screencopy_gone:
        return "Wayland : le compositeur a retiré zwlr_screencopy_manager_v1";
    case CaptureFailure::pixel_format:
        return "Wayland : le compositeur ne propose aucun format de pixels lisible";
    case CaptureFailure::shared_memory:
        return "Wayland : mémoire partagée impossible pour la capture";
    case CaptureFailure::copy_refused:
        return "Wayland : le compositeur refuse de copier l'écran";
    case CaptureFailure::wake:
        return "Wayland : réveil du flux impossible";
    case CaptureFailure::stopped:
        return "Wayland : flux arrêté";
    }
    return "Wayland : erreur de capture";
}

}  // namespace

platform::CaptureError capture_error(CaptureFailure failure) {
    return {"morvik.wayland.capture", static_cast<int64_t>(failure), message_of(failure)};
}

}  // namespace wayland
