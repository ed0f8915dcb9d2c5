#include "front/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "front/process_exit.h"

bool serving = false;
const char* serve_id = "";
char serve_error[serve_error_size];

namespace {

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
    if (serving) std::printf("%s ok \n", serve_id);
}

void reply(const char* format, ...) {
    if (serving) std::printf("%s ok ", serve_id);
    va_list values;
    va_start(values, format);
    std::vprintf(format, values);
    va_end(values);
    std::putchar('\n');
}
