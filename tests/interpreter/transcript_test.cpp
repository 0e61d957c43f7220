// Runs the real sorvane program through pipes: input bytes in, exact output
// bytes out, plus the key channel on file descriptor 3, plot files and WAV files.
#include "sorvane_child.h"

#include <cctype>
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
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Set once in main before a group runs. Child reads it at construction, so a Child built earlier,
// for instance as a global, would get an empty path.
std::string g_binary;
std::string g_helpIndex;
// Counts over the whole run. main compares it before and after each group to print PASS or FAIL
// for that group, and derives the exit status from the final value.
int g_failures = 0;

// Records a failure and carries on, so one run reports as many mismatches as it can. Because it
// doesn't stop the caller, code that depends on the condition has to test it again, as
// plotsAndSounds does before it indexes plotFiles.
void check(bool ok, const std::string& what) {
    if (!ok) {
        ++g_failures;
        std::cerr << "FAIL: " << what << "\n";
    }
}

// Makes control bytes readable in failure messages. A line feed is shown as a backslash and n
// followed by a real line break, so a long transcript keeps its line structure while a missing or
// doubled CR still stands out. The loop variable is unsigned so that bytes above 127 are printed
// as positive numbers.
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

// Compares byte for byte, so prompts, CR LF pairs and trailing spaces all count. The message is
// built even when the strings are equal, which means visible() runs over both texts on every call.
void checkEqual(const std::string& got, const std::string& want, const std::string& what) {
    check(got == want, what + "\n--- got:\n" + visible(got) + "\n--- want:\n" + visible(want));
}

