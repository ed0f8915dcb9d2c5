/*
 * Builds the errors of Wayland capture: a known failure gets its fixed French sentence, and a
 * message written elsewhere is carried through as it came.
 */
#include "platform/wayland/wayland_capture_errors.h"

#include <utility>

namespace wayland {

namespace {

const char* message_of(CaptureFailure failure) {
    switch (failure) {
    case CaptureFailure::connection_lost:
        return "La connexion au compositeur Wayland est rompue.";
    case CaptureFailure::output_gone:
        return "L'écran capturé a quitté le compositeur Wayland.";
    case CaptureFailure::pixel_format:
        return "Le compositeur Wayland ne propose aucun format de pixels lisible pour la copie de l'écran.";
    case CaptureFailure::shared_memory:
        return "Mémoire partagée impossible pour la copie de l'écran.";
    case CaptureFailure::picture_unreadable:
        return "La copie de l'écran ne peut être lue ni mise à la taille demandée.";
    case CaptureFailure::copy_refused:
        return "Le compositeur Wayland refuse de copier l'écran.";
    case CaptureFailure::wake:
        return "Réveil du flux de capture impossible.";
    case CaptureFailure::stopped:
        return "Flux de capture arrêté.";
    }
    // Reached only by a value that matches no case. The switch has no default, so a compiler that
    // checks enum switches can point out an enumerator added without its message.
    return "Erreur de capture Wayland.";
}

}  // namespace

platform::CaptureError capture_error(CaptureFailure failure) { return {.message = message_of(failure)}; }

// A scoped enumerator does not convert to a string, so the two overloads cannot be confused.
platform::CaptureError capture_error(std::string message) { return {.message = std::move(message)}; }

}  // namespace wayland
