#include "front/command_table.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "front/words.h"
#include "input/keys.h"
#include "platform/messages.h"

namespace front {

namespace {

struct Command {
    const char* word;
    const char* synopsis;  // its arguments, as --help shows them
    const char* summary;   // what it does, for --help
    const char* usage;     // the failure when fewer than least_arguments are given
    size_t least_arguments;
    bool one_shot;  // whether each mode knows the word
    bool serve;
    // Needs the input permission: the gate comes before its words are read.
    bool gated;
    Expected<Request> (*parse)(Arguments arguments);
};

// Words to a request of type R; called with at least the command's
// least_arguments, and after the gate for a gated command.
template <class R>
using Parser = Expected<R> (*)(Arguments arguments);

template <class R, Parser<R> parse>
Expected<Request> parse_request(Arguments arguments) {
    Expected<R> request = parse(arguments);
    if (!request) return request.failure();
    return Request(std::move(*request));
}

// Where a command runs.
enum class Where { everywhere, one_shot, serve };

// A row of the table, its gate taken from the request that its words make.
template <class R, Parser<R> parse>
constexpr Command command(const char* word, const char* synopsis, const char* usage, size_t least_arguments,
                          Where where, const char* summary) {
    return {word,
            synopsis,
            summary,
            usage,
            least_arguments,
            where != Where::serve,
            where != Where::one_shot,
            R::posts_input,
            parse_request<R, parse>};
}

template <class R>
Expected<R> read_nothing(Arguments) {
    return R{};
}

// A point, or none where either coordinate is "-".
std::optional<platform::Point> read_point_or_current(const char* x, const char* y) {
    if (is_current_position(x) || is_current_position(y)) return std::nullopt;
    return platform::Point{read_double(x), read_double(y)};
}

Expected<Move> read_move(Arguments a) { return Move{{read_double(a[0]), read_double(a[1])}}; }

Expected<Click> read_click(Arguments a) {
    return Click{read_point_or_current(a[0], a[1]), read_button(a[2]), read_int(a[3]), input::flags_of(a[4])};
}

// Any word but "down" releases.
Expected<MouseButton> read_mouse(Arguments a) { return MouseButton{read_button(a[1]), std::strcmp(a[0], "down") == 0}; }

// Every point is read before the first event, so a bad one posts nothing.
Expected<Drag> read_drag(Arguments a) {
    Drag drag{{}, input::flags_of(a[0]), {}};
    drag.path.reserve(a.size() - 1);
    for (const char* word : a.subspan(1)) {
        std::optional<platform::Point> point = read_drag_point(word);
        if (!point) return Failure{FailureKind::usage, messages::drag_point_invalid.french};
        drag.path.push_back(*point);
    }
    return drag;
}

// "-" for either coordinate: the wheel turns where the pointer is, unmoved.
Expected<Scroll> read_scroll(Arguments a) {
    return Scroll{read_point_or_current(a[0], a[1]), read_notch(a[2]), read_int(a[3]), input::flags_of(a[4])};
}

constexpr size_t first_read_size = 65536;

std::string all_of_standard_input() {
    std::string text(first_read_size, '\0');
    size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2);
        ssize_t got = read(STDIN_FILENO, text.data() + used, text.size() - used);
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    text.resize(used);
    return text;
}

// In one-shot mode the text is all of standard input.
Expected<TypeText> read_standard_input(Arguments) { return TypeText{all_of_standard_input(), {}}; }

// In serve mode, whose standard input carries the requests, the text is the
// argument in base64; none types nothing.
Expected<TypeText> read_base64_text(Arguments a) { return TypeText{a.empty() ? "" : base64_decode(a[0]), {}}; }

Expected<KeyPress> read_key(Arguments a) {
    return KeyPress{a[0], input::PressMode::press_and_release, a.size() > 1 ? read_int(a[1]) : 1};
}
Expected<KeyPress> read_keydown(Arguments a) { return KeyPress{a[0], input::PressMode::press_only, 1}; }
Expected<KeyPress> read_keyup(Arguments a) { return KeyPress{a[0], input::PressMode::release_only, 1}; }

// No quality: the default one.
Expected<Shot> read_shot(Arguments a) {
    return Shot{read_int(a[0]), read_int(a[1]), a.size() > 2 ? read_double(a[2]) : 0, capture::ShotRegion{}};
}

Expected<Settle> read_settle(Arguments a) { return Settle{read_int(a[0]), read_int(a[1]), read_int(a[2])}; }

// A region is four numbers or none; a negative timeout waits for nothing.
Expected<Change> read_change(Arguments a) {
    Change change{std::max(read_int(a[0]), 0), std::nullopt};
    if (a.size() == 1) return change;
    if (a.size() != 5) return Failure{FailureKind::usage, messages::change_usage.french};
    change.region = ScreenBox{read_int(a[1]), read_int(a[2]), read_int(a[3]), read_int(a[4])};
    return change;
}

Expected<ActivateWindow> read_activate(Arguments a) { return ActivateWindow{a[0]}; }

// A selection word, the clipboard when there is none. Strict: a misspelt
// word would read or replace the other selection.
Expected<platform::Selection> read_selection_word(Arguments a, size_t at) {
    if (a.size() <= at || std::strcmp(a[at], "clipboard") == 0) return platform::Selection::clipboard;
    if (std::strcmp(a[at], "primary") == 0) return platform::Selection::primary;
    return Failure{FailureKind::usage, messages::format(messages::selection_unknown, a[at])};
}

Expected<ReadSelection> read_clipboard_words(Arguments a) {
    Expected<platform::Selection> selection = read_selection_word(a, 0);
    if (!selection) return selection.failure();
    return ReadSelection{*selection};
}

// One-shot: the selection word, the text all of standard input (read once the word is known good).
Expected<WriteSelection> read_setclipboard_input(Arguments a) {
    Expected<platform::Selection> selection = read_selection_word(a, 0);
    if (!selection) return selection.failure();
    return WriteSelection{*selection, all_of_standard_input()};
}

// Serve: the text in base64, then the selection word.
Expected<WriteSelection> read_setclipboard_base64(Arguments a) {
    Expected<platform::Selection> selection = read_selection_word(a, 1);
    if (!selection) return selection.failure();
    return WriteSelection{*selection, base64_decode(a[0])};
}

// No word: the active window; "all": every window; "focused": the focused element.
Expected<Elements> read_elements(Arguments a) {
    if (a.empty()) return Elements{platform::ElementScope::active_window};
    if (std::strcmp(a[0], "all") == 0) return Elements{platform::ElementScope::all_windows};
    if (std::strcmp(a[0], "focused") == 0) return Elements{platform::ElementScope::focused_only};
    return Failure{FailureKind::usage, messages::elements_usage.french};
}

// Matched in this order, the first row of the mode that has the word winning.
constexpr Command commands[] = {
    command<Info, read_nothing<Info>>("info", "", nullptr, 0, Where::everywhere,
                                      messages::help_info.french),
    command<Permissions, read_nothing<Permissions>>("permissions", "", nullptr, 0, Where::everywhere,
                                                    messages::help_permissions.french),
    command<Cursor, read_nothing<Cursor>>("cursor", "", nullptr, 0, Where::everywhere, messages::help_cursor.french),
    command<Move, read_move>("move", "X Y", messages::move_usage.french, 2, Where::everywhere, messages::help_move.french),
    command<Click, read_click>("click", "X Y BOUTON NOMBRE MODS", messages::click_usage.french, 5,
                               Where::everywhere, messages::help_click.french),
    command<MouseButton, read_mouse>("mouse", "down|up BOUTON", messages::mouse_usage.french, 2, Where::everywhere,
                                     messages::help_mouse.french),
    command<Drag, read_drag>("drag", "MODS x,y x,y …", messages::drag_usage.french, 3, Where::everywhere,
                             messages::help_drag.french),
    command<Scroll, read_scroll>("scroll", "X Y DIRECTION QUANTITE MODS", messages::scroll_usage.french, 5,
                                 Where::everywhere,
                                 messages::help_scroll.french),
    command<TypeText, read_standard_input>("type", "", nullptr, 0, Where::one_shot,
                                           messages::help_type.french),
    command<TypeText, read_base64_text>("type", "TEXTE", nullptr, 0, Where::serve,
                                        messages::help_type_base64.french),
    command<KeyPress, read_key>("key", "COMBINAISON [NOMBRE]", messages::key_usage.french, 1, Where::everywhere,
                                messages::help_key.french),
    command<KeyPress, read_keydown>("keydown", "COMBINAISON", messages::key_usage.french, 1, Where::everywhere,
                                    messages::help_keydown.french),
    command<KeyPress, read_keyup>("keyup", "COMBINAISON", messages::key_usage.french, 1, Where::everywhere,
                                  messages::help_keyup.french),
    command<Elements, read_elements>("elements", "[all|focused]", messages::elements_usage.french, 0,
                                     Where::everywhere, messages::help_elements.french),
    command<Shot, read_shot>("shot", "LARGEUR HAUTEUR [QUALITÉ]", messages::shot_usage.french, 2, Where::serve,
                             messages::help_shot.french),
    command<Settle, read_settle>("settle", "MIN CALME MAX", messages::settle_usage.french, 3, Where::serve,
                                 messages::help_settle.french),
    command<Change, read_change>("change", "DÉLAI [X Y LARGEUR HAUTEUR]", messages::change_usage.french, 1,
                                 Where::serve, messages::help_change.french),
    command<ListWindows, read_nothing<ListWindows>>("windows", "", nullptr, 0, Where::everywhere,
                                                    messages::help_windows.french),
    command<ActivateWindow, read_activate>("activate", "ID", messages::activate_usage.french, 1, Where::everywhere,
                                           messages::help_activate.french),
    command<ReadSelection, read_clipboard_words>("clipboard", "[clipboard|primary]", nullptr, 0, Where::everywhere,
                                                 messages::help_clipboard.french),
    command<WriteSelection, read_setclipboard_input>("setclipboard", "[clipboard|primary]", nullptr, 0,
                                                     Where::one_shot, messages::help_setclipboard.french),
    command<WriteSelection, read_setclipboard_base64>("setclipboard", "TEXTE [clipboard|primary]",
                                                      messages::setclipboard_usage.french, 1, Where::serve,
                                                      messages::help_setclipboard_base64.french),
};

const Command* find_command(const char* word, Mode mode) {
    for (const Command& row : commands) {
        bool known = mode == Mode::one_shot ? row.one_shot : row.serve;
        if (known && std::strcmp(row.word, word) == 0) return &row;
    }
    return nullptr;
}

// Display columns of UTF-8 text: every byte but the continuation bytes.
size_t columns(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

constexpr size_t summary_column = 38;

std::string help_of(const Command& row) {
    std::string words = row.word;
    if (row.synopsis[0] != '\0') words += std::string(" ") + row.synopsis;
    return help_line(words, row.summary);
}

}  // namespace

Outcome run_words(Arguments words, Mode mode, PermissionGate& gate) {
    const Command* command = find_command(words[0], mode);
    if (command == nullptr || command->gated) {
        if (std::optional<Failure> refused = gate.check()) return std::move(*refused);
    }
    if (command == nullptr) return Failure{FailureKind::usage, messages::unknown_command.french};
    Arguments arguments = words.subspan(1);
    if (arguments.size() < command->least_arguments) return Failure{FailureKind::usage, command->usage};
    Expected<Request> request = command->parse(arguments);
    if (!request) return request.failure();
    return run_past_the_gate(*request);
}

std::string short_usage() {
    std::string words;
    for (const Command& row : commands) {
        if (!row.one_shot) continue;
        words += row.word;
        words += '|';
    }
    return messages::format(messages::usage_line, words + "serve");
}

std::string help_line(const std::string& words, const char* summary) {
    std::string line = "  " + words;
    size_t width = columns(line);
    // Words too long for the column leave the summary to a line of its own.
    line += width < summary_column ? std::string(summary_column - width, ' ') : "\n" + std::string(summary_column, ' ');
    return line + summary + "\n";
}

std::string commands_help() {
    std::string text = std::string(messages::help_commands.french) + "\n";
    for (const Command& row : commands)
        if (row.one_shot) text += help_of(row);
    text += std::string(messages::help_serve_commands.french) + "\n";
    for (const Command& row : commands)
        if (row.serve && !row.one_shot) text += help_of(row);
    return text + messages::help_words.french + "\n";
}

}  // namespace front
