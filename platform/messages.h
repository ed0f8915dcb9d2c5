// Every message that the program prints or replies, in French as it writes
// them, with what each means in English: the one place their texts live, which
// docs/messages.md is checked against. A placeholder {WORD} stands for a value
// that the message carries; format() fills them in order. Header-only, so that
// each module compiles the table into itself and nothing crosses its C boundary.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace messages {

// Turns a fixed table of texts into the strings shown to the user. One macro list is expanded
// twice: first into a named constant per message, then into an array of those constants, so a row
// added to the list reaches both. A caller hands a constant and its values to format(), which
// turns each value into text through the piece() overloads and lets fill() merge them into the
// French text. Matching is by position alone, so the order of the arguments is part of each
// message's contract. The table is constant and the functions keep no state between calls.
struct Message {
    // The row's identifier as text, made by the preprocessor from the same token that names the
    // constant, so the two can't drift apart: renaming a row changes both. Formatting doesn't read
    // it. In the table's rows, all three members point to string literals, which live as long as
    // the code that holds them, so copying a Message copies three pointers and no text.
    const char* name;
    // The text that format() fills. It must be non-null and end with a NUL, because fill() walks
    // it up to the terminator. Moving a placeholder within a translation silently changes which
    // value lands where: if off_screenshot, "{NAME} … (0 à {N})", named {N} first, each caller
    // would have to swap its two arguments, and the compiler would not notice when both orders
    // compile.
    const char* french;
    // A gloss for the reader, not a second template. format() never uses it, and many rows leave
    // the value out: unknown_key has "{PART}" in French but just "unknown key" here, and
    // value_too_small writes a bare N without braces. Feeding this text to fill() would therefore
    // drop the values without any error.
    const char* english;
};

