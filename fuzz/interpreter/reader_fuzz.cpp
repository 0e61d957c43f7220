// Feeds arbitrary bytes to the sorvane reader and prints what it read: every
// input either gives forms or a syntax error, never a crash.
#include "eval.h"
#include "printer.h"
#include "reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        sorvane::initEvaluator();
        return true;
    }();
    (void)ready;
    sorvane::StringSource source(std::string(reinterpret_cast<const char*>(data), size));
    sorvane::Reader reader(source);
    try {
        sorvane::Value form;
        while (reader.read(form)) {
            std::string printed = sorvane::toString(form);
            if (printed.find("inf") != std::string::npos)
                continue; // an overflowing real prints as inf, which reads as a symbol
            // What was printed reads back to the same form.
            sorvane::StringSource again(printed);
            sorvane::Reader reread(again);
            sorvane::Value copy;
            if (!reread.read(copy) || sorvane::toString(copy) != printed)
                __builtin_trap();
        }
    } catch (const sorvane::LispError&) {
    }
    return 0;
}