// "\n" becomes CR LF, as SorvIDE writes and as the interpreter prints.
std::string crlf(const std::string& s) {
    // Each line feed gets a CR, whether or not one is already there: "a\n" becomes "a\r\n", but
    // "a\r\n" would become "a\r\r\n". Pass text with bare line feeds, and don't run it through
    // here twice.
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Must match the program's first output exactly. It contains no "> ", which is why readUntil("> ")
// on a new child stops at the first prompt and not inside the banner.
const std::string banner = "Sorvane 1.0, a Lisp for music. (exit) leaves.\r\n";

using Options = sorvanetest::ChildOptions;

// The program under test in a child process.
class Child : public sorvanetest::Child {
public:
    explicit Child(const Options& o = {}) : sorvanetest::Child(g_binary, o) {}
};

// Input in, whole output out (the banner excluded), exit status 0.
std::string transcript(const std::string& input, const Options& o = {}) {
    // The order matters. Closing the input is what lets the interpreter reach end of input and
    // finish, readAll then collects what it printed until it ended, and wait comes last for the
    // status. Status 0 is expected even when the input caused Lisp errors, since those enter a
    // break level and don't end the program.
    Child c(o);
    c.send(input);
    c.closeInput();
    std::string out = c.readAll();
    check(c.wait() == 0, "exit status 0 for input " + visible(input.substr(0, 60)));
    // A wrong banner is reported once here, and the whole output is handed back so that the
    // caller's own comparison shows what was printed instead. Output shorter than the banner also
    // lands here, so the substr below can't go out of range.
    if (out.compare(0, banner.size(), banner) != 0) {
        check(false, "banner missing: " + visible(out.substr(0, 80)));
        return out;
    }
    return out.substr(banner.size());
}

// A fresh directory for one test, deleted with its contents when the object goes out of scope.
// Declare it before any Child that works in it, because locals are destroyed in reverse order and
// the directory then outlives the process. Don't copy it: each copy's destructor would remove the
// same path.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/sorvane-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
    // Binary mode keeps CR LF as given. The stream is a temporary, so the file is flushed and
    // closed by the end of the statement and a child started afterwards sees all of it. A name
    // such as "sub/song.lsp" needs its directory to exist already.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
    // A file that can't be opened gives an empty string, so callers check the size before they
    // index into the result.
    std::string read(const std::string& name) const {
        std::ifstream f(path / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

void transcripts() {
    // One complete session. Every case gets its own process, so definitions, variables and break
    // levels from one case can't affect another.
    struct Case {
        const char* name;
        std::string input;  // "\n" is sent as CR LF
        std::string output; // "\n" is expected as CR LF
    };
    // The limit as the interpreter reports it (a sanitizer build sets a lower one).
    std::string info = transcript(crlf("(info)\n"));
    // The limit is the text between "recursion limit " (16 characters) and the next semicolon. If
    // the phrase is absent, "?" takes its place and the recursion case fails with that mark in its
    // expected text.
    auto at = info.find("recursion limit ");
    std::string limit =
        at == std::string::npos ? "?" : info.substr(at + 16, info.find(';', at) - at - 16);
    const std::string depthError =
        "error: recursion too deep (the limit is " + limit + " nested evaluations)\n";
    // Input arrives through a pipe and isn't echoed, so the expected text holds just prompts and
    // results. There is one prompt per input line, not per form: "(+ 1 2)" and then "(* 2 3) (-
    // 1)" give "> 3", "> 6", "-1" and a last "> " that is printed before end of input is noticed.
    // A number before the prompt is the break level, so each further error raises it by one until
    // (up) or (top) lowers it.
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
    // The case name alone goes into the message, so keep names distinct enough to find the failing
    // session.
    for (const auto& c : cases)
        checkEqual(transcript(crlf(c.input)), crlf(c.output), c.name);

    // Bare LF line ends are read as well.
    checkEqual(transcript("(+ 1 2)\n"), crlf("> 3\n> "), "LF line ends");
}

// One row: a program and what the interpreter prints for it, from after the
// first prompt up to the last prompt (left out).
struct Row {
    std::string program; // "\n" is sent as CR LF
    std::string printed; // "\n" is expected as CR LF
};

// Cuts the closing prompt and, if there is one, its break level: "error: x\n1> " becomes "error:
// x\n". The digit loop stops at the line feed before the prompt. As a result a Row can't tell at
// which level the program ended; use a Case in transcripts() when that matters.
std::string withoutLastPrompt(std::string out) {
    if (!out.ends_with("> "))
        return out + " [no final prompt]";
    // Output without a closing prompt gets a marker above, which no expected text contains, so a
    // session that broke off can't pass by accident. The cast below is needed because isdigit is
    // undefined for negative char values.
    out.resize(out.size() - 2);
    while (!out.empty() && std::isdigit(static_cast<unsigned char>(out.back())))
        out.pop_back();
    return out;
}

// Runs each row in a new interpreter, removes the first and last prompts and compares the rest.
// Prompts in between stay, so a row with several lines has to spell them out, as in "F\n> 1\n" for
// a defun followed by a call.
void table(const char* area, const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        std::string out = transcript(crlf(row.program + "\n"));
        if (!out.starts_with("> ")) {
            // Without the first prompt the output may be shorter than two characters, and the
            // substr(2) further down would throw. Skipping the row keeps the remaining rows
            // running.
            check(false, std::string(area) + ": no first prompt for " + row.program);
            continue;
        }
        checkEqual(withoutLastPrompt(out.substr(2)), crlf(row.printed),
                   std::string(area) + ": " + row.program);
    }
}

void languageFixes() {
    // Printing follows the Common Lisp conventions that are easy to break: print puts a line feed
    // before its value and a space after it, so printing a, 1 and b gives "a", a line feed, then
    // "1 b". A keyword's name has no colon, ~a and ~s both show one, and ~d with a non-integer
    // falls back to the plain form.
    table("reader and printer",
          {
              {"(let ((x 1)) `#(a ,x (b ,@(list x x))))", "#(A 1 (B 1 1))\n"},
              {"(list (symbol-name :foo) (format nil \"~a ~s\" :foo :foo) (keywordp :foo) :foo)",
               "(\"FOO\" \"FOO :FOO\" T :FOO)\n"},
              {"(eq :foo (intern \":FOO\"))", "T\n"},
              {"(progn (princ \"a\") (print 1) (princ \"b\") (terpri))", "a\n1 b\nNIL\n"},
              {"(list (format nil \"~d|~d|~d\" 3 2.5 'x) (format nil \"~a\" 1.5))",
               "(\"3|2.5|X\" \"1.5\")\n"},
              {"1e999", "error: a number out of range: 1e999\n"},
          });
    // The errset rows set two behaviours apart. A throw or return-from without a matching target
    // is an error that errset turns into NIL, printing the message unless its second argument is
    // nil. One with a live target outside passes straight through errset, so (catch 'c (errset
    // (throw 'c 7)) 8) gives 7.
    table(
        "control",
        {
            {"(list (case nil (nil 'a) (t 'b)) (case 'x ((x) 1)) (case 3 ((1 2) 'low) (otherwise "
             "'high)))",
             "(B 1 HIGH)\n"},
            {"(list (errset (throw 'nope 1) nil) (errset (return-from nob 1) nil))", "(NIL NIL)\n"},
            {"(errset (throw 'nope 1))", "error: throw: no catch for the tag NOPE\nNIL\n"},
            {"(list (block b (errset (return-from b 5)) 6) (catch 'c (errset (throw 'c 7)) 8))",
             "(5 7)\n"},
            {"(return-from nowhere 1)\n(+ 1 1)",
             "error: return-from: no block named NOWHERE\n1> 2\n"},
            {"(defvar *u*)\n(list (boundp '*u*) (defvar *u* 1) *u* (defvar *u* 2) *u*)",
             "*U*\n> (NIL *U* 1 *U* 1)\n"},
            {"(defun f (x) (declare (ignore x)) \"doc\" 1)\n(f 2)", "F\n> 1\n"},
            {"(defmacro m ((a b) &body c) `(list ,a ,b ,@c))\n(m (1 2) 3 4)", "M\n> (1 2 3 4)\n"},
            {"(destructuring-bind (a (b c) &rest d) '(1 (2 3) 4 5) (list a b c d))",
             "(1 2 3 (4 5))\n"},
            {"(destructuring-bind (a b) '(1) a)",
             "error: too few arguments to destructuring-bind\n"},
        });
    // Each quotient comes with the remainder that restores the dividend: floor of -7 by 2 is -4
    // with 1, since -4 * 2 + 1 = -7, while truncate gives -3 with -1. round takes ties to the even
    // number, so 5/2 gives 2 and 7/2 gives 4. At top level each value is printed on its own line,
    // but as a function argument just the first one counts.
    table("numbers",
          {
              {"(list (multiple-value-list (floor 7 2)) (multiple-value-list (floor -7 2)) "
               "(multiple-value-list (ceiling 7 2)) (multiple-value-list (truncate -7 2)))",
               "((3 1) (-4 1) (4 -1) (-3 -1))\n"},
              {"(list (multiple-value-list (round 5 2)) (multiple-value-list (round 7 2)) "
               "(multiple-value-list (round -2.5)) (multiple-value-list (floor 7.5 2)))",
               "((2 1) (4 -1) (-2 -0.5) (3 1.5))\n"},
              {"(floor 17 5)", "3\n2\n"},
              {"(floor 1 0)", "error: floor: division by zero\n"},
              {"(expt 0 -1)", "error: expt: division by zero\n"},
              {"(* 1e308 10)", "error: arithmetic: floating-point overflow\n"},
              {"(exp 1000)", "error: arithmetic: floating-point overflow\n"},
              {"(list (values 1 2) (multiple-value-list (values)) (multiple-value-list (progn "
               "(floor 7 2) 5)))",
               "(1 NIL (5))\n"},
              {"(multiple-value-bind (q r extra) (floor 17 5) (list q r extra))", "(3 2 NIL)\n"},
              {"(multiple-value-list (let ((x 1)) (if x (values x 2))))", "(1 2)\n"},
              {"(multiple-value-list (mapcar #'floor '(7)))", "((7))\n"},
              {"(multiple-value-list (funcall #'floor 7 2))", "(3 1)\n"},
          });
    // A circular list compared with itself is equal. Two separate circular lists with the same
    // elements would be walked without end, so equal has to detect this and report an error.
    table(
        "equality",
        {
            {"(let ((c (list 1 2))) (setf (cdr (cdr c)) c) (list (equal c c) (eq c c)))",
             "(T T)\n"},
            {"(let ((c (list 1 2)) (d (list 1 2))) (setf (cdr (cdr c)) c (cdr (cdr d)) d) (equal c "
             "d))",
             "error: equal: a circular list\n"},
        });
}

// Everyday forms, each row checked against what Common Lisp prints.
void everydayForms() {
    // flet and labels differ in what a local function's own body sees. In flet the inner f calls
    // the global f, so (f 1) yields (GLOBAL 2); in labels ev and od can call each other. The last
    // row makes sure that a local name is gone once the form ends.
    table("local functions",
          {
              {"(flet ((f (x) (* x 2))) (f 21))", "42\n"},
              {"(defun f (x) (list 'global x))\n(flet ((f (x) (f (+ x 1)))) (f 1))",
               "F\n> (GLOBAL 2)\n"},
              {"(labels ((ev (n) (if (= n 0) t (od (- n 1)))) (od (n) (if (= n 0) nil (ev (- n "
               "1))))) (list (ev 10) (od 7)))",
               "(T T)\n"},
              {"(macrolet ((twice (x) `(progn ,x ,x))) (let ((n 0)) (twice (incf n)) n))", "2\n"},
              {"(flet ((g () 1)) (funcall #'g))", "1\n"},
              {"(list (flet ((h () 1)) (h)) (fboundp 'h))", "(1 NIL)\n"},
          });
    // Calls in tail position must not use up the recursion limit. The rows reach depths from
    // 100000 to 1000000 through if, cond, when with let, and return-from, since each of these has
    // to pass the tail position on. The last row is about a special variable: *d* must show the
    // innermost binding, 0, when it is read.
    table("tail calls",
          {
              {"(defun steps (n acc) (if (= n 0) acc (steps (- n 1) (+ acc 1))))\n(steps 1000000 "
               "0)",
               "STEPS\n> 1000000\n"},
              {"(labels ((walk (l n) (cond ((null l) n) (t (walk (cdr l) (+ n 1)))))) (walk "
               "(loop for i below 100000 collect i) 0))",
               "100000\n"},
              {"(defun down (n) (when (> n 0) (let ((m (- n 1))) (down m))))\n(down 200000)",
               "DOWN\n> NIL\n"},
              {"(defun g (n) (if (= n 0) (return-from g 'out) (g (- n 1))))\n(g 100000)",
               "G\n> OUT\n"},
              {"(defvar *d* 0)\n(defun deep (n) (let ((*d* n)) (if (= n 0) *d* (deep (- n 1)))))\n"
               "(deep 10)",
               "*D*\n> DEEP\n> 0\n"},
          });
    // Argument order and stopping points are fixed here. The :test function gets the searched item
    // first: for (assoc 2 ... :test #'<) it computes 2 < 1 and 2 < 2, both false, so the answer is
    // NIL, while swapped arguments would find (1 . a). every and some end with the shortest list,
    // so the extra 0 in '(2 3 0) is ignored.
    table(
        "sequences",
        {
            {"(list (reduce #'+ '(1 2 3 4)) (reduce #'list '(1 2 3) :from-end t) (reduce #'+ nil) "
             "(reduce #'+ '(1 2) :initial-value 10))",
             "(10 (1 (2 3)) 0 13)\n"},
            {"(list (find 3 '(1 2 3)) (find-if #'evenp '(1 3 4 5)) (find \"b\" '(\"a\" \"b\") "
             ":test #'equal) (find 2 '((1 a) (2 b)) :key #'car))",
             "(3 4 \"b\" (2 B))\n"},
            {"(list (position 3 '(1 2 3)) (position #\\l \"hello\") (position-if #'evenp #(1 3 "
             "4)) (count 1 '(1 2 1)) (count-if #'oddp '(1 2 3)) (position 1 '(1 2 1) :from-end t))",
             "(2 2 2 2 2 2)\n"},
            {"(list (remove-if #'evenp '(1 2 3 4)) (remove-if-not #'evenp #(1 2 3 4)) (remove 2 "
             "'(1 2 3 2) :count 1) (remove #\\a \"banana\") (remove '(1) '((1) (2))) (remove '(1) "
             "'((1) (2)) :test #'equal))",
             "((1 3) #(2 4) (1 3 2) \"bnn\" ((1) (2)) ((2)))\n"},
            {"(list (every #'evenp '(2 4)) (some #'evenp '(1 3)) (some #'> '(1 5) '(2 3)) (notany "
             "#'evenp '(1 3)) (every #'< '(1 2) '(2 3 0)))",
             "(T NIL T T T)\n"},
            {"(list (nconc (list 1 2) nil (list 3)) (mapcan (lambda (x) (if (evenp x) (list x))) "
             "'(1 2 3 4)))",
             "((1 2 3) (2 4))\n"},
            {"(list (assoc 'b '((a . 1) (b . 2))) (member 2 '((1) (2) (3)) :key #'car) (member "
             "\"b\" '(\"a\" \"b\") :test #'equal) (assoc 2 '((1 . a) (2 . b)) :test #'<))",
             "((B . 2) ((2) (3)) (\"b\") NIL)\n"},
            {"(find 1 '(1) :colour 2)", "error: find: unknown keyword :COLOUR\n"},
            // Found by the evaluator's fuzz target: a supplied-p variable that
            // is no symbol was bound as one.
            {"(funcall (lambda (&optional (y 1 2)) y))",
             "error: lambda: a variable name expected, got 2\n"},
            {"(funcall (lambda (&key (y 1 \"s\")) y))",
             "error: lambda: a variable name expected, got \"s\"\n"},
        });
    // With :test #'equal a newly made (1 2) finds the stored key; in a default table a newly made
    // (1) does not, and gethash then returns two NILs, the value and the found flag. 285 is the
    // sum of the squares of 0 to 9, and the plist length 4 stands for two properties with their
    // values.
    table(
        "property lists and hash tables",
        {
            {"(progn (putprop 'sym 5 'color) (setf (get 'sym 'size) 10) (list (get 'sym 'color) "
             "(get 'sym 'size) (length (symbol-plist 'sym)) (remprop 'sym 'color) (get 'sym "
             "'color) (get 'sym 'x 'dflt) (getf '(:a 1 :b 2) :b)))",
             "(5 10 4 T NIL DFLT 2)\n"},
            {"(let ((h (make-hash-table :test #'equal))) (setf (gethash \"a\" h) 1) (setf (gethash "
             "'(1 2) h) 2) (incf (gethash \"a\" h)) (list (gethash \"a\" h) (gethash (list 1 2) h) "
             "(multiple-value-list (gethash 'z h)) (hash-table-count h) (remhash \"a\" h) "
             "(hash-table-count h)))",
             "(2 2 (NIL NIL) 2 T 1)\n"},
            {"(let ((h (make-hash-table)) (s 0)) (dotimes (i 10) (setf (gethash i h) (* i i))) "
             "(maphash (lambda (k v) (setq s (+ s v))) h) (list s (gethash \"x\" h 'none)))",
             "(285 NONE)\n"},
            {"(let ((h (make-hash-table))) (setf (gethash (list 1) h) 1) (gethash (list 1) h))",
             "NIL\nNIL\n"},
        });
    // Covers clauses that step together, accumulate and end early. In the row with "for j = 10
    // then (+ j 1)", j starts at 10 on the first turn and is stepped from the second on, which
    // gives (0 10), (1 11), (2 12). The finally clause still runs when while ends the loop, and
    // can return the collected list.
    table(
        "loop",
        {
            {"(loop for i from 1 to 5 collect (* i i))", "(1 4 9 16 25)\n"},
            {"(loop for x in '(1 2 3 4) when (evenp x) sum x)", "6\n"},
            {"(loop for i below 3 for j = 10 then (+ j 1) collect (list i j))",
             "((0 10) (1 11) (2 12))\n"},
            {"(list (loop repeat 3 count t) (loop for x across #(1 5 3) maximize x) (loop for i "
             "from 10 downto 7 collect i) (loop for x on '(1 2 3) collect x))",
             "(3 5 (10 9 8 7) ((1 2 3) (2 3) (3)))\n"},
            {"(loop for x in '(a b) for i from 0 do (princ i) (princ x) finally (terpri))",
             "0A1B\nNIL\n"},
            {"(loop for i from 0 while (< i 3) collect i into xs finally (return (reverse xs)))",
             "(2 1 0)\n"},
            {"(list (loop with s = 0 for i to 4 do (setq s (+ s i)) finally (return s)) (loop for "
             "i from 1 by 2 below 8 collect i) (loop for x in '(1 2 3) unless (= x 2) collect x "
             "else collect 'two) (loop for i from 1 to 3 sum i))",
             "(10 (1 3 5 7) (1 TWO 3) 6)\n"},
            {"(loop for i from 1 do (when (> i 3) (return i)))", "4\n"},
            {"(loop for i from 1 to 3 frobnicate i)", "error: loop: unknown clause FROBNICATE\n"},
        });
    // The second value of read-from-string is the index where reading stopped: 5 for "(a b) c",
    // right after the closing parenthesis. In the last row (read) takes its data from the same
    // input as the program, so the following line is consumed as two objects and not evaluated.
    table(
        "strings and reading",
        {
            {"(list (string-trim \" \" \"  ab c  \") (string-left-trim '(#\\x) \"xxab\") "
             "(string-right-trim \".\" \"a..\") (string-search \"lo\" \"hello\") (string-search "
             "\"z\" \"hello\") (string-search \"l\" \"hello\" :start 3))",
             "(\"ab c\" \"ab\" \"a\" 3 NIL 3)\n"},
            {"(let ((s (make-string-input-stream \"(1 2) foo \\\"bar\\\"\"))) (list (read s) (read "
             "s) (read s) (read s nil 'done)))",
             "((1 2) FOO \"bar\" DONE)\n"},
            {"(read-from-string \"(a b) c\")", "(A B)\n5\n"},
            {"(with-input-from-string (s \"one\ntwo\") (list (read-line s) (read-line s) "
             "(read-line s nil :eof)))",
             "(\"one\" \"two\" :EOF)\n"},
            {"(read (make-string-input-stream \"\"))", "error: read: end of input\n"},
            {"(list (read) (read))\n(a b) \"c\"", "((A B) \"c\")\n"},
        });
    // Each nested call is indented two columns further and numbered by its depth, and the return
    // line repeats the number of its call. After untrace the same call prints just its result.
    table("trace",
          {
              {"(defun fact (n) (if (< n 2) 1 (* n (fact (- n 1)))))\n(trace fact)\n(fact "
               "3)\n(untrace fact)\n(fact 3)",
               "FACT\n> (FACT)\n>   0: (FACT 3)\n    1: (FACT 2)\n      2: (FACT 1)\n      2: "
               "FACT returned 1\n    1: FACT returned 2\n  0: FACT returned 6\n6\n> (FACT)\n> "
               "6\n"},
              {"(trace nosuch)", "error: trace: not a function - NOSUCH\n"},
          });
}

// Errors a user can act on: where a loaded file failed, the calls in progress,
// and a break level that sees the failed call's variables.
void errorContext() {
    TempDir dir;
    dir.write("x.lsp", "; a comment\n(defun f (x)\n  (let ((y (* x 2)))\n    (car y)))\n\n(f "
                       "5)\n(setq after 1)\n");
    Options o;
    // With the child started in this directory, the load can use the bare name, and messages and
    // baktrace show "x.lsp" without a temporary path.
    o.cwd = dir.path.string();
    // f is called with 5, so y is 10 and (car 10) fails. The break level then reads x and y from
    // the failed call and can set y, as the 7 shows. baktrace counts from the innermost call
    // outwards, and after (top) there are no calls left to list.
    checkEqual(transcript(crlf("(load \"x.lsp\")\n(baktrace)\n(list x y)\n(setq y 7)\n(list y "
                               "(boundp 'after))\n(top)\n(baktrace)\n"),
                          o),
               crlf("> error: car: a list expected, got 10 (x.lsp, line 6)\n"
                    "1> 0: (CAR 10)\n1: (F 5)\n2: (LOAD \"x.lsp\")\n"
                    "1> (5 10)\n1> 7\n1> (7 NIL)\n1> [ back to top level ]\n"
                    "> baktrace: no calls in progress at this level\n> "),
               "load error with file and line, baktrace and the failed call's bindings");
    // A second error at a break level must not hide the first call's variables: n and k are still
    // 2 and 6 at level 2 and again after (up).
    table("break levels",
          {
              {"(defun g (n) (let ((k (* n 3))) (car k)))\n(g 2)\n(list n k)\n(car n)\n(list n "
               "k)\n(up)\n(list n k)",
               "G\n> error: car: a list expected, got 6\n1> (2 6)\n1> error: car: a list expected, "
               "got 2\n2> (2 6)\n2> [ back to break level 1 ]\n1> (2 6)\n"},
              {"(car 5)\n(baktrace)", "error: car: a list expected, got 5\n1> 0: (CAR 5)\n"},
          });
    // Scopes typed at top level keep their bindings for the break level as
    // calls do, whether the error comes from a call or from the evaluator,
    // and take them away again at (top).
    table("break levels in top-level scopes",
          {
              {"(let ((y 5)) (car y))\ny\n(top)\ny",
               "error: car: a list expected, got 5\n1> 5\n1> [ back to top level ]\n"
               "> error: unbound variable - Y\n"},
              {"(let ((z 2)) (let* ((w (+ z 1))) (list z w nothing)))\n(list z w)",
               "error: unbound variable - NOTHING\n1> (2 3)\n"},
              {"(dotimes (i 5) (when (= i 3) (car i)))\ni\n(let ((j (* i 2))) (car j))\n(list "
               "i j)\n(up)\n(list i (boundp 'j))",
               "error: car: a list expected, got 3\n1> 3\n1> error: car: a list expected, got "
               "6\n2> (3 6)\n2> [ back to break level 1 ]\n1> (3 NIL)\n"},
              {"(flet ((twice (x) (* 2 x))) (let ((v (twice 4))) (car v)))\n(list v (twice 1))",
               "error: car: a list expected, got 8\n1> (8 2)\n"},
              {"(let ((q 1)) (errset (car q) nil) (car 7))\n(list q)\n(baktrace)",
               "error: car: a list expected, got 7\n1> (1)\n1> 0: (CAR 7)\n"},
          });
}

void loadAndSetdir() {
    TempDir dir;
    fs::create_directory(dir.path / "sub");
    // CR LF line ends inside a loaded file have to be accepted as well. The princ at the end
    // leaves the cursor in mid-line, yet the "; loaded" message is expected to start on a new one.
    dir.write("sub/song.lsp",
              "; a file\r\n(defun twice (x)\r\n  (* 2 x))\r\n(princ \"in file\")\r\n");
    // The closing parenthesis of defun is left out on purpose, so the reader meets end of file
    // inside a form. In fails.lsp the error is in the middle, so before is set and after is not.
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
    // After setdir, file names are looked up in sub, and (load "song") finds song.lsp without its
    // ending being typed. The levels add up: (top) clears the one from broken.lsp, then fails.lsp,
    // missing.lsp and the bad setdir raise it to 3.
    checkEqual(
        out,
        crlf("> in file\n; loaded sub/song.lsp\n> 42\n> " + sub +
             "\n> in file\n; loaded song.lsp\n"
             "> error: load: broken.lsp: unexpected end of input: a ( without a matching )\n"
             "1> [ back to top level ]\n"
             "> error: car: a list expected, got X (fails.lsp, line 2)\n1> (1 NIL)\n"
             "1> error: load: cannot open missing.lsp: No such file or directory\n"
             "2> error: setdir: cannot change to /nonexistent: No such file or directory\n3> "),
        "load and setdir");
}

void plotsAndSounds() {
    TempDir dir;
    Options o;
    o.cwd = dir.path.string();
    // TMPDIR points temporary files at the directory that is deleted after the test. PATH names a
    // directory without programs, so no viewer found by name can open a window during the run.
    o.env = {{"TMPDIR", dir.path.string()}, {"PATH", dir.path.string()}};
    // The plot files are read while the interpreter still runs: it removes
    // them when it ends.
    Child plotter(o);
    // The quoted symbol at the end serves as a marker. It is evaluated after the three plots, so
    // once END and its prompt arrive the plot output is complete while the interpreter is still
    // waiting for input.
    plotter.send(
        crlf("(s-plot (osc 60 1))\n(s-plot '(1 2 3))\n(s-plot '((0.5 1) (1.5 -1)) nil 1)\n'end\n"));
    std::string out = plotter.readUntil("END\r\n> ");
    // Leaves out the banner and the final "> ". Without that cut the prompt would come out of
    // getline as a last line with no CR and fail the check below.
    std::istringstream lines(out.substr(banner.size(), out.size() - banner.size() - 2));
    std::vector<std::string> plotFiles, counts;
    std::string line;
    while (std::getline(lines, line)) {
        check(!line.empty() && line.back() == '\r', "CR LF after " + visible(line));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A prompt may stand before the announcement, so its position is searched. With "> s-plot:
        // writing /tmp/x ..." at is 2, the path starts 16 characters later, and its length is 28 -
        // 2 - 16 - 4 = 6, the last 4 being " ...".
        auto at = line.find("s-plot: writing ");
        if (at != std::string::npos && line.size() > 4 && line.ends_with(" ..."))
            plotFiles.push_back(line.substr(at + 16, line.size() - at - 16 - 4));
        else if (line.find(" points from ") != std::string::npos)
            counts.push_back(line);
    }
    check(plotFiles.size() == 3, "three plot announcements in " + visible(out));
    // One second of sound gives 44100 points. A plain list is plotted against its index, so three
    // values run from 0 to 2. The third call passes 1 as its last argument and keeps just the
    // first pair, hence both ends are 0.5.
    check(counts == std::vector<std::string>{"44100 points from 0 to 1", "3 points from 0 to 2",
                                             "1 points from 0.5 to 0.5"},
          "count lines in " + visible(out));
    if (plotFiles.size() == 3) {
        std::ifstream f(plotFiles[0]);
        size_t n = 0;
        double x = 0, y = 0, lastX = -1;
        bool ordered = true, inRange = true;
        // lastX starts at -1 so that the first x, 0, passes the ordering test. The last x should
        // be 44099/44100, about 0.99998. Since x must rise strictly, the test also fails when the
        // file has too few digits to keep neighbouring points, about 0.0000227 apart, distinct.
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
    // The removal can be checked only after wait has returned, because the files go away as the
    // interpreter ends.
    plotter.closeInput();
    plotter.readAll();
    check(plotter.wait() == 0 && !plotFiles.empty() && !fs::exists(plotFiles[0]),
          "plot files removed at the end");

    // The WAV header and the samples (the sound tests cover the rest).
    out = transcript(crlf("(s-save (osc 69 0.5) \"a.wav\")\n(r)\n(s-save 1 \"b.wav\")\n"), o);
    // Calling (r) before a sound has been played is just a message and leaves the prompt at top
    // level, whereas saving a number is a real error and enters break level 1.
    checkEqual(out,
               crlf("> 0.9999997616\n> r: no sound has been played yet\n> "
                    "error: s-save: a sound expected, got 1\n1> "),
               "s-save reports the peak");
    std::string wav = dir.read("a.wav");
    // WAV numbers are stored low byte first. Each byte goes through unsigned char so that values
    // above 127 aren't sign-extended into the upper bits. Neither this nor u32 checks the range,
    // so the size test has to come first.
    auto u16 = [&](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8;
    };
    // Low half first, like the bytes: 44 AC 00 00 in hexadecimal gives 0xAC44, which is 44100. The
    // shift binds tighter than the or, so no further parentheses are needed.
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Half a second at 44100 samples per second, mono with two bytes each, makes 44100 bytes of
    // data after the 44-byte header.
    check(wav.size() == 44 + 44100, "WAV size " + std::to_string(wav.size()));
    if (wav.size() == 44 + 44100) {
        // The length at offset 4 counts everything after itself, so it is the file size less 8, or
        // 36 + 44100. The byte rate 88200 is 44100 samples times 2 bytes. The sample rate at 24
        // and the data length at 40 are both 44100 here by coincidence of the half-second
        // duration.
        check(wav.compare(0, 4, "RIFF") == 0 && u32(4) == 36 + 44100 &&
                  wav.compare(8, 8, "WAVEfmt ") == 0 && u32(16) == 16 && u16(20) == 1 &&
                  u16(22) == 1 && u32(24) == 44100 && u32(28) == 88200 && u16(32) == 2 &&
                  u16(34) == 16 && wav.compare(36, 4, "data") == 0 && u32(40) == 44100,
              "WAV header fields");
        // A period of 441 Hz is 100 samples, so sample 25 is near the top of the sine, at byte 44
        // + 50 = 94. The cast to int16_t gives the sign back; a negative or byte-swapped sample
        // would fail the comparison.
        auto sample = static_cast<int16_t>(u16(44 + 2 * 25)); // a quarter period of 441 Hz
        check(sample > 32000, "the 440 Hz sine peaks near a quarter period");
    }
}

void badInput() {
    struct Case {
        const char* name;
        std::string line;
    };
    // 7919 is odd, so its multiples modulo 256 pass through every byte value, 16 times over in
    // 4096 steps. A line feed is replaced by x so that the whole lot stays a single input line.
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) % 256 == '\n' ? 'x' : (i * 7919) % 256);
    // Long and deeply nested lines that could exhaust a recursive reader or flood the output. The
    // last one opens a string that is never closed, so it swallows the line that follows.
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
        // The sum after the bad line shows whether the interpreter still works. The line itself
        // may cause an error or not, so 42 may be followed by a prompt at level 1 or at top level,
        // but a deeper level is a failure. When an open string swallows the sum, the end-of-input
        // error is accepted in its place.
        child.send(c.line + "\r\n(+ 40 2)\r\n");
        child.closeInput();
        std::string out = child.readAll();
        check(child.wait() == 0, std::string(c.name) + ": exit status 0");
        check(out.ends_with("> 42\r\n1> ") || out.ends_with("> 42\r\n> ") ||
                  out.ends_with("> error: unexpected end of input in a string\r\n1> "),
              std::string(c.name) + ": ends with a prompt, got " +
                  visible(out.substr(out.size() > 300 ? out.size() - 300 : 0)));
        // An error message must not repeat a 10 MB symbol or thousands of parentheses back to the
        // user.
        check(out.size() < 4096 || std::string(c.name) == "a 10 MB string",
              std::string(c.name) + ": a short answer, got " + std::to_string(out.size()) +
                  " bytes");
    }
}