// clang-format off
#define MORVIK_MESSAGES(M) \
    /* Commands */ \
    M(usage_line, "Usage : morvik-input {COMMANDS}", "usage") \
    M(unknown_command, "Commande inconnue.", "unknown command") \
    M(accessibility_permission, "permission:accessibilite", "accessibility permission missing") \
    M(move_usage, "move : X Y", "usage of move") \
    M(click_usage, "click : X Y BOUTON NOMBRE MODS", "usage: X Y BUTTON COUNT MODIFIERS") \
    M(mouse_usage, "mouse : down|up BOUTON", "usage: down or up, BUTTON") \
    M(drag_usage, "drag : MODS x,y x,y …", "usage of drag") \
    M(drag_point_invalid, "drag : point invalide", "invalid point") \
    M(scroll_usage, "scroll : X Y DIRECTION QUANTITE MODS", "usage: X Y DIRECTION AMOUNT MODIFIERS") \
    M(key_usage, "key : COMBINAISON", "usage: COMBINATION") \
    M(unknown_key, "Touche inconnue : {PART}", "unknown key") \
    M(screens_changed, "Les écrans ont changé (rotation, taille ou position) pendant la commande : elle est interrompue.", "the screens changed (rotation, size or position) during the command: it is stopped") \
    M(pointer_on_other_screen, "X : le pointeur est sur un autre écran que celui de DISPLAY, déplacez-le d'abord (move)", "the pointer is on another screen than DISPLAY's: move it first") \
    M(layout_changed, "La disposition du clavier a changé pendant la commande", "the keyboard layout changed during the command") \
    M(invalid_utf8_text, "Texte UTF-8 invalide.", "invalid UTF-8 text") \
    M(pointer_position_unknown, "position du pointeur inconnue : ce bureau ne la donne pas, déplacez d'abord le pointeur (move)", "pointer position unknown: this desktop does not tell it, move the pointer first") \
    M(shot_usage, "shot : LARGEUR HAUTEUR [QUALITÉ]", "usage: WIDTH HEIGHT [QUALITY]") \
    M(settle_usage, "settle : MIN CALME MAX", "usage: MIN CALM MAX") \
    M(change_usage, "change : DÉLAI [X Y LARGEUR HAUTEUR]", "usage: TIMEOUT [X Y WIDTH HEIGHT]") \
    M(change_region_off_screen, "change : zone hors de l'écran ({WxH})", "the region is not within the WxH screen") \
    /* Windows and selections */ \
    M(activate_usage, "activate : ID", "usage: ID") \
    M(setclipboard_usage, "setclipboard : TEXTE [SÉLECTION]", "usage: TEXT [SELECTION]") \
    M(selection_unknown, "sélection : clipboard ou primary attendu, pas « {VALUE} »", "clipboard or primary expected, not VALUE") \
    M(window_unknown, "Fenêtre inconnue : {ID}", "unknown window") \
    M(window_not_activated, "La fenêtre {ID} n'est pas devenue active.", "the window did not become active") \
    M(selection_text_empty, "Texte vide : rien à mettre dans la sélection.", "empty text: nothing to put on the selection") \
    /* Screenshots and settling */ \
    M(capture_size_invalid, "taille de capture invalide", "invalid capture size") \
    M(screen_permission, "permission:ecran", "screen permission missing") \
    M(no_screen, "aucun écran", "no screen") \
    M(displays_timed_out, "écrans : délai dépassé", "displays: timed out") \
    M(stream_refused, "flux refusé", "stream refused") \
    M(stream_timed_out, "flux : délai dépassé", "stream: timed out") \
    M(no_frame_received, "aucune image reçue de l'écran", "no picture received from the screen") \
    M(no_frame, "aucune image de l'écran", "no picture of the screen") \
    M(jpeg_encoding_failed, "encodage JPEG impossible", "JPEG encoding impossible") \
    M(capture_region_invalid, "zone de capture invalide", "invalid capture region") \
    M(no_capture_stream, "aucune capture en cours : prenez d'abord une capture (shot)", "no capture running: take a shot first") \
    M(capture_size_changed, "la capture a changé de taille depuis la dernière capture d'écran : prenez-en une nouvelle", "the capture changed size since the last screenshot: take a new one") \
    M(out_of_memory, "mémoire insuffisante", "out of memory") \
    M(unknown_error, "erreur", "error") \
    M(capture_unsupported_desktop, "capture : ce bureau n'a pas de capture d'écran", "this desktop has no screen capture") \
    M(capture_screen_output_only, "capture : seule la sortie écran existe", "only the screen output exists") \
    M(capture_stream_without_output, "capture : flux sans sortie", "stream without output") \
    M(capture_stream_not_started, "capture : flux non démarré", "stream not started") \
    M(capture_change_ratio, "[capture] {RATIO}", "the change ratio of a frame") \
    /* Modules */ \
    M(capture_module_name, "module de capture", "the capture module") \
    M(keyboard_module_name, "module du clavier", "the keyboard module") \
    M(wayland_module_name, "module Wayland", "the Wayland module") \
    M(accessibility_module_name, "module d'accessibilité", "the accessibility module") \
    M(module_not_found, "{WHAT} introuvable : {FILE}", "module not found") \
    M(program_place_unknown, "{FILE} (place du programme inconnue)", "the program's place is unknown") \
    M(module_unusable, "{WHAT} inutilisable : {REASON}", "module unusable: REASON") \
    M(module_other_version, "{WHAT} d'une autre version : {FILE}", "module of another version") \
    M(wayland_module_out_of_memory, "module Wayland : mémoire insuffisante", "out of memory") \
    M(kde_module_name, "module KDE", "the KDE module") \
    M(kde_module_out_of_memory, "module KDE : mémoire insuffisante", "out of memory") \
    M(gnome_module_name, "module GNOME", "the GNOME module") \
    M(gnome_module_out_of_memory, "module GNOME : mémoire insuffisante", "out of memory") \
    /* Which desktop */ \
    M(program_prefix, "morvik-input : {MESSAGE}", "a message of the program on standard error") \
    M(wayland_forced_unusable, "bureau Wayland demandé (MORVIK_INPUT_BACKEND=wayland) et inutilisable : {REASON}", "Wayland desktop asked for and unusable") \
    M(gnome_forced_unusable, "bureau GNOME demandé (MORVIK_INPUT_BACKEND=gnome) et inutilisable : {REASON}", "GNOME desktop asked for and unusable") \
    M(no_desktop_both_unset, "aucun bureau joignable : DISPLAY et WAYLAND_DISPLAY absents", "no desktop reachable: neither variable is set") \
    M(no_desktop_wayland_unset, "aucun bureau joignable : {X11}, WAYLAND_DISPLAY absent", "no desktop reachable: X11 did not answer, WAYLAND_DISPLAY unset") \
    M(no_desktop_wayland_unusable, "aucun bureau joignable : {X11}, WAYLAND_DISPLAY={NAME} inutilisable ({REASON})", "no desktop reachable: neither X11 nor Wayland can be driven") \
    M(x11_forced_unreachable, "bureau X11 demandé (MORVIK_INPUT_BACKEND=x11) : {X11}", "X11 desktop asked for: its display cannot be reached") \
    M(display_unreachable, "DISPLAY={NAME} injoignable", "DISPLAY cannot be reached") \
    M(display_unset, "DISPLAY absent", "DISPLAY unset") \
    M(backend_variable_invalid, "MORVIK_INPUT_BACKEND : x11, wayland, kde ou gnome attendu, pas « {VALUE} »", "x11, wayland, kde or gnome expected, not VALUE") \
    M(kde_forced_unusable, "bureau KDE demandé (MORVIK_INPUT_BACKEND=kde) et inutilisable : {REASON}", "KDE desktop asked for and unusable") \
    /* X11 */ \
    M(x11_display_unreachable, "X : affichage inaccessible", "display unreachable") \
    M(x11_connection_lost, "X : connexion perdue", "connection lost") \
    M(x11_xtest_missing, "X : extension XTEST absente", "XTEST extension missing") \
    M(x11_xkb_missing, "X : clavier XKB absent", "no XKB keyboard") \
    M(x11_no_spare_key, "X : aucune touche libre pour le texte", "no free key for the text") \
    M(x11_pixel_format_unsupported, "X : format de pixels non pris en charge", "pixel format not supported") \
    M(x11_screen_not_found, "X : écran introuvable", "screen not found") \
    M(x11_damage_missing, "X : extension DAMAGE absente", "DAMAGE extension missing") \
    M(x11_stream_wake_failed, "X : réveil du flux impossible", "the stream cannot be woken") \
    M(x11_screen_unreadable, "X : lecture de l'écran impossible", "screen reading impossible") \
    M(x11_no_window_list, "X : aucun gestionnaire de fenêtres ne donne la liste des fenêtres (_NET_CLIENT_LIST)", "no window manager gives the list of windows") \
    M(x11_selection_not_taken, "X : la sélection {NAME} n'a pas pu être prise", "the selection could not be taken") \
    M(x11_selection_unanswered, "X : le détenteur de la sélection {NAME} ne répond pas", "the owner of the selection does not answer") \
    M(x11_selection_not_text, "X : la sélection {NAME} ne contient pas de texte", "the selection holds no text") \
    /* Wayland */ \
    M(wayland_unreachable, "Impossible de joindre le compositeur Wayland « {NAME} ».", "cannot reach the Wayland compositor NAME") \
    M(wayland_protocol_missing, "Le compositeur Wayland n'offre pas le protocole {NAME}.", "the compositor does not offer the protocol") \
    M(wayland_protocols_missing, "Le compositeur Wayland n'offre pas les protocoles {NAMES}.", "the compositor does not offer the protocols") \
    M(wayland_connection_broken, "La connexion au compositeur Wayland est rompue.", "the connection is broken") \
    M(wayland_protocol_error, "Le compositeur Wayland a rompu la connexion : erreur {N} de {INTERFACE}.", "the compositor broke the connection: error N of INTERFACE") \
    M(wayland_connection_closed, "La connexion au compositeur Wayland est fermée.", "the connection is closed") \
    M(wayland_no_screen, "Le compositeur Wayland n'a aucun écran.", "the compositor has no screen") \
    M(wayland_character_untypable, "Caractère impossible à taper : U+{XXXX}.", "character impossible to type") \
    M(wayland_no_key_for_symbol, "Aucune touche ne donne ce symbole.", "no key gives this symbol") \
    M(wayland_xkbcommon_failed, "Impossible de préparer xkbcommon.", "cannot set up xkbcommon") \
    M(wayland_layout_uncompilable, "Impossible de compiler la disposition du clavier (variables XKB_DEFAULT_*).", "cannot compile the keyboard layout") \
    M(wayland_layout_not_taken, "Impossible de reprendre la disposition du clavier.", "cannot take over the keyboard layout") \
    M(wayland_keys_not_added, "Impossible d'ajouter des touches à la disposition du clavier.", "cannot add keys to the keyboard layout") \
    M(wayland_layout_not_sent, "Impossible de transmettre la disposition du clavier au compositeur Wayland.", "cannot hand the keyboard layout to the compositor") \
    M(wayland_captured_screen_gone, "L'écran capturé a quitté le compositeur Wayland.", "the captured screen left the compositor") \
    M(wayland_copy_refused, "Le compositeur Wayland refuse de copier l'écran.", "the compositor refuses to copy the screen") \
    M(wayland_no_readable_format, "Le compositeur Wayland ne propose aucun format de pixels lisible pour la copie de l'écran.", "no readable pixel format for the copy") \
    M(wayland_shared_memory_failed, "Mémoire partagée impossible pour la copie de l'écran.", "shared memory impossible for the copy") \
    M(wayland_copy_unreadable, "La copie de l'écran ne peut être lue ni mise à la taille demandée.", "the copy cannot be read nor scaled") \
    M(wayland_stream_wake_failed, "Réveil du flux de capture impossible.", "the capture stream cannot be woken") \
    M(wayland_stream_stopped, "Flux de capture arrêté.", "capture stream stopped") \
    M(wayland_capture_error, "Erreur de capture Wayland.", "Wayland capture error") \
    M(wayland_selection_not_taken, "Le compositeur Wayland n'a pas laissé prendre la sélection.", "the compositor did not let the selection be taken") \
    M(wayland_no_primary_selection, "Le compositeur Wayland n'a pas de sélection primaire.", "the compositor has no primary selection") \
    M(wayland_selection_not_text, "La sélection ne contient pas de texte.", "the selection holds no text") \
    M(wayland_selection_unanswered, "Le client qui détient la sélection ne la donne pas.", "the client that holds the selection does not give it") \
    /* The accessibility tree */ \
    M(accessibility_bus_missing, "arbre d'accessibilité : bus d'accessibilité introuvable (ni org.a11y.Bus sur le bus de session, ni socket dans $XDG_RUNTIME_DIR/at-spi)", "accessibility bus not found") \
    M(accessibility_bus_unreachable, "arbre d'accessibilité : bus d'accessibilité injoignable : {REASON}", "accessibility bus unreachable") \
    M(accessibility_unsupported, "ce bureau n'a pas d'arbre d'accessibilité", "this desktop has no accessibility tree") \
    M(elements_usage, "elements : [all|focused]", "usage: all windows, or the focused element only") \
    M(element_unknown, "élément inconnu : {ID} (un identifiant vaut jusqu'au prochain appel d'elements)", "unknown element: an id holds until the next elements call") \
    M(element_window_relative, "élément {ID} : sa place à l'écran est inconnue (position relative à sa fenêtre)", "the element's place on the screen is unknown") \
    M(element_point_and_coordinates, "{NAME} : element ou x et y, pas les deux", "element or x and y, not both") \
    /* KDE */ \
    M(kde_fake_input_refused, "{REASON} kwin ne l'offre qu'aux programmes autorisés : installez le fichier org.morvik.input.desktop du paquet (voir kde.md).", "kwin offers fake input only to authorised programs") \
    M(kde_no_keymap, "kwin ne donne aucune disposition de clavier lisible.", "kwin gives no readable keyboard layout") \
    M(kde_character_off_layout, "Caractère absent de la disposition du clavier, et kwin n'offre pas de presse-papiers (zwlr_data_control_manager_v1) : U+{XXXX}.", "character off the layout, and no clipboard to paste it through") \
    M(kde_clipboard_unreadable, "Le presse-papiers de l'utilisateur ne peut être lu : le texte hors de la disposition n'est pas collé.", "the user's clipboard cannot be read: the text is not pasted") \
    M(kde_paste_not_read, "Le client qui a le focus n'a pas lu le texte collé.", "the focused client did not read the pasted text") \
    M(kde_clipboard_not_restored, "Le presse-papiers de l'utilisateur n'a pu être remis ({FILE}).", "the user's clipboard could not be put back") \
    M(kde_bus_unreachable, "Bus de session injoignable : {REASON}", "session bus unreachable") \
    M(kde_screenshot_failed, "Capture d'écran de kwin (ScreenShot2) impossible : {REASON}", "kwin's screenshot impossible") \
    M(kde_screenshot_unreadable, "image illisible", "unreadable picture") \
    M(kde_screenshot_timed_out, "délai dépassé", "timed out") \
    /* GNOME */ \
    M(gnome_bus_unreachable, "Impossible de joindre le bus de session D-Bus : {REASON}.", "cannot reach the D-Bus session bus") \
    M(gnome_remote_desktop_missing, "Le bus de session n'offre pas le bureau à distance de GNOME (org.gnome.Mutter.RemoteDesktop).", "the session bus has no GNOME remote desktop") \
    M(gnome_session_refused, "GNOME refuse la session de bureau à distance : {REASON}", "GNOME refuses the remote desktop session") \
    M(gnome_call_refused, "GNOME refuse l'entrée : {REASON}", "GNOME refuses the input") \
    M(gnome_session_closed, "La session de bureau à distance de GNOME est fermée.", "the GNOME remote desktop session is closed") \
    M(gnome_no_stream, "GNOME ne donne aucun flux de l'écran.", "GNOME gives no stream of the screen") \
    M(gnome_no_keyboard, "Le compositeur de GNOME ne donne pas la disposition de son clavier.", "the GNOME compositor gives no keyboard layout") \
    M(gnome_key_not_on_layout, "La disposition du clavier de GNOME n'a aucune touche pour {NAME}.", "the GNOME keyboard layout has no key for NAME") \
    M(gnome_clipboard_refused, "GNOME refuse le presse-papiers de la session : {REASON}", "GNOME refuses the session's clipboard") \
    M(gnome_paste_unread, "Texte hors de la disposition du clavier non collé : aucune fenêtre n'a lu le presse-papiers.", "text off the layout not pasted: no window read the clipboard") \
    M(gnome_pipewire_unreachable, "Impossible de joindre PipeWire pour le flux de l'écran.", "cannot reach PipeWire for the screen stream") \
    M(gnome_stream_failed, "Le flux PipeWire de l'écran a échoué : {REASON}", "the PipeWire stream of the screen failed") \
    M(gnome_stream_ended, "Le flux de l'écran de GNOME s'est arrêté.", "the GNOME screen stream stopped") \
    /* MCP options */ \
    M(mcp_max_image_usage, "mcp : --max-image LARGEURxHAUTEUR (de 16 à 8192)", "--max-image WIDTHxHEIGHT (16 to 8192)") \
    M(mcp_max_pixels_usage, "mcp : --max-pixels NOMBRE (256 ou plus)", "--max-pixels COUNT (256 or more)") \
    M(mcp_unknown_option, "mcp : option inconnue : {WORD}", "unknown option") \
    M(mcp_max_image_variable, "MORVIK_MCP_MAX_IMAGE : {USAGE}", "the same, for the variable") \
    M(mcp_max_pixels_variable, "MORVIK_MCP_MAX_PIXELS : {USAGE}", "the same, for the variable") \
    /* MCP tool failures */ \
    M(off_screenshot, "{NAME} : hors de la capture d'écran (0 à {N})", "off the screenshot (0 to N)") \
    M(region_off_screenshot, "region : hors de la capture d'écran ({WxH})", "region: not within the WxH screenshot") \
    M(region_order, "region : [x1, y1, x2, y2] avec x1 <= x2 et y1 <= y2", "region corners in the wrong order") \
    M(capture_impossible, "capture impossible : {MESSAGE}", "capture impossible") \
    M(argument_missing, "argument manquant : {NAME}", "missing argument") \
    M(argument_unknown, "argument inconnu : {PATH}", "unknown argument") \
    M(argument_needs_other, "{NAME} demande aussi {OTHER}", "NAME needs OTHER too") \
    M(type_expected, "{PATH} : {TYPE} attendu", "TYPE expected") \
    M(type_integer, "un entier", "an integer") \
    M(type_number, "un nombre", "a number") \
    M(type_text, "un texte", "a text") \
    M(type_boolean, "un booléen", "a boolean") \
    M(type_list, "une liste", "a list") \
    M(type_object, "un objet", "an object") \
    M(type_other, "une autre valeur", "another value") \
    M(value_not_listed, "{PATH} : une valeur parmi {CHOICES}", "one value of CHOICES") \
    M(value_too_small, "{PATH} : au moins {N}", "at least N") \
    M(value_too_large, "{PATH} : au plus {N}", "at most N") \
    M(too_few_elements, "{PATH} : au moins {N} éléments attendus", "at least N elements expected") \
    M(too_many_elements, "{PATH} : au plus {N} éléments attendus", "at most N elements expected") \
    M(too_few_characters, "{PATH} : au moins {N} caractères attendus", "at least N characters expected") \
    /* JSON-RPC errors */ \
    M(rpc_unreadable_json, "JSON illisible", "unreadable JSON") \
    M(rpc_object_expected, "un objet JSON-RPC attendu", "a JSON-RPC object expected") \
    M(rpc_method_missing, "method manquante", "method missing") \
    M(rpc_version_expected, "jsonrpc : \"2.0\" attendu", "jsonrpc: \"2.0\" expected") \
    M(rpc_method_not_text, "method : un texte attendu", "method: a text expected") \
    M(rpc_id_invalid, "id : un texte ou un entier attendu", "id: a text or an integer expected") \
    M(rpc_params_not_object, "params : un objet attendu", "params: an object expected") \
    M(rpc_message_too_long, "message trop long (plus de {N} Mio)", "message too long (over N MiB)") \
    M(rpc_batches_refused, "lots de messages refusés dans cette version", "batches refused in this version") \
    M(rpc_empty_batch, "lot vide", "empty batch") \
    M(rpc_not_initialized, "session non initialisée : initialize d'abord", "session not initialized: initialize first") \
    M(rpc_already_initialized, "session déjà initialisée", "session already initialized") \
    M(rpc_protocol_version_not_text, "protocolVersion : un texte attendu", "protocolVersion: a text expected") \
    M(rpc_unknown_method, "méthode inconnue : {METHOD}", "unknown method") \
    M(rpc_name_not_text, "name : un texte attendu", "name: a text expected") \
    M(rpc_arguments_not_object, "arguments : un objet attendu", "arguments: an object expected") \
    M(rpc_unknown_tool, "outil inconnu : {NAME}", "unknown tool") \
    /* Help */ \
    M(help_usage, "Usage : morvik-input COMMANDE [ARGUMENTS…]", "usage: COMMAND [ARGUMENTS…]") \
    M(help_commands, "Commandes :", "commands:") \
    M(help_serve_commands, "En mode serve, une requête par ligne (ID COMMANDE ARGUMENTS…), les mêmes et :", "in serve mode, one request a line (ID COMMAND ARGUMENTS…), the same and:") \
    M(help_words, "BOUTON : left, right, middle, back ; MODS : shift, ctrl, alt, super… joints par +, ou - pour aucun", "BUTTON: left, right, middle, back; MODS: shift, ctrl, alt, super… joined by +, or - for none") \
    M(help_modes, "Modes :", "modes:") \
    M(help_info, "taille de l'écran principal et état des permissions, en JSON", "size of the main screen and state of the permissions, in JSON") \
    M(help_permissions, "demande les permissions, puis répond comme info", "asks for the permissions, then answers as info") \
    M(help_cursor, "position du pointeur : X Y", "pointer position: X Y") \
    M(help_move, "déplace le pointeur", "moves the pointer") \
    M(help_click, "clique NOMBRE fois ; - pour X ou Y : là où est le pointeur", "clicks COUNT times; - as X or Y: where the pointer is") \
    M(help_mouse, "appuie sur le bouton ou le relâche, là où est le pointeur", "presses or releases the button, where the pointer is") \
    M(help_drag, "glisse le long des points, bouton gauche enfoncé", "drags along the points, left button held") \
    M(help_scroll, "tourne la molette (up, down, left, right) ; - pour X ou Y : sans déplacer", "turns the wheel (up, down, left, right); - as X or Y: without moving") \
    M(help_type, "tape le texte de l'entrée standard (UTF-8)", "types the text of standard input (UTF-8)") \
    M(help_type_base64, "tape le texte, donné en base64 (UTF-8)", "types the text, given in base64 (UTF-8)") \
    M(help_key, "appuie sur la combinaison (ctrl+shift+t…) et la relâche, NOMBRE fois", "presses the combination (ctrl+shift+t…) and releases it, COUNT times") \
    M(help_keydown, "appuie sur la combinaison sans la relâcher", "presses the combination without releasing it") \
    M(help_keyup, "relâche la combinaison", "releases the combination") \
    M(help_shot, "capture de l'écran principal, en JPEG de cette taille, en base64", "capture of the main screen, in JPEG of that size, in base64") \
    M(help_elements, "éléments de la fenêtre active (all : de toutes, focused : l'élément qui a le focus), en JSON", "elements of the active window (all: of every window, focused: the focused element), in JSON") \
    M(help_settle, "attend que l'écran soit calme ; répond les millisecondes attendues", "waits for the screen to be calm; answers the milliseconds waited") \
    M(help_change, "attend que l'écran (ou la zone) diffère de la dernière capture, DÉLAI ms au plus ; répond CHANGÉ X Y LARGEUR HAUTEUR MS", "waits until the screen (or the region) differs from the last shot, at most TIMEOUT ms; answers CHANGED X Y WIDTH HEIGHT MS") \
    M(help_windows, "les fenêtres, en JSON (id, titre, application, pid, active, position)", "the windows, in JSON (id, title, application, pid, active, bounds)") \
    M(help_activate, "met la fenêtre au premier plan et lui donne le clavier", "brings the window forward and gives it the keyboard") \
    M(help_clipboard, "le texte du presse-papiers (ou de primary), en JSON", "the text of the clipboard (or of primary), in JSON") \
    M(help_setclipboard, "met le texte de l'entrée standard dans le presse-papiers (ou primary)", "puts the text of standard input on the clipboard (or primary)") \
    M(help_setclipboard_base64, "met le texte, donné en base64, dans le presse-papiers (ou primary)", "puts the text, given in base64, on the clipboard (or primary)") \
    M(help_serve, "le protocole en lignes, sur l'entrée et la sortie standard", "the line protocol, on standard input and output") \
    M(help_mcp, "serveur Model Context Protocol sur l'entrée et la sortie standard", "Model Context Protocol server on standard input and output") \
    M(help_version, "la version", "the version") \
    M(help_help, "cette aide", "this help") \
    /* Texts of successful MCP results */ \
    M(done, "ok", "done") \
    M(screenshot_sizes, "capture {WxH} de l'écran {SCREEN} ; les coordonnées des outils sont des pixels de cette capture", "capture WxH of the SCREEN screen; the tools' coordinates are pixels of this capture") \
    M(zoom_sizes, "zoom de ({X1},{Y1})-({X2},{Y2}) de la capture : image {WxH} de {REGION} pixels de l'écran ; les outils prennent toujours les coordonnées de la capture d'écran", "zoom of that region: a WxH image of REGION screen pixels; the tools still take screenshot coordinates") \
    M(screen_calm, "écran calme après {N} ms", "screen calm after N ms") \
    M(screen_still_changing, "l'écran change encore après {N} ms", "the screen still changes after N ms")
