// Reads arbitrary bytes as Sorvane forms and evaluates each within a budget of
// evaluation steps: every form gives a value, a Lisp error or one of the
// language's own exits, never a crash, a hang or an escaping exception.
// Built-ins that reach outside the process (files, the folder, the player,
// break levels) are replaced by functions that do nothing. What an input does
// to the symbols it names is undone after it, so its redefinitions do not
// reach the next input and a finding replays on its own.
#include "eval.h"
#include "output.h"
#include "reader.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStepBudget = 2000;
int g_steps = 0;

struct OutOfSteps {};

// The evaluator polls the key flag at every step; keeping a key pending turns
// the poll into a step count.
void CountStep(int) {
    sorvane::g_pendingKey.store(1);
    if (++g_steps > kStepBudget)
        throw OutOfSteps{};
}

void EvalText(const std::string& text) {
    sorvane::StringSource source(text);
    sorvane::Reader reader(source);
    sorvane::Value form;
    while (reader.read(form))
        sorvane::eval(form, sorvane::Value());
}

// The cells of a symbol as they stood before an input ran.
struct SavedSymbol {
    sorvane::Value symbol;
    sorvane::Value value;
    sorvane::Value function;
    sorvane::Value plist;
    bool bound;
    bool special;
};

// Every symbol in the form, once each; a circular form cannot come from the
// reader, and the depth is bounded by it.
void CollectSymbols(const sorvane::Value& form, std::vector<SavedSymbol>& out) {
    if (form.is(sorvane::Type::Symbol)) {
        for (const SavedSymbol& saved : out)
            if (saved.symbol.eq(form))
                return;
        auto* s = form.as<sorvane::Symbol>();
        out.push_back({form, s->value, s->function, s->plist, s->bound, s->special});
    } else if (sorvane::isCons(form)) {
        CollectSymbols(sorvane::car(form), out);
        CollectSymbols(sorvane::cdr(form), out);
    }
}

void Restore(const std::vector<SavedSymbol>& saved) {
    for (const SavedSymbol& cells : saved) {
        auto* s = cells.symbol.as<sorvane::Symbol>();
        s->value = cells.value;
        s->function = cells.function;
        s->plist = cells.plist;
        s->bound = cells.bound;
        s->special = cells.special;
    }
}

bool Setup() {
    // What the program prints is of no interest and must not pile up.
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, STDOUT_FILENO);
    close(null);
    sorvane::g_memoryLimit = size_t{64} << 20;
    sorvane::g_maxDepth = 300;
    sorvane::initEvaluator();
    EvalText("(defun load (&rest a) nil) (defun setdir (&rest a) nil)"
             "(defun s-save (&rest a) nil) (defun play (&rest a) nil)"
             "(defun r (&rest a) nil) (defun s-plot (&rest a) nil)"
             "(defun up (&rest a) nil) (defun continue (&rest a) nil)");
    sorvane::g_keyHandler = CountStep;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    sorvane::StringSource source(std::string(reinterpret_cast<const char*>(data), size));
    sorvane::Reader reader(source);
    std::vector<sorvane::Value> forms;
    try {
        sorvane::Value form;
        while (reader.read(form))
            forms.push_back(form);
    } catch (const sorvane::LispError&) {
        // A syntax error ends the text.
    }
    std::vector<SavedSymbol> saved;
    for (const sorvane::Value& form : forms)
        CollectSymbols(form, saved);
    for (const sorvane::Value& form : forms) {
        g_steps = 0;
        sorvane::g_pendingKey.store(1);
        try {
            sorvane::eval(form, sorvane::Value());
        } catch (const sorvane::LispError&) {
        } catch (const std::bad_alloc&) {
        } catch (const OutOfSteps&) {
        } catch (const sorvane::BlockExit&) {
        } catch (const sorvane::ThrowExit&) {
        } catch (const sorvane::AbortTo&) {
        } catch (const sorvane::ContinueSignal&) {
        } catch (const sorvane::ExitSignal&) {
        }
        sorvane::outFlush();
    }
    Restore(saved);
    sorvane::g_pendingKey.store(0);
    return 0;
}
