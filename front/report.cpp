#include "front/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "front/process_exit.h"

bool serving = false;
const char* serve_id = "";
char serve_error[serve_error_size];

namespace {

std::string* collected = nullptr;

// A host reads replies line by line, some taking a lone CR for a line end too.
char within_line(char c) { return (c == '\r' || c == '\n') ? ' ' : c; }

}  // namespace

void set_serve_id(char* id) {
    for (char* c = id; *c != '\0'; ++c) *c = within_line(*c);
    serve_id = id;
}

void set_serve_error(const char* message) {
    size_t length = strnlen(message, serve_error_size - 1);
    for (size_t i = 0; i < length; ++i) serve_error[i] = within_line(message[i]);
    serve_error[length] = '\0';
}

void fail(const char* message) {
    if (serving) {
        set_serve_error(message);
        throw request_failure{failure_kind::error};
    }
    std::fprintf(stderr, "%s\n", message);
    end_process(1);
}

void reply() {
    if (collected == nullptr && serving) std::printf("%s ok \n", serve_id);
}

void reply(const char* format, ...) {
    va_list values;
    va_start(values, format);
    if (collected != nullptr) {
        va_list measuring;
        va_copy(measuring, values);
        int length = std::vsnprintf(nullptr, 0, format, measuring);
        va_end(measuring);
        if (length > 0) {
            size_t start = collected->size();
            collected->resize(start + static_cast<size_t>(length) + 1);
            std::vsnprintf(collected->data() + start, static_cast<size_t>(length) + 1, format, values);
            collected->pop_back();  // the terminating zero
        }
        va_end(values);
        return;
    }
    if (serving) std::printf("%s ok ", serve_id);
    std::vprintf(format, values);
    va_end(values);
    std::putchar('\n');
}

ReplyCollector::ReplyCollector(std::string& text) { collected = &text; }

ReplyCollector::~ReplyCollector() { collected = nullptr; }
