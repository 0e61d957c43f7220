/*
 * Runs an interactive session: forms are taken from standard input and evaluated and their values
 * printed, while errors and the Break key open nested break levels. A background thread turns key
 * bytes into one pending key and wakes the input; the session thread acts on it while waiting in
 * Input::fill(), or through onKey() during an evaluation. Moves between levels travel as
 * exceptions, which repl() handles or passes on to an outer repl(). The current level, its calls,
 * the input and the reader are globals, so runSession() sets up the evaluator, the commands and
 * those pointers before it enters repl().
 */
#include "repl.h"

#include "Version.h"
#include "eval.h"
#include "output.h"
#include "printer.h"
#include "sound.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sorvane {

namespace {

// Byte values that arrive on the key channel; the watching thread ignores any other byte.
constexpr int keyBreak = 7;
constexpr int keyTop = 3;

// A Break key while a form was half typed: the partial form is dropped.
struct InputDiscarded {};

int g_level = 0;
Input* g_input = nullptr;
Reader* g_reader = nullptr;

} // namespace

bool Input::fill() {
    if (eof_)
        return false;
    // Consumed bytes are cut off only when they pass 65536 and make up over half of the buffer, so
    // long input is not shifted on each call. With pos_ at 70000 and 100000 bytes held, the 30000
    // unread ones move to the front.
    if (pos_ > 65536 && pos_ * 2 > buf_.size()) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    for (;;) {
        outFlush();
        pollfd fds[2] = {{0, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int n = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            eof_ = true;
            return false;
        }
        // A hang-up or an error counts as readable, so that read() reports the end instead of
        // poll() returning again and again. Input goes first; a key that came with it stays in
        // g_pendingKey.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[65536];
            ssize_t k = ::read(0, chunk, sizeof chunk);
            if (k < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (k <= 0) {
                eof_ = true;
                if (pendingCR_) {
                    buf_ += '\r';
                    pendingCR_ = false;
                    return true;
                }
                return false;
            }
            size_t before = buf_.size();
            for (ssize_t i = 0; i < k; ++i) {
                char c = chunk[i];
                // A CR is held back until the next byte shows whether it belongs to a line end,
                // even across two reads: "a\r" then "\nb" gives "a\nb", while "a\rb" keeps its CR.
                if (pendingCR_) {
                    pendingCR_ = false;
                    if (c != '\n')
                        buf_ += '\r';
                }
                if (c == '\r')
                    pendingCR_ = true;
                else
                    buf_ += c;
            }
            // discardLine() ran out of buffer before the line ended, so new bytes up to the line
            // end are dropped as well: "foo)\n(bar)\n" leaves only "(bar)\n".
            if (discarding_) {
                size_t lf = buf_.find('\n', before);
                if (lf == std::string::npos) {
                    buf_.resize(before);
                    continue;
                }
                buf_.erase(before, lf + 1 - before);
                discarding_ = false;
            }
            // Nothing may be left to deliver, as when the chunk was a lone CR or just ended the
            // discarded line; then wait again.
            if (buf_.size() > pos_)
                return true;
            continue;
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            // Empties the wake channel, which must be non-blocking or this loop would hang once it
            // is drained.
            while (::read(wakeFd_, drain, sizeof drain) > 0) {
            }
            int key = g_pendingKey.exchange(0);
            if (key == keyTop && (g_level > 0 || readingForm))
                throw AbortTo{0};
            if (key == keyBreak && readingForm)
                throw InputDiscarded{};
        }
    }
}

int Input::peek() {
    if (pos_ >= buf_.size() && !fill())
        return -1;
    return static_cast<unsigned char>(buf_[pos_]);
}

int Input::get() {
    int c = peek();
    if (c >= 0) {
        ++pos_;
        lineStart_ = c == '\n';
    }
    return c;
}

void Input::discardLine() {
    // The line has been consumed already; going on would drop the next one, which may have been
    // typed ahead.
    if (lineStart_)
        return;
    size_t lf = buf_.find('\n', pos_);
    if (lf == std::string::npos) {
        pos_ = buf_.size();
        discarding_ = !eof_;
    } else {
        pos_ = lf + 1;
    }
    lineStart_ = true;
}

namespace {

void printPrompt(int level) {
    outText(level > 0 ? std::to_string(level) + "> " : "> ");
    outAtLineStart(); // the user's own line end follows the prompt
    outFlush();
}

void announceLevel(int level) {
    outFreshLine();
    outText(level == 0 ? "[ back to top level ]\n"
                       : "[ back to break level " + std::to_string(level) + " ]\n");
}

bool isCommand(const Value& form) {
    if (!isCons(form) || !car(form).is(Type::Symbol))
        return false;
    // Looks at what the symbol's function is now, not at its name, so a user function that
    // replaces a command has its values printed.
    const Value& fn = car(form).as<Symbol>()->function;
    return fn.is(Type::Builtin) && fn.as<Builtin>()->command;
}

// Bytes up to the next form or line end; returns that byte, or -1 at the end.
int skipBlanks(Input& in) {
    for (;;) {
        int c = in.peek();
        if (c < 0 || c == '\n')
            return c;
        if (c == ';') {
            while (c >= 0 && c != '\n') {
                in.get();
                c = in.peek();
            }
            continue;
        }
        if (c > ' ')
            return c;
        in.get();
    }
}

// Holds the memory limit while a form is read and evaluated; reporting what
// went wrong runs after it, without the limit.
class LimitArmed {
public:
    LimitArmed() { g_limitArmed = true; }
    ~LimitArmed() { g_limitArmed = false; }
    LimitArmed(const LimitArmed&) = delete;
    LimitArmed& operator=(const LimitArmed&) = delete;
};

// The loop of one break level and of the error levels above it. A level
// entered by the Break key (continuable) returns on (continue).
//
// Each level evaluates in the bindings of the call that failed or was
// interrupted, and keeps the calls that were in progress for (baktrace).
struct Level {
    Value env;
    Value calls;
};
Value g_levelCalls; // the calls of the current level

void repl(int base, bool continuable, Level entry) {
    Input& in = *g_input;
    int level = base;
    bool prompted = false;
    std::vector<Level> levels{std::move(entry)};
    for (;;) {
        // Set afresh on every pass, since an abort or an error only changes level and levels. With
        // base 1 and level back from 3 to 1, resize() leaves just the entry level.
        g_level = level;
        levels.resize(static_cast<size_t>(level - base + 1));
        const Value env = levels.back().env;
        g_levelCalls = levels.back().calls;
        try {
            // Several forms may share a line, and the prompt waits for the line end: "(f) (g)"
            // gives both results before the next prompt.
            if (in.atLineStart() && !prompted) {
                printPrompt(level);
                prompted = true;
            }
            int c = skipBlanks(in);
            if (c < 0)
                throw ExitSignal{0};
            if (c == '\n') {
                in.get();
                if (prompted) { // an empty line: the prompt again
                    outText("\n");
                    printPrompt(level);
                }
                continue;
            }
            prompted = false;
            LimitArmed armed;
            Value form;
            // Tells fill() that a key may drop a half-typed form. A throw from read() skips the
            // reset below, so the handlers clear the flag themselves.
            in.readingForm = true;
            bool got = g_reader->read(form);
            in.readingForm = false;
            if (!got)
                throw ExitSignal{0};
            Value result = eval(form, env);
            if (!isCommand(form)) {
                outFreshLine();
                for (const Value& v : valuesOf(std::move(result)))
                    outText(toString(v) + "\n");
            }
            continue;
        } catch (const LispError& e) {
            outError(e.what());
        } catch (const std::bad_alloc& e) {
            outError(dynamic_cast<const OutOfMemory*>(&e) ? e.what() : "out of memory");
        } catch (const BlockExit& e) {
            outError("return-from: no block named " + shortText(e.tag));
        } catch (const ThrowExit& e) {
            outError("throw: no catch for the tag " + shortText(e.tag));
        } catch (const AbortTo& a) {
            // The target belongs to an outer loop: (up) in a loop with base 2 throws level 1,
            // which passes through onKey() and the interrupted evaluation to the loop that holds
            // level 1.
            if (a.level < base)
                throw;
            in.readingForm = false;
            announceLevel(a.level);
            level = a.level;
            in.discardLine();
            prompted = false;
            continue;
        } catch (const ContinueSignal&) {
            // Only the level that Break opened has an evaluation to resume. If an error there led
            // from level 1 to 2, (continue) is refused until (up) returns to 1.
            if (continuable && level == base)
                return;
            outFreshLine();
            outText(level == 0 ? "continue: not at a break level\n"
                               : "continue: an error cannot be continued; use (up) or (top)\n");
            continue;
        } catch (const InputDiscarded&) {
            in.readingForm = false;
            outFreshLine();
            outText("[ input discarded ]\n");
            in.discardLine();
            prompted = false;
            continue;
        }
        // An error: a new break level.
        in.readingForm = false;
        in.discardLine();
        ++level;
        // An error outside any call keeps the bindings of the level it came from.
        Level next{env, Value()};
        if (g_errorCaptured) {
            if (g_errorEnv.isObj())
                next.env = std::move(g_errorEnv);
            next.calls = std::move(g_errorBacktrace);
        }
        levels.push_back(std::move(next));
        forgetErrorContext();
        prompted = false;
    }
}

void onKey(int key) {
    if (key == keyTop)
        throw AbortTo{0};
    if (key != keyBreak)
        return;
    int level = g_level;
    outFreshLine();
    outText("break: evaluation interrupted; (continue) resumes it\n");
    g_input->discardLine();
    // The nested loop overwrites both globals. They are put back here only after (continue); any
    // other way out is an exception, and the outer repl() sets them itself.
    Value calls = g_levelCalls;
    repl(level + 1, true, Level{innermostEnvironment(), backtrace()});
    g_level = level;
    g_levelCalls = calls;
    // The nested loop's LimitArmed cleared the flag, but the resumed evaluation still runs under
    // the outer guard.
    g_limitArmed = true;
}

// The text of a regular file that fits the memory limit. Returns false with
// errno set when it cannot be opened; other failures are errors.
bool readSourceFile(const std::string& path, std::string& text) {
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO, which the check
    // for a regular file then refuses.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        fail("load: cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        fail("load: " + path + " is not a regular file");
    auto size = static_cast<size_t>(st.st_size);
    // Nothing stays charged: the pair only gives the memory limit its chance to refuse the size
    // before the string is allocated.
    charge(size);
    refund(size);
    text.resize(size);
    size_t done = 0;
    while (done < size) {
        checkKeys();
        ssize_t n = ::read(fd, text.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("load: cannot read " + path + ": " + std::strerror(errno));
        if (n == 0)
            break; // the file shrank while it was read
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    return true;
}

Value load(Args& a) {
    std::string path = a.string(0);
    std::string text;
    bool ok = readSourceFile(path, text);
    // Only a missing file whose last path part has no dot is tried again with ".lsp": "v1.2/song"
    // is, "song.txt" is not. Without a slash, rfind() gives npos and adding 1 wraps to 0, the
    // start of the path.
    if (!ok && errno == ENOENT && path.find('.', path.rfind('/') + 1) == std::string::npos) {
        ok = readSourceFile(path + ".lsp", text);
        if (ok)
            path += ".lsp";
    }
    if (!ok)
        fail("load: cannot open " + path + ": " + std::strerror(errno));
    StringSource source(std::move(text));
    Reader reader(source);
    for (;;) {
        // Each form is evaluated before the next is read, so what earlier forms defined stays when
        // a later one fails.
        Value form;
        try {
            if (!reader.read(form))
                break;
        } catch (const LispError& e) {
            fail("load: " + path + ": " + e.what());
        }
        try {
            eval(form, Value());
        } catch (const LispError& e) {
            // With nested loads the innermost file adds its place first and the outer ones pass
            // the error on unchanged, so just one file and line are named.
            if (e.located)
                throw;
            LispError located(std::string(e.what()) + " (" + path + ", line " +
                              std::to_string(reader.formLine()) + ")");
            located.located = true;
            throw located;
        }
    }
    outFreshLine();
    outText("; loaded " + path + "\n");
    return S.t;
}

std::string currentDirectory() {
    std::string dir(PATH_MAX, '\0');
    if (!::getcwd(dir.data(), dir.size()))
        return "?";
    dir.resize(std::strlen(dir.c_str()));
    return dir;
}

Value setdir(Args& a) {
    const std::string& dir = a.string(0);
    if (::chdir(dir.c_str()) != 0)
        fail("setdir: cannot change to " + dir + ": " + std::strerror(errno));
    std::string now = currentDirectory();
    outFreshLine();
    outText(now + "\n");
    return makeString(now);
}

Value info(Args&) {
    outFreshLine();
    outText("Sorvane " SORVANE_VERSION ": break level " + std::to_string(g_level) + ", directory " +
            currentDirectory() + "\n");
    outText("memory: " + std::to_string(g_memoryInUse) + " bytes in " +
            std::to_string(g_objectsInUse) + " objects (limit " +
            std::to_string(g_memoryLimit >> 20) + " MB); recursion limit " +
            std::to_string(g_maxDepth) + "; sample rate " +
            std::to_string(static_cast<int>(soundSampleRate())) + " Hz\n");
    return Value();
}

Value up(Args&) {
    if (g_level == 0) {
        outFreshLine();
        outText("up: already at top level\n");
        return Value();
    }
    throw AbortTo{g_level - 1};
}

Value functionKey(Args& a) {
    outFreshLine();
    outText(std::string(a.name()) + " is not defined\n");
    return Value();
}

Value baktrace(Args&) {
    outFreshLine();
    if (g_levelCalls.isNil())
        outText("baktrace: no calls in progress at this level\n");
    int i = 0;
    for (const Value* p = &g_levelCalls; isCons(*p); p = &nextCell(*p))
        outText(std::to_string(i++) + ": " + shortText(car(*p), 1000) + "\n");
    return Value();
}

void defineCommands() {
    // The final true marks a command; isCommand() then keeps its value from being printed, since
    // commands write their own messages.
    defineBuiltin("BAKTRACE", baktrace, 0, 0, true);
    defineBuiltin("LOAD", load, 1, -1, true);
    defineBuiltin("SETDIR", setdir, 1, 1, true);
    defineBuiltin("INFO", info, 0, 0, true);
    defineBuiltin(
        "CONTINUE", [](Args&) -> Value { throw ContinueSignal{}; }, 0, 0, true);
    defineBuiltin("UP", up, 0, 0, true);
    defineBuiltin(
        "TOP", [](Args&) -> Value { throw AbortTo{0}; }, 0, 0, true);
    static const char* keys[] = {"F2", "F3", "F4",  "F5",  "F6", "F7",
                                 "F8", "F9", "F10", "F11", "F12"};
    for (const char* key : keys)
        defineBuiltin(key, functionKey, 0, 0, true);
}

int g_wakeWrite = -1;

} // namespace

bool readFromInput(Value& out) {
    // Uses the session's own reader, so (read) takes the text that follows the form being
    // evaluated. Before a session there is no reader and the result is false.
    return g_reader && g_reader->read(out);
}

void startKeyChannel(int wakeWrite) {
    g_wakeWrite = wakeWrite;
    const char* name = std::getenv("SORVANE_KEY_FD");
    if (!name || !*name)
        return;
    char* end;
    long fd = std::strtol(name, &end, 10);
    // Rejects trailing text, values outside int and descriptors that are not open; the range is
    // tested before the cast.
    if (*end != '\0' || fd < 0 || fd > INT_MAX || ::fcntl(static_cast<int>(fd), F_GETFD) < 0)
        return;
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    std::thread([fd = static_cast<int>(fd)] {
        for (;;) {
            unsigned char keys[64];
            ssize_t n = ::read(fd, keys, sizeof keys);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n; ++i) {
                // Top replaces a waiting Break, but Break is stored only when nothing waits, so it
                // can never displace Top.
                if (keys[i] == keyTop) {
                    g_pendingKey.store(keyTop);
                } else if (keys[i] == keyBreak) {
                    int none = 0;
                    g_pendingKey.compare_exchange_strong(none, keyBreak);
                }
            }
            char wake = 'k';
            [[maybe_unused]] ssize_t w = ::write(g_wakeWrite, &wake, 1);
        }
    }).detach();
}

int runSession(int wakeFd) {
    initEvaluator();
    defineCommands();
    Input input(wakeFd);
    Reader reader(input);
    g_input = &input;
    g_reader = &reader;
    g_keyHandler = onKey;
    outText("Sorvane " SORVANE_VERSION ", a Lisp for music. (exit) leaves.\n");
    int status = 0;
    try {
        repl(0, false, Level{});
    } catch (const ExitSignal& e) {
        status = e.code;
    }
    outFreshLine();
    outFlush();
    removeTemporaryFiles();
    return status;
}

} // namespace sorvane
