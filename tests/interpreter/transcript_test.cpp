// Runs the real sorvane program through pipes: input bytes in, exact output
// bytes out, plus the key channel on file descriptor 3, plot files and WAV files.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string g_binary;
int g_failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        ++g_failures;
        std::cerr << "FAIL: " << what << "\n";
    }
}

std::string visible(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n\n";
        else if (c < 32 || c > 126)
            out += "\\x" + std::to_string(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

void checkEqual(const std::string& got, const std::string& want, const std::string& what) {
    check(got == want, what + "\n--- got:\n" + visible(got) + "\n--- want:\n" + visible(want));
}

// "\n" becomes CR LF, as SorvIDE writes and as the interpreter prints.
std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

const std::string banner = "Sorvane 1.0, a Lisp for music. (exit) leaves.\r\n";

struct Options {
    bool keyChannel = false;
    std::string keyFdValue; // SORVANE_KEY_FD without a real channel
    std::string cwd;
    std::vector<std::pair<std::string, std::string>> env;
};

class Child {
public:
    explicit Child(const Options& o = {}) {
        int in[2], out[2], key[2] = {-1, -1};
        if (pipe(in) != 0 || pipe(out) != 0 || (o.keyChannel && pipe(key) != 0))
            std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (o.keyChannel) {
                dup2(key[0], 3);
                setenv("SORVANE_KEY_FD", "3", 1);
            } else if (!o.keyFdValue.empty()) {
                setenv("SORVANE_KEY_FD", o.keyFdValue.c_str(), 1);
            } else {
                unsetenv("SORVANE_KEY_FD");
            }
            for (int fd = 4; fd < 64; ++fd)
                close(fd);
            for (const auto& [name, value] : o.env)
                setenv(name.c_str(), value.c_str(), 1);
            if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0)
                _exit(126);
            execl(g_binary.c_str(), g_binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (o.keyChannel)
            close(key[0]);
        in_ = in[1];
        out_ = out[0];
        key_ = key[1];
    }
    ~Child() {
        closeInput();
        if (out_ >= 0)
            close(out_);
        if (key_ >= 0)
            close(key_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
    void key(char k) { [[maybe_unused]] ssize_t n = write(key_, &k, 1); }
    void closeInput() {
        if (in_ >= 0)
            close(in_);
        in_ = -1;
    }
    void closeOutput() {
        close(out_);
        out_ = -1;
    }
    pid_t pid() const { return pid_; }

    // Output until it ends with suffix (or until the time runs out).
    std::string readUntil(const std::string& suffix, int timeoutMs = 10000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!(got_.size() >= suffix.size() &&
                 got_.compare(got_.size() - suffix.size(), suffix.size(), suffix) == 0)) {
            if (!readSome(deadline))
                break;
        }
        std::string all = std::move(got_);
        got_.clear();
        return all;
    }
    // Everything up to the end of the output.
    std::string readAll(int timeoutMs = 60000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (readSome(deadline)) {
        }
        std::string all = std::move(got_);
        got_.clear();
        return all;
    }
    // Output that arrives within the given time.
    std::string readFor(int ms) {
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (readSome(deadline)) {
        }
        std::string all = std::move(got_);
        got_.clear();
        return all;
    }
    // The exit status, or -1 when it ended by a signal.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    bool readSome(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[65536];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            return false;
        got_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, key_ = -1;
    std::string got_;
};

// Input in, whole output out (the banner excluded), exit status 0.
std::string transcript(const std::string& input, const Options& o = {}) {
    Child c(o);
    c.send(input);
    c.closeInput();
    std::string out = c.readAll();
    check(c.wait() == 0, "exit status 0 for input " + visible(input.substr(0, 60)));
    if (out.compare(0, banner.size(), banner) != 0) {
        check(false, "banner missing: " + visible(out.substr(0, 80)));
        return out;
    }
    return out.substr(banner.size());
}

struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/sorvane-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream f(path / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

void transcripts() {
    struct Case {
        const char* name;
        std::string input;  // "\n" is sent as CR LF
        std::string output; // "\n" is expected as CR LF
    };
    const std::string depthError =
        "error: recursion too deep (the limit is 100000 nested evaluations)\n";
    const Case cases[] = {
        {"values and prompts", "(+ 1 2)\n(* 2 3) (- 1)\n", "> 3\n> 6\n-1\n> "},
        {"an empty line prompts again", "\n(+ 1 1)\n\n", "> \n> 2\n> \n> "},
        {"a form over several lines", "(list 1\n  2 ; a comment\n  \"a\nb\")\n",
         "> (1 2 \"a\\nb\")\n> "},
        {"an error enters a break level, top leaves it", "(car 5)\n(+ 1 1)\n(top)\n",
         "> error: car: a list expected, got 5\n1> 2\n1> [ back to top level ]\n> "},
        {"up leaves one level at a time", "foo\n(/ 1 0)\n(up)\n(up)\n(up)\n",
         "> error: unbound variable - FOO\n1> error: division by zero\n"
         "2> [ back to break level 1 ]\n1> [ back to top level ]\n> up: already at top level\n> "},
        {"an error cannot be continued", "(car 5)\n(continue)\n(continue 1)\n",
         "> error: car: a list expected, got 5\n"
         "1> continue: an error cannot be continued; use (up) or (top)\n"
         "1> error: too many arguments to CONTINUE\n2> "},
        {"continue at top level", "(continue)\n", "> continue: not at a break level\n> "},
        {"the rest of an erring line is dropped", "(car 5) (+ 1 2)\n(+ 2 2)\n",
         "> error: car: a list expected, got 5\n1> 4\n1> "},
        {"function keys", "(F2)\n(defun f3 () 'pressed)\n(F3)\n(F12)\n",
         "> F2 is not defined\n> F3\n> PRESSED\n> F12 is not defined\n> "},
        {"wrong argument counts",
         "(cons 1)\n(defun two (a b) a)\n(two 1 2 3)\n(defun k (&key x) x)\n(k :y 1)\n",
         "> error: too few arguments to CONS\n1> TWO\n1> error: too many arguments to TWO\n"
         "2> K\n2> error: unknown keyword :Y for K\n3> "},
        {"wrong types", "(+ 1 \"a\")\n(aref (vector 1) 5)\n(funcall 3)\n",
         "> error: +: a number expected, got \"a\"\n"
         "1> error: aref: index 5 out of range for an array of 1\n"
         "2> error: not a function - 3\n3> "},
        {"unbalanced input", ")\n(+ 1 2)\n",
         "> error: unbalanced input: a ) without a matching (\n1> 3\n1> "},
        {"recursion limit", "(defun deep (n) (+ 1 (deep n)))\n(deep 1)\n(+ 1 1)\n",
         "> DEEP\n> " + depthError + "1> 2\n1> "},
        {"memory limit",
         "(make-array 1000000000)\n(snd-fetch-array (osc 60 100000))\n(length (make-array 10))\n",
         "> error: out of memory (the limit is 1024 MB)\n"
         "1> error: out of memory (the limit is 1024 MB)\n2> 10\n2> "},
        {"integers, reals and division",
         "(list (/ 7 2) (/ 7.0 2) (expt 2 10) (sqrt 4) (truncate -2.5))\n(mod -7 3)\n",
         "> (3 3.5 1024 2.0 -2)\n> 2\n> "},
        {"strings and format",
         "(format nil \"~a-~s-~d~%\" 'a \"b\" 3)\n(strcat \"ab\" \"cd\")\n(princ \"x\")\n"
         "(string-upcase (subseq \"hello\" 1 3))\n",
         "> \"A-\\\"b\\\"-3\\n\"\n> \"abcd\"\n> x\n\"x\"\n> \"EL\"\n> "},
        {"lexical closures",
         "(defun counter () (let ((n 0)) (lambda () (setq n (+ n 1)))))\n(setq c (counter))\n"
         "(funcall c)\n(funcall c)\n",
         "> COUNTER\n> #<Closure anonymous>\n> 1\n> 2\n> "},
        {"macros and backquote",
         "(defmacro swap (a b) (let ((tmp (gensym))) `(let ((,tmp ,a)) (setq ,a ,b) (setq ,b "
         ",tmp))))\n"
         "(setq x 1 y 2)\n(swap x y)\n(list x y `(0 ,@(list x y) . ,x))\n",
         "> SWAP\n> 2\n> 1\n> (2 1 (0 2 1 . 2))\n> "},
        {"non-local exits",
         "(catch 'done (dolist (i '(1 2 3)) (when (= i 2) (throw 'done i))))\n"
         "(block b (dotimes (i 5) (when (= i 3) (return-from b (* i 10)))))\n"
         "(errset (unwind-protect (car 1) (princ \"cleanup\")) nil)\n(errset (+ 1 2))\n"
         "(throw 'nobody 1)\n",
         "> 2\n> 30\n> cleanup\nNIL\n> (3)\n> error: throw: no catch for the tag NOBODY\n1> "},
        {"lists",
         "(list (cadr '(1 2 3)) (nth 2 '(a b c)) (last '(1 2 3)) (reverse '(1 2)) (append '(1) "
         "'(2) '(3)))\n"
         "(sort (list 3 1 2) #'<)\n(mapcar #'+ '(1 2) '(10 20))\n(assoc 'b '((a 1) (b 2)))\n"
         "(remove 2 '(1 2 3 2))\n(member 3 '(1 3 4))\n'(a . b)\n",
         "> (2 C (3) (2 1) (1 2 3))\n> (1 2 3)\n> (11 22)\n> (B 2)\n> (1 3)\n> (3 4)\n> (A . "
         "B)\n> "},
        {"places",
         "(setq v (vector 1 2) l (list 1 2))\n(setf (aref v 0) 'a (cdr l) '(9))\n(incf (aref v 1) "
         "5)\n(push 0 l)\n(list v l)\n",
         "> (1 2)\n> (9)\n> 7\n> (0 1 9)\n> (#(A 7) (0 1 9))\n> "},
        {"case-insensitive symbols and characters", "(eq 'Foo 'FOO)\n#\\a\n(char-code #\\space)\n",
         "> T\n> #\\a\n> 32\n> "},
        {"block comments", "#| a\n (comment) |# (+ 1 2)\n", "> 3\n> "},
        {"exit", "(exit)\n(+ 1 2)\n", "> "},
    };
    for (const auto& c : cases)
        checkEqual(transcript(crlf(c.input)), crlf(c.output), c.name);

    // Bare LF line ends are read as well.
    checkEqual(transcript("(+ 1 2)\n"), crlf("> 3\n> "), "LF line ends");
}

void loadAndSetdir() {
    TempDir dir;
    fs::create_directory(dir.path / "sub");
    dir.write("sub/song.lsp",
              "; a file\r\n(defun twice (x)\r\n  (* 2 x))\r\n(princ \"in file\")\r\n");
    dir.write("sub/broken.lsp", "(defun f (x)\n  (car x)\n");
    dir.write("sub/fails.lsp", "(setq before 1)\n(car 'x)\n(setq after 1)\n");
    std::string sub = (dir.path / "sub").string();
    Options o;
    o.cwd = dir.path.string();
    std::string out = transcript(crlf("(load \"sub/song.lsp\")\n(twice 21)\n(setdir \"sub\")\n"
                                      "(load \"song\")\n(load \"broken.lsp\")\n(top)\n"
                                      "(load \"fails.lsp\")\n(list before (boundp 'after))\n"
                                      "(load \"missing.lsp\")\n(setdir \"/nonexistent\")\n"),
                                 o);
    checkEqual(
        out,
        crlf("> in file\n; loaded sub/song.lsp\n> 42\n> " + sub +
             "\n> in file\n; loaded song.lsp\n"
             "> error: load: broken.lsp: unexpected end of input: a ( without a matching )\n"
             "1> [ back to top level ]\n"
             "> error: car: a list expected, got X\n1> (1 NIL)\n"
             "1> error: load: cannot open missing.lsp: No such file or directory\n"
             "2> error: setdir: cannot change to /nonexistent: No such file or directory\n3> "),
        "load and setdir");
}

void plotsAndSounds() {
    TempDir dir;
    Options o;
    o.cwd = dir.path.string();
    o.env = {{"TMPDIR", dir.path.string()}, {"PATH", dir.path.string()}};
    // The plot files are read while the interpreter still runs: it removes
    // them when it ends.
    Child plotter(o);
    plotter.send(
        crlf("(s-plot (osc 60 1))\n(s-plot '(1 2 3))\n(s-plot '((0.5 1) (1.5 -1)) nil 1)\n'end\n"));
    std::string out = plotter.readUntil("END\r\n> ");
    std::istringstream lines(out.substr(banner.size(), out.size() - banner.size() - 2));
    std::vector<std::string> plotFiles, counts;
    std::string line;
    while (std::getline(lines, line)) {
        check(!line.empty() && line.back() == '\r', "CR LF after " + visible(line));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        auto at = line.find("s-plot: writing ");
        if (at != std::string::npos && line.size() > 4 && line.ends_with(" ..."))
            plotFiles.push_back(line.substr(at + 16, line.size() - at - 16 - 4));
        else if (line.find(" points from ") != std::string::npos)
            counts.push_back(line);
    }
    check(plotFiles.size() == 3, "three plot announcements in " + visible(out));
    check(counts == std::vector<std::string>{"44100 points from 0 to 1", "3 points from 0 to 2",
                                             "1 points from 0.5 to 0.5"},
          "count lines in " + visible(out));
    if (plotFiles.size() == 3) {
        std::ifstream f(plotFiles[0]);
        size_t n = 0;
        double x = 0, y = 0, lastX = -1;
        bool ordered = true, inRange = true;
        while (f >> x >> y) {
            ordered = ordered && x > lastX;
            inRange = inRange && y >= -1 && y <= 1;
            lastX = x;
            ++n;
        }
        check(n == 44100 && ordered && inRange && lastX > 0.9999 && lastX < 1,
              "44100 ordered pairs in the plot file, got " + std::to_string(n));
        std::ifstream g(plotFiles[1]);
        std::stringstream text;
        text << g.rdbuf();
        checkEqual(text.str(), "0 1\n1 2\n2 3\n", "a list plotted against its index");
    }
    plotter.closeInput();
    plotter.readAll();
    check(plotter.wait() == 0 && !plotFiles.empty() && !fs::exists(plotFiles[0]),
          "plot files removed at the end");

    // The WAV header and the samples (the sound tests cover the rest).
    out = transcript(crlf("(s-save (osc 69 0.5) \"a.wav\")\n(r)\n(s-save 1 \"b.wav\")\n"), o);
    checkEqual(out,
               crlf("> 0.9999997616\n> r: no sound has been played yet\n> "
                    "error: s-save: a sound expected, got 1\n1> "),
               "s-save reports the peak");
    std::string wav = dir.read("a.wav");
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    check(wav.size() == 44 + 44100, "WAV size " + std::to_string(wav.size()));
    if (wav.size() == 44 + 44100) {
        check(wav.compare(0, 4, "RIFF") == 0 && u32(4) == 36 + 44100 &&
                  wav.compare(8, 8, "WAVEfmt ") == 0 && u32(16) == 16 && u16(20) == 1 &&
                  u16(22) == 1 && u32(24) == 44100 && u32(28) == 88200 && u16(32) == 2 &&
                  u16(34) == 16 && wav.compare(36, 4, "data") == 0 && u32(40) == 44100,
              "WAV header fields");
        auto sample = static_cast<int16_t>(u16(44 + 2 * 25)); // a quarter period of 441 Hz
        check(sample > 32000, "the 440 Hz sine peaks near a quarter period");
    }
}

void badInput() {
    struct Case {
        const char* name;
        std::string line;
    };
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) % 256 == '\n' ? 'x' : (i * 7919) % 256);
    const Case cases[] = {
        {"binary bytes", binary},
        {"a 10 MB symbol", std::string(10 << 20, 'a')},
        {"a 10 MB string", "(length \"" + std::string(10 << 20, 'b') + "\")"},
        {"deep nesting", std::string(100000, '(') + std::string(100000, ')')},
        {"deep quoting", std::string(100000, '\'') + "x"},
        {"unclosed string and comment", "\"abc #| ("},
    };
    for (const auto& c : cases) {
        Child child;
        child.send(c.line + "\r\n(+ 40 2)\r\n");
        child.closeInput();
        std::string out = child.readAll();
        check(child.wait() == 0, std::string(c.name) + ": exit status 0");
        check(out.ends_with("> 42\r\n1> ") || out.ends_with("> 42\r\n> ") ||
                  out.ends_with("> error: unexpected end of input in a string\r\n1> "),
              std::string(c.name) + ": ends with a prompt, got " +
                  visible(out.substr(out.size() > 300 ? out.size() - 300 : 0)));
        check(out.size() < 4096 || std::string(c.name) == "a 10 MB string",
              std::string(c.name) + ": a short answer, got " + std::to_string(out.size()) +
                  " bytes");
    }
}

void keyChannel() {
    Options o;
    o.keyChannel = true;
    {
        Child c(o);
        checkEqual(c.readUntil("> "), banner + "> ", "first prompt");
        c.send("(loop)\r\n");
        check(c.readFor(50).empty(), "an endless loop prints nothing");
        auto sent = Clock::now();
        c.key(7);
        std::string out = c.readUntil("1> ", 2000);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        checkEqual(out, crlf("break: evaluation interrupted; (continue) resumes it\n1> "),
                   "Break interrupts the loop");
        check(ms.count() < 100, "Break within 100 ms, took " + std::to_string(ms.count()));
        c.send("(+ 1 2)\r\n(continue)\r\n");
        checkEqual(c.readFor(100), "3\r\n1> ", "the loop resumes on continue");
        c.send("\r\n");
        c.key(3);
        checkEqual(c.readUntil("> \r\n> "), crlf("[ back to top level ]\n> \n> "),
                   "Top abandons the loop");
        // Top while waiting at a break level, and Break inside a half-typed form.
        c.send("(car 1)\r\n");
        c.readUntil("1> ");
        c.key(3);
        checkEqual(c.readUntil("> "), crlf("[ back to top level ]\n> "),
                   "Top at an idle break level");
        c.send("(list 1\r\n");
        check(c.readFor(50).empty(), "a half-typed form waits");
        c.key(7);
        checkEqual(c.readUntil("> "), crlf("[ input discarded ]\n> "),
                   "Break drops a half-typed form");
        c.key(7);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c.send("(+ 1 2)\r\n");
        checkEqual(c.readUntil("> "), crlf("3\n> "), "Break while idle does nothing");
        // Break during a computation that resumes to its result.
        c.send("(let ((i 0)) (loop (setq i (+ i 1)) (when (> i 2000000) (return i))))\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c.key(7);
        out = c.readUntil("1> ");
        c.send("(continue)\r\n");
        checkEqual(out + c.readUntil("\n> "),
                   crlf("break: evaluation interrupted; (continue) resumes it\n1> 2000001\n> "),
                   "continue gives the computation's result");
        // SIGINT works as Break instead of killing the interpreter.
        c.send("(loop)\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(c.pid(), SIGINT);
        checkEqual(c.readUntil("1> "),
                   crlf("break: evaluation interrupted; (continue) resumes it\n1> "),
                   "SIGINT breaks");
        c.send("(exit 3)\r\n");
        c.closeInput();
        c.readAll();
        check(c.wait() == 3, "exit status of (exit 3)");
    }
    for (const char* value : {"99", "abc", "-1"}) {
        Options bad;
        bad.keyFdValue = value;
        checkEqual(transcript("(+ 1 2)\r\n", bad), "> 3\r\n> ",
                   std::string("runs with SORVANE_KEY_FD=") + value);
    }
    {
        // A reader that goes away is no crash.
        Child c;
        c.readUntil("> ");
        c.closeOutput();
        c.send("(dotimes (i 100000) (print i))\r\n");
        c.closeInput();
        check(c.wait() == 0, "exit status 0 when the output pipe closes");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sorvane_transcript_test path/to/sorvane\n";
        return 2;
    }
    g_binary = fs::absolute(argv[1]).string();
    signal(SIGPIPE, SIG_IGN);
    const std::pair<const char*, std::function<void()>> groups[] = {
        {"transcripts", transcripts},
        {"load and setdir", loadAndSetdir},
        {"plots and sounds", plotsAndSounds},
        {"bad input", badInput},
        {"key channel", keyChannel}};
    for (const auto& [name, run] : groups) {
        int before = g_failures;
        auto start = Clock::now();
        run();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        std::cout << (g_failures == before ? "PASS " : "FAIL ") << name << " (" << ms.count()
                  << " ms)\n";
    }
    return g_failures == 0 ? 0 : 1;
}
