// The input script parser: TAVRO_INPUT's file is parsed whole before a run
// starts, so every line of it reaches this code.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputScript script;
    std::string error;
    const bool parsed = parse_input_script(std::string_view(reinterpret_cast<const char*>(data), size), script, error);
    if (!parsed) {
        // A refused script has to say which line is at fault, so the message must open with "line
        // ".
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return 0;
    }
    // An accepted script leaves no message behind and stands at its first command.
    FUZZ_CHECK(error.empty() && script.next == 0);
    int line = 0;
    for (const ScriptCommand& command : script.commands) {
        // Line numbers start at 1 and never go back; equal ones pass, since several commands may
        // share a line.
        FUZZ_CHECK(command.line >= line && command.line >= 1);
        line = command.line;
        switch (command.kind) {
        case ScriptCommandKind::keys:
            FUZZ_CHECK(!command.bytes.empty());
            break;
        case ScriptCommandKind::mouse:
            // 0 to 7 is what three button bits can hold.
            FUZZ_CHECK(command.buttons >= 0 && command.buttons <= 7);
            break;
        case ScriptCommandKind::screenshot:
        case ScriptCommandKind::text:
            FUZZ_CHECK(!command.path.empty());
            break;
        }
    }
    return 0;
}
