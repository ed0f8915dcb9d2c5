// type: in one-shot mode the text is all of standard input; in serve mode,
// whose standard input carries the requests, it is element 2 in base64 (no
// element 2 types nothing).
#pragma once

void cmd_type(int argc, char** argv);