// clang-format on

#define MORVIK_MESSAGE_CONSTANT(name, french, english) inline constexpr Message name{#name, french, english};
// Each row becomes a definition that carries its own semicolon, which is why none follows here:
// the last row expands to a constant screen_still_changing, and done becomes Message done{"done",
// "ok", "done"}. The names land directly in this namespace, so a duplicate row, or one called all,
// format or detail, fails to compile. This expansion must stay ahead of the array below, whose
// rows are nothing but the names of these constants. Being inline, the constants can be included
// in several source files of one program without clashing at link time.
MORVIK_MESSAGES(MORVIK_MESSAGE_CONSTANT)
#undef MORVIK_MESSAGE_CONSTANT

#define MORVIK_MESSAGE_ROW(name, french, english) name,
inline constexpr Message all_rows[] = {MORVIK_MESSAGES(MORVIK_MESSAGE_ROW)};
#undef MORVIK_MESSAGE_ROW

// A view of the array for code that walks the whole table, in the order of the macro list. It
// holds a pointer and a length and copies nothing; the array has static storage, so the view can
// be kept or passed by value freely. The length follows from the array, so adding or removing a
// row needs no count to be updated.
inline constexpr std::span<const Message> all{all_rows};

namespace detail {

// Copies exactly the length of the view, so the text needs no terminator and may be a slice of a
// larger buffer. The conversion is spelled out because std::string doesn't convert implicitly from
// a string_view. The copy also means that the result no longer depends on the buffer behind the
// view.
inline std::string piece(std::string_view text) { return std::string(text); }
// Takes string literals too, which decay to a pointer here. Without this overload a literal would
// convert equally well to string_view and to std::string, and the call would be ambiguous. The
// pointer must not be null, since building a std::string from null is undefined; a caller holding
// an optional text, such as the result of getenv, has to test it first. Copying stops at the first
// NUL.
inline std::string piece(const char* text) { return std::string(text); }
// The exact match for a std::string, such as the result of an earlier format() call. That is how
// one message goes inside another: the formatted inner text is passed as the {MESSAGE} of
// program_prefix or the {REASON} of module_unusable. Here an embedded NUL is kept, unlike with the
// pointer overload.
inline std::string piece(const std::string& text) { return text; }
// The constraint admits whole numbers alone: a double matches none of the overloads and stops the
// build, so a caller must round it or write it out as text first. It also admits bool and char,
// which come out as numbers rather than words or letters: true gives "1" and 'A' gives "65". To
// show a single character, pass a text of length one.
template <std::integral Number>
std::string piece(Number number) {
    // Gives plain decimal digits, with a leading minus for negative values and no padding or
    // grouping. A placeholder that expects another notation needs its value already formatted as
    // text: for "U+{XXXX}", the number 233 would print U+233, whereas the text "00E9" prints
    // U+00E9.
    return std::to_string(number);
}

// The French text with each {WORD} replaced by the next value, in order.
inline std::string fill(const char* french, std::span<const std::string> values) {
    // Collects the result apart from the template, and the loop reads the template alone, so
    // inserted values are never scanned again: a window title or a reason containing "{X}" is
    // copied as it is and can't consume the next value. This is also what makes it possible to
    // nest an already formatted message.
    std::string out;
    // Index of the next unused value. It moves only when a value is really inserted, so it never
    // passes values.size(). Values left over at the end are ignored without a sign: giving two
    // values to a message with one placeholder prints the first and loses the second.
    size_t next = 0;
    for (const char* c = french; *c != '\0'; ++c) {
        // An opening brace starts a placeholder wherever it stands; there is no escape for a
        // literal one. The inner loop skips the word without looking at it, so {N}, {PATH} and
        // even {} behave alike. {WxH} is thus a single placeholder that needs one text such as
        // "1280x720": passing 1280 and 720 separately to screenshot_sizes would print "capture
        // 1280 de l'écran 720". Comparing single bytes is sound for UTF-8, since no byte of a
        // multi-byte character equals a brace.
        if (*c == '{') {
            while (*c != '}' && *c != '\0') ++c;
            // A brace that is never closed leaves c on the terminator. The loop has to end here,
            // because going on to its ++c would step past the NUL and read beyond the text. What
            // follows the open brace is dropped and no value is used: "a {B" gives "a ".
            if (*c == '\0') break;
            // With too few values the placeholder simply vanishes: value_too_small given only "x"
            // yields "x : au moins ", with nothing after the last space. Neither a missing nor a
            // surplus value is reported, at compile time or at run time, so the count has to be
            // checked against the French text whenever a call or a row changes.
            if (next < values.size()) out += values[next++];
            // At this point c is on the closing brace, and the loop's own ++c moves past it.
            // Skipping the copy below is what keeps that brace out of the result; otherwise
            // "{NAME} : …" filled with "x" would start with "x} : ". Two adjacent placeholders
            // also work, since the next turn begins right after the brace.
            continue;
        }
        // Everything outside a placeholder passes through byte by byte, so accents, guillemets and
        // ellipses arrive intact. A closing brace with no opening one before it is ordinary text
        // and is copied too.
        out += *c;
    }
    // The string owns its text and refers neither to the template nor to the values, so the caller
    // may keep it after both are gone. A template without placeholders comes back unchanged, and
    // an empty one gives an empty string.
    return out;
}

}  // namespace detail

// The message with its placeholders filled by values (texts or whole numbers),
// in the order they come in its French text.
template <typename... Values>
std::string format(const Message& message, const Values&... values) {
    // The leading element exists for calls without values: the pack is then empty, and C++ doesn't
    // allow an array of zero elements. Its content doesn't matter, as the next line leaves it out.
    // The pack expands in argument order, each value choosing its own piece() overload, so texts
    // and numbers can be mixed: format(value_too_small, "x", 0) builds three elements, the filler,
    // "x" and "0".
    const std::string filled[] = {std::string(), detail::piece(values)...};
    // Dropping the first element lines values[0] up with the first placeholder: the example above
    // passes {"x", "0"} and gives "x : au moins 0". With no values, one element minus one leaves
    // an empty span, which is valid. The span only borrows the local array, which outlives the
    // call to fill(). Passing a span also lets one ordinary function serve any number of
    // arguments, so only this thin wrapper is instantiated for each combination of types.
    return detail::fill(message.french, std::span<const std::string>(filled).subspan(1));
}

}  // namespace messages
