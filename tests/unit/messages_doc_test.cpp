// The message table and docs/messages.md say the same: every message of the
// table is a row of the document, with its French text (placeholders written
// bare) and its English meaning, and every message row of the document is in
// the table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace {

// The French text as the document writes it: {WORD} as WORD.
std::string as_documented(std::string_view french) {
    std::string text;
    for (char c : french)
        if (c != '{' && c != '}') text += c;
    return text;
}

// The cells of a Markdown table row, "\|" read as a bar inside a cell.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            out.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    for (std::string& each : out) {
        size_t first = each.find_first_not_of(' ');
        size_t last = each.find_last_not_of(' ');
        each = first == std::string::npos ? "" : each.substr(first, last - first + 1);
    }
    return out;
}

// French text to English meaning, for every table row whose first cell is one
// code span: the document's message rows.
std::map<std::string, std::string> documented_messages() {
    std::ifstream file(MORVIK_MESSAGES_DOC);
    EXPECT_TRUE(file) << MORVIK_MESSAGES_DOC;
    std::map<std::string, std::string> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] != '|') continue;
        std::vector<std::string> row = cells(line);
        if (row.size() < 2) continue;
        const std::string& first = row[0];
        if (first.size() < 2 || first.front() != '`' || first.back() != '`') continue;
        std::string french = first.substr(1, first.size() - 2);
        if (french.find('`') != std::string::npos) continue;
        EXPECT_FALSE(rows.contains(french)) << "listed twice: " << french;
        rows[french] = row[1];
    }
    return rows;
}

TEST(MessagesDoc, EveryMessageOfTheTableIsDocumentedWithItsMeaning) {
    std::map<std::string, std::string> documented = documented_messages();
    for (const messages::Message& message : messages::all) {
        auto row = documented.find(as_documented(message.french));
        if (row == documented.end()) {
            ADD_FAILURE() << message.name << " is not in docs/messages.md: " << as_documented(message.french);
            continue;
        }
        EXPECT_EQ(row->second, message.english) << message.name;
    }
}

TEST(MessagesDoc, EveryMessageRowOfTheDocumentIsInTheTable) {
    std::map<std::string, std::string> table;
    for (const messages::Message& message : messages::all) table[as_documented(message.french)] = message.name;
    std::map<std::string, std::string> documented = documented_messages();
    EXPECT_GE(documented.size(), messages::all.size());
    for (const auto& [french, english] : documented)
        EXPECT_TRUE(table.contains(french)) << "docs/messages.md lists a message the table does not have: " << french;
}

TEST(MessagesTable, NamesAndTextsAreEachUsedOnce) {
    std::map<std::string, int> names, texts;
    for (const messages::Message& message : messages::all) {
        EXPECT_EQ(++names[message.name], 1) << message.name;
        EXPECT_EQ(++texts[message.french], 1) << message.french;
        EXPECT_STRNE(message.english, "") << message.name;
    }
}

TEST(MessagesFormat, FillsThePlaceholdersInOrder) {
    struct Case {
        std::string got;
        std::string expected;
    };
    const Case cases[] = {
        {messages::format(messages::unknown_key, "Plus"), "Touche inconnue : Plus"},
        {messages::format(messages::off_screenshot, "path[2][1]", 799), "path[2][1] : hors de la capture d'écran (0 à 799)"},
        {messages::format(messages::wayland_protocol_error, 3u, std::string("wl_seat")),
         "Le compositeur Wayland a rompu la connexion : erreur 3 de wl_seat."},
        {messages::format(messages::unknown_command), "Commande inconnue."},
        {messages::format(messages::argument_missing, ""), "argument manquant : "},
    };
    for (const Case& each : cases) EXPECT_EQ(each.got, each.expected);
}

}  // namespace