void keyChannel() {
    Options o;
    o.keyChannel = true;
    {
        // A single process is used for the whole block, and the steps build on each other. Each
        // read has to consume the output up to the next prompt, or leftovers would turn up in the
        // following comparison.
        Child c(o);
        checkEqual(c.readUntil("> "), banner + "> ", "first prompt");
        c.send("(loop)\r\n");
        // Besides proving silence, this wait gives the loop time to start. A Break that arrived
        // while the prompt was still idle would do nothing, and the loop would then run on.
        check(c.readFor(50).empty(), "an endless loop prints nothing");
        auto sent = Clock::now();
        // Key 7 is Break and key 3 is Top. The read waits up to two seconds, far longer than the
        // 100 ms allowed, so a slow reaction is reported with its time and not just as missing
        // output.
        c.key(7);
        std::string out = c.readUntil("1> ", 2000);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        checkEqual(out, crlf("break: evaluation interrupted; (continue) resumes it\n1> "),
                   "Break interrupts the loop");
        check(ms.count() < 100, "Break within 100 ms, took " + std::to_string(ms.count()));
        c.send("(+ 1 2)\r\n(continue)\r\n");
        // There must be no further prompt after (continue). The exact text "3", one prompt and
        // then silence shows that the loop is running again.
        checkEqual(c.readFor(100), "3\r\n1> ", "the loop resumes on continue");
        // The empty line is typed ahead while the loop runs. It must survive Top, so it is read at
        // top level afterwards and causes the second prompt in the expected text.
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
        // The pause lets the idle interpreter take the key before the next line comes in. Without
        // it the Break might hit the evaluation of (+ 1 2).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c.send("(+ 1 2)\r\n");
        checkEqual(c.readUntil("> "), crlf("3\n> "), "Break while idle does nothing");
        // Break during a computation that resumes to its result.
        // The break level sees the bindings of the let typed at top level.
        c.send("(let ((i 0)) (loop (setq i (+ i 1)) (when (> i 2000000) (return i))))\r\n");
        // Long enough for the loop to be under way and short enough that two million turns aren't
        // over yet. At the break level i must lie between 1 and 2000000; after (continue) the loop
        // returns the first i above the limit, 2000001.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c.key(7);
        out = c.readUntil("1> ");
        c.send("(< 0 i 2000001)\r\n(continue)\r\n");
        // The line feed in the searched text matters: "> " alone would already match inside the
        // "1> " prompt. The long time limit leaves room for the rest of the two million turns.
        checkEqual(out + c.readUntil("\n> ", 60000),
                   crlf("break: evaluation interrupted; (continue) resumes it\n1> T\n1> "
                        "2000001\n> "),
                   "the break level sees the let's variable; continue gives the result");
        // SIGINT works as Break instead of killing the interpreter.
        c.send("(loop)\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(c.pid(), SIGINT);
        checkEqual(c.readUntil("1> "),
                   crlf("break: evaluation interrupted; (continue) resumes it\n1> "),
                   "SIGINT breaks");
        // The interpreter is still at break level 1 from the signal, so this also shows that (exit
        // 3) leaves from there with the given status.
        c.send("(exit 3)\r\n");
        c.closeInput();
        c.readAll();
        check(c.wait() == 3, "exit status of (exit 3)");
    }
    // None of these values gives the child a usable key channel. It must ignore the setting and
    // produce the usual transcript with status 0.
    for (const char* value : {"99", "abc", "-1"}) {
        Options bad;
        bad.keyFdValue = value;
        checkEqual(transcript("(+ 1 2)\r\n", bad), "> 3\r\n> ",
                   std::string("runs with SORVANE_KEY_FD=") + value);
    }
    {
        // A reader that goes away is no crash.
        Child c;
        // Waiting for the prompt makes sure that startup output got through, so the first write to
        // fail is one made by the printing loop.
        c.readUntil("> ");
        c.closeOutput();
        c.send("(dotimes (i 100000) (print i))\r\n");
        c.closeInput();
        check(c.wait() == 0, "exit status 0 when the output pipe closes");
    }
}

// Every built-in that walks a list answers Break on a circular one.
void breakOnCircularLists() {
    Options o;
    o.keyChannel = true;
    Child c(o);
    c.readUntil("> ");
    // The cdr of the third cell is set to the first, which closes the ring. The progn ends with
    // 'ready because printing c itself would not come to an end. c and d are globals, so they stay
    // available after each (top).
    c.send("(progn (setq c (list 1 2 3)) (setf (cdr (cddr c)) c) (setq d (list 'x)) 'ready)\r\n");
    checkEqual(c.readUntil("> "), "READY\r\n> ", "a circular list made");
    // Each form needs to walk c to an end it doesn't have. A Break must also leave c as it was,
    // since the later forms rely on the same ring. d is a proper list, given as the second
    // argument where a form joins two lists.
    const char* forms[] = {
        "(member 9 c)",
        "(assoc 9 c)",
        "(last c)",
        "(nth 1000000000000 c)",
        "(nthcdr 1000000000000 c)",
        "(length c)",
        "(mapc #'atom c)",
        "(mapcar #'atom c)",
        "(remove 9 c)",
        "(sort c #'<)",
        "(reverse c)",
        "(append c d)",
        "(apply #'list c)",
        "(values-list c)",
        "(subseq c 0 1)",
        "(eval (cons 'progn c))",
        "(dolist (x c))",
        "(prin1 c)",
        "(destructuring-bind (&rest r) c r)",
        "(setf (nth 1000000000000 c) 0)",
        "(find 9 c)",
        "(position 9 c)",
        "(count 9 c)",
        "(remove-if #'null c)",
        "(reduce #'+ c)",
        "(every #'numberp c)",
        "(some #'null c)",
        "(mapcan #'list c)",
        "(nconc c d)",
        "(getf c 9)",
        "(member 9 c :key #'identity)",
        "(loop for x in c count x)",
    };
    for (const char* form : forms) {
        c.send(std::string(form) + "\r\n");
        // Silence is required of prin1 as well, so it may not write part of the list before it has
        // finished. The wait is short because forms such as remove and sort gather memory as they
        // go; memory() shows those two running into the limit when nobody interrupts them.
        check(c.readFor(30).empty(), std::string(form) + " runs");
        auto sent = Clock::now();
        c.key(7);
        std::string out = c.readUntil("1> ", 2000);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
        checkEqual(out, crlf("break: evaluation interrupted; (continue) resumes it\n1> "),
                   std::string("Break stops ") + form);
        check(ms.count() < 100, std::string("Break within 100 ms of ") + form + ", took " +
                                    std::to_string(ms.count()));
        // Each round has to start from top level. Otherwise the next Break would answer with "2> "
        // and the comparison against "1> " would fail.
        c.send("(top)\r\n");
        c.readUntil("> ");
    }
}

// Every allocation counts against the 1 GB limit, and dropped cycles go.
void memory() {
    // In the second row s grows to 2 to the 20th, about a million characters, and each interned
    // symbol keeps a name of that size, so roughly a thousand of them reach the limit. The (gc)
    // rows build closures, lists and vectors that refer to themselves and then drop them. The
    // value may grow by less than 100000 over the work, which fails if such cycles are kept.
    table(
        "memory",
        {
            {"(let ((s \"ab\")) (loop (setq s (strcat s s))))",
             "error: out of memory (the limit is 1024 MB)\n"},
            {"(let ((s \"x\")) (dotimes (i 20) (setq s (strcat s s))) (loop (intern (strcat s "
             "(symbol-name (gensym))))))",
             "error: out of memory (the limit is 1024 MB)\n"},
            {"(progn (setq c (list 1 2 3)) (setf (cdr (cddr c)) c) nil)\n(remove 9 c)",
             "NIL\n> error: out of memory (the limit is 1024 MB)\n"},
            {"(progn (setq c (list 1 2 3)) (setf (cdr (cddr c)) c) nil)\n(sort c #'<)",
             "NIL\n> error: out of memory (the limit is 1024 MB)\n"},
            {"(load \"/dev/zero\")\n(load \"/tmp\")",
             "error: load: /dev/zero is not a regular file\n1> error: load: /tmp is not a regular "
             "file\n"},
            {"(let ((before (gc))) (dotimes (i 200000) (let ((f nil)) (setq f (lambda () f)))) (< "
             "(- (gc) before) 100000))",
             "T\n"},
            {"(let ((before (gc))) (let ((l (list 0))) (dotimes (i 100000) (push i l)) (setf (cdr "
             "(last l)) l) nil) (< (- (gc) before) 100000))",
             "T\n"},
            {"(defun build (n) (let ((v (make-array n))) (dotimes (i n) (setf (aref v i) (list v "
             "i))) v))\n(let ((before (gc))) (dotimes (i 20) (build 10000)) (< (- (gc) before) "
             "100000))",
             "BUILD\n> T\n"},
        });
}

// The help index names exactly the interpreter's built-in functions.
void helpIndexAgrees() {
    std::ifstream file(g_helpIndex);
    std::stringstream text;
    text << file.rdbuf();
    // An unreadable file gives an empty text and is reported here. The run goes on, and the
    // built-ins are then listed as missing too.
    check(!text.str().empty(), "the help index " + g_helpIndex + " can be read");
    std::set<std::string> documented;
    // The first cell of a table row holds the calling form. The dot doesn't match a line break, so
    // a cell has to stand on one line. The second pattern takes the name after each opening
    // parenthesis, nested ones included, so an inner list that starts with something else would be
    // reported as a stale entry.
    static const std::regex cell("<tr><td><code>(.*?)</code></td>");
    static const std::regex call("\\(([^\\s()]+)");
    // The regex iterators refer to the string they search and don't copy it, so the page needs a
    // named variable that lives as long as the loop.
    std::string page = text.str();
    for (std::sregex_iterator c(page.begin(), page.end(), cell), end; c != end; ++c) {
        std::string code = (*c)[1];
        // The ampersand comes last, so that "&amp;lt;" ends as the text "&lt;". Decoded first, it
        // would yield a new entity, and that would then become "<".
        for (auto [entity, ch] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
            for (size_t at; (at = code.find(entity)) != std::string::npos;)
                code.replace(at, std::strlen(entity), ch);
        for (std::sregex_iterator n(code.begin(), code.end(), call); n != end; ++n) {
            std::string name = (*n)[1];
            for (auto& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            documented.insert(name);
        }
    }
    // The running interpreter supplies its own list: each symbol that has a function and is no
    // special operator, one per line. Names are lowered here and in the help index, so both sets
    // compare in the same case.
    std::string out = transcript(
        crlf("(dolist (s (apropos-list \"\")) (when (and (fboundp s) (not (special-operator-p s))) "
             "(princ (string-downcase (symbol-name s))) (terpri)))\n"));
    std::set<std::string> builtins;
    std::istringstream lines(withoutLastPrompt(out.substr(out.starts_with("> ") ? 2 : 0)));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Names that start with "%" are the interpreter's own helpers, used
        // by the forms that expand into them.
        if (!line.empty() && line[0] != '%')
            builtins.insert(line);
    }
    // Top level prints the value in capitals while the listed names are in lower case, so this
    // can't remove a real function.
    builtins.erase("NIL"); // the value of dolist
    // Guards the comparison below: if the listing failed and the set were empty, nothing could be
    // found missing and that check would pass.
    check(builtins.size() > 100,
          "the interpreter lists its built-ins, got " + std::to_string(builtins.size()));
    std::string missing, stale;
    for (const auto& b : builtins)
        if (!documented.contains(b))
            missing += " " + b;
    for (const auto& d : documented)
        if (!builtins.contains(d))
            stale += " " + d;
    check(missing.empty(), "built-ins missing from the help index:" + missing);
    check(stale.empty(), "help index entries that are no built-ins:" + stale);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: sorvane_transcript_test path/to/sorvane path/to/indx.html\n";
        return 2;
    }
    // Made absolute because some children start in another working directory, where a relative
    // path would no longer lead to the program. The help index is opened by this process, which
    // stays where it is, so its path can remain as given.
    g_binary = fs::absolute(argv[1]).string();
    g_helpIndex = argv[2];
    // Some children end before they have read all their input, for instance after (exit). Writing
    // to such a pipe would otherwise kill the test program; now the write just fails.
    signal(SIGPIPE, SIG_IGN);
    const std::pair<const char*, std::function<void()>> groups[] = {
        {"transcripts", transcripts},
        {"language fixes", languageFixes},
        {"everyday forms", everydayForms},
        {"error context", errorContext},
        {"load and setdir", loadAndSetdir},
        {"plots and sounds", plotsAndSounds},
        {"bad input", badInput},
        {"key channel", keyChannel},
        {"Break on circular lists", breakOnCircularLists},
        {"memory", memory},
        {"help index", helpIndexAgrees}};
    // A failing group doesn't stop the later ones. Its result comes from comparing the counter
    // with the value it had before the group ran, so earlier failures don't mark it as failed.
    for (const auto& [name, run] : groups) {
        int before = g_failures;
        auto start = Clock::now();
        run();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        std::cout << (g_failures == before ? "PASS " : "FAIL ") << name << " (" << ms.count()
                  << " ms)\n";
    }
    // 1 means that at least one check failed, while 2 above is kept for wrong usage, so a script
    // can tell them apart.
    return g_failures == 0 ? 0 : 1;
}
