// loop with clauses: iteration (for, as, repeat, while, until, with),
// accumulation (collect, append, nconc, sum, count, maximize, minimize),
// conditions (when, if, unless, else, end), do, return, initially, finally.
#include "evaluator.h"
#include "printer.h"

#include <memory>

namespace sorvane {

namespace {

// Compares the spelling, not the symbol's identity. Case counts, which is why the words below are
// in capitals.
bool named(const Value& v, const char* name) {
    return v.is(Type::Symbol) && v.as<Symbol>()->name == name;
}

bool namedAny(const Value& v, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (named(v, n))
            return true;
    return false;
}

// Where an accumulation goes: the loop's result, or a variable of its own.
struct Accumulator {
    enum Kind { List, Sum, Count, Max, Min } kind = List;
    Value var; // NIL: the loop's result
    Value head;
    // The last cell of head, or null while the list is empty, so that adding at the end need not
    // walk the whole list. It is not counted as a hold; head keeps the cell alive.
    Cons* tail = nullptr;
    Value number;
    // Whether anything was accumulated yet. Until then number is NIL and must not be used in
    // arithmetic.
    bool any = false;

    Value value() const {
        if (kind == List)
            return head;
        // With nothing accumulated, a sum or count is 0, while a maximum or minimum is NIL.
        return any || kind == Max || kind == Min ? number : Value::fix(0);
    }
    void addList(const Value& items, bool copy) {
        // With copy, each element gets a fresh cell and the source list stays as it was. Without
        // it the first cell is attached with all that follows, hence the early return. Items that
        // are not a list, NIL included, add nothing.
        for (const Value* p = &items; isCons(*p); p = &nextCell(*p)) {
            if (!copy) {
                attach(*p);
                return;
            }
            attach(cons(car(*p), Value()));
        }
    }
    // cells must be a cons. An attached list may have several cells, so tail moves on to its last
    // one: after (1 2), the next cells are hung on the cell of 2.
    void attach(const Value& cells) {
        if (tail)
            tail->cdr = cells;
        else
            head = cells;
        const Value* last = &cells;
        while (isCons(cdr(*last)))
            last = &nextCell(*last);
        tail = last->as<Cons>();
    }
};

struct Clause {
    // The order matters: LoopRunner::run takes every kind up to ForAcross as an iteration whose
    // variable it must bind. A new kind of for belongs before With.
    enum Kind {
        ForRange,
        ForIn,
        ForOn,
        ForEquals,
        ForAcross,
        With,
        Repeat,
        While,
        Until,
        Do,
        Accumulate,
        Conditional,
        Return,
    } kind;
    Value var;
    // from is also the list or sequence to go through, the initial value of with and the count of
    // repeat. step is the by form, or for ForEquals the form of the later rounds.
    Value from, limit, step; // forms
    enum Limit { None, To, Below, Downto, Above } limitKind = None;
    // Set by downfrom, downto and above; it makes the runner negate the step.
    bool down = false;
    // While, until, return and the accumulations keep their single form here too.
    Value forms; // Do: the forms; Conditional: the test
    bool unless = false;
    std::vector<Clause> then, otherwise; // Conditional
    Accumulator::Kind accumulate = Accumulator::List;
    bool copyList = true; // append copies, nconc does not
    size_t into = 0;      // index of the accumulator
    // state while the loop runs
    Value cursor, end, by;
    // For across the index of the next element, for repeat the rounds still to go.
    int64_t count = 0;
};

// Reads the clauses in a single pass and evaluates nothing: forms are stored for LoopRunner, which
// also keeps its running state in the clauses and accumulators found here.
class LoopParser {
public:
    explicit LoopParser(const Value& clauses) : p_(&clauses) {}

    std::vector<Clause> clauses;
    // The first accumulator is the loop's own result. Its variable is NIL, so accumulatorFor finds
    // it for a clause without into, and run returns its value.
    std::vector<Accumulator> accumulators{Accumulator()};
    Value initially, finally; // lists of forms

    void parse() {
        while (!atEnd())
            parseClause(clauses, true);
    }

private:
    // Points at the rest of the caller's list, which must stay alive while parsing.
    const Value* p_;

    bool atEnd() const { return !isCons(*p_); }
    const Value& peek() const { return car(*p_); }
    Value next() {
        if (atEnd())
            fail("loop: a clause ends too soon");
        Value v = car(*p_);
        p_ = &nextCell(*p_);
        return v;
    }
    // Consumes the word only if it matches. That lets callers try one word after another and treat
    // words such as then, into or end as optional.
    bool take(const char* name) {
        if (!atEnd() && named(peek(), name)) {
            next();
            return true;
        }
        return false;
    }
    Value forms() {
        // Takes conses up to the first atom, since the next clause word is a symbol: in do (a) (b)
        // while x, the forms are (a) and (b).
        ListBuilder out;
        while (!atEnd() && isCons(peek()))
            out.push(next());
        return out.take();
    }
    Value variable() {
        Value v = next();
        checkVariable(v, "loop");
        return v;
    }

    // Clauses naming the same variable share an accumulator, so a collect and an append without
    // into build one list together. An index is returned, not a pointer, because the vector may
    // still grow and move.
    size_t accumulatorFor(const Value& var, Accumulator::Kind kind) {
        for (size_t i = 0; i < accumulators.size(); ++i)
            if (accumulators[i].var.eq(var)) {
                accumulators[i].kind = kind;
                return i;
            }
        Accumulator a;
        a.var = var;
        a.kind = kind;
        accumulators.push_back(a);
        return accumulators.size() - 1;
    }

    void parseFor(std::vector<Clause>& out) {
        Clause c{};
        c.var = variable();
        // The assignment inside the condition is intended: down is set only once DOWNFROM has
        // matched.
        if (take("FROM") || take("UPFROM") || (take("DOWNFROM") && (c.down = true))) {
            c.kind = Clause::ForRange;
            c.from = next();
        } else if (take("IN")) {
            c.kind = Clause::ForIn;
            c.from = next();
        } else if (take("ON")) {
            c.kind = Clause::ForOn;
            c.from = next();
        } else if (take("=")) {
            c.kind = Clause::ForEquals;
            c.from = next();
            // Without then, the same form is evaluated again in every round.
            c.step = take("THEN") ? next() : c.from;
        } else if (take("ACROSS")) {
            c.kind = Clause::ForAcross;
            // A range may begin with its limit and then starts at 0: for i below 3 gives 0, 1, 2.
            // The word is only peeked at, so that the loop below can read it as a limit.
            c.from = next();
        } else if (!atEnd() && namedAny(peek(), {"TO", "UPTO", "BELOW", "DOWNTO", "ABOVE"})) {
            c.kind = Clause::ForRange;
            c.from = Value::fix(0);
        } else {
            fail("loop: for " + shortText(c.var) + " needs from, in, on, = or across");
        }
        // Limit and step may come in either order. downto and above also set the direction, so
        // from 5 downto 1 needs no downfrom.
        for (;;) {
            if (c.kind == Clause::ForRange && (take("TO") || take("UPTO"))) {
                c.limitKind = Clause::To;
                c.limit = next();
            } else if (c.kind == Clause::ForRange && take("BELOW")) {
                c.limitKind = Clause::Below;
                c.limit = next();
            } else if (c.kind == Clause::ForRange && take("DOWNTO")) {
                c.limitKind = Clause::Downto;
                c.limit = next();
                c.down = true;
            } else if (c.kind == Clause::ForRange && take("ABOVE")) {
                c.limitKind = Clause::Above;
                c.limit = next();
                c.down = true;
            } else if ((c.kind == Clause::ForRange || c.kind == Clause::ForIn ||
                        c.kind == Clause::ForOn) &&
                       take("BY")) {
                c.step = next();
            } else {
                break;
            }
        }
        out.push_back(std::move(c));
    }

    // topLevel is false inside when, if and unless. There the words for iteration, with, repeat,
    // initially and finally fall through to the unknown clause error.
    void parseClause(std::vector<Clause>& out, bool topLevel) {
        Value word = next();
        if (topLevel && (named(word, "FOR") || named(word, "AS"))) {
            parseFor(out);
            while (take("AND"))
                parseFor(out);
        } else if (topLevel && named(word, "WITH")) {
            do {
                Clause c{};
                c.kind = Clause::With;
                c.var = variable();
                if (take("="))
                    c.from = next();
                out.push_back(std::move(c));
            } while (take("AND"));
        } else if (topLevel && named(word, "REPEAT")) {
            Clause c{};
            c.kind = Clause::Repeat;
            c.from = next();
            out.push_back(std::move(c));
        } else if (named(word, "WHILE") || named(word, "UNTIL")) {
            Clause c{};
            c.kind = named(word, "WHILE") ? Clause::While : Clause::Until;
            c.forms = next();
            out.push_back(std::move(c));
        } else if (named(word, "DO") || named(word, "DOING")) {
            Clause c{};
            c.kind = Clause::Do;
            c.forms = forms();
            out.push_back(std::move(c));
        } else if (named(word, "RETURN")) {
            Clause c{};
            c.kind = Clause::Return;
            c.forms = next();
            out.push_back(std::move(c));
        } else if (namedAny(word, {"COLLECT", "COLLECTING", "APPEND", "APPENDING", "NCONC",
                                   "NCONCING", "SUM", "SUMMING", "COUNT", "COUNTING", "MAXIMIZE",
                                   "MAXIMIZING", "MINIMIZE", "MINIMIZING"})) {
            Clause c{};
            c.kind = Clause::Accumulate;
            // Prefixes cover both spellings of a word, as in SUM and SUMMING. What matches no
            // prefix, the collect, append and nconc families, builds a list.
            const std::string& w = word.as<Symbol>()->name;
            c.accumulate = w.starts_with("SUM")     ? Accumulator::Sum
                           : w.starts_with("COUNT") ? Accumulator::Count
                           : w.starts_with("MAX")   ? Accumulator::Max
                           : w.starts_with("MIN")   ? Accumulator::Min
                                                    : Accumulator::List;
            c.copyList = !w.starts_with("NCONC");
            c.forms = next();
            // collect is turned into append of a list of one: collect x is evaluated as (LIST x),
            // and addList then adds its single element. The runner needs no separate case for it.
            if (w.starts_with("COLLECT"))
                c.forms = list({intern("LIST"), c.forms});
            Value into = take("INTO") ? variable() : Value();
            c.into = accumulatorFor(into, c.accumulate);
            out.push_back(std::move(c));
        } else if (namedAny(word, {"WHEN", "IF", "UNLESS"})) {
            Clause c{};
            c.kind = Clause::Conditional;
            c.unless = named(word, "UNLESS");
            c.forms = next();
            // The inner call consumes what it can first, so with nested conditionals an and, else
            // or end goes to the innermost one still open.
            parseClause(c.then, false);
            while (take("AND"))
                parseClause(c.then, false);
            if (take("ELSE")) {
                parseClause(c.otherwise, false);
                while (take("AND"))
                    parseClause(c.otherwise, false);
            }
            take("END");
            out.push_back(std::move(c));
        } else if (topLevel && named(word, "INITIALLY")) {
            initially = forms();
        } else if (topLevel && named(word, "FINALLY")) {
            finally = forms();
        } else {
            fail("loop: unknown clause " + shortText(word));
        }
    }
};

// Thrown by a clause that ends the loop normally. run catches it, so the finally forms still run
// and the accumulated result is returned.
struct LoopEnd {};

class LoopRunner {
public:
    // Works directly on the parser's clauses and accumulators, so the parser must outlive the
    // runner. Accumulators are not reset, so a parsed loop is good for one run.
    LoopRunner(LoopParser& parsed, const Value& env)
        : p_(parsed), env_(make<Env>(env)), e_(env_.as<Env>()) {}

    Value run() {
        Scope scope(env_);
        // Variables named by into exist from the start, holding NIL until the first accumulation
        // assigns them.
        for (auto& a : p_.accumulators)
            if (!a.var.isNil())
                bindVar(e_, dyn_, a.var, Value());
        // Every loop variable is bound before the initially forms run. with gets its value here,
        // once; the variables of for stay NIL until their first step.
        for (auto& c : p_.clauses)
            if (c.kind == Clause::With)
                bindVar(e_, dyn_, c.var, eval(c.from, env_));
            else if (c.kind <= Clause::ForAcross)
                bindVar(e_, dyn_, c.var, Value());
        evalBody(p_.initially, env_);
        bool first = true;
        try {
            // Clauses run in the order written, and each may end the loop in the middle of a
            // round. With x going 1, 2, 3, collect x while (< x 3) yields (1 2 3): the 3 is
            // collected before the test fails.
            for (;;) {
                checkKeys();
                for (auto& c : p_.clauses)
                    step(c, first);
                first = false;
            }
        } catch (const LoopEnd&) {
        }
        // Runs with the loop variables still bound, and before the result is read.
        evalBody(p_.finally, env_);
        return p_.accumulators[0].value();
    }

private:
    LoopParser& p_;
    // Must be declared before e_, which is initialized from it. This one environment serves all
    // rounds: variables are assigned, not bound anew, so closures made in the body share them.
    Value env_;
    Env* e_;
    DynamicBindings dyn_;

    void set(const Value& var, Value v) { setVariable(var, std::move(v), env_); }

    // The direction of the test comes from the kind of limit, not from the step. With below 3, the
    // value 3 gives 3 >= 3 and ends the loop; with to 3 it is still in range.
    bool pastLimit(const Clause& c, const Value& i) {
        if (c.limitKind == Clause::None)
            return false;
        double x = toNumber(i, "loop"), y = toNumber(c.end, "loop");
        switch (c.limitKind) {
        case Clause::To:
            return x > y;
        case Clause::Below:
            return x >= y;
        case Clause::Downto:
            return x < y;
        case Clause::Above:
            return x <= y;
        case Clause::None:
            break;
        }
        return false;
    }

    void step(Clause& c, bool first) {
        switch (c.kind) {
        case Clause::ForRange: {
            Value i;
            if (first) {
                // Start, limit and step are evaluated only in the first round, so later changes to
                // what they refer to have no effect.
                i = eval(c.from, env_);
                toNumber(i, "loop");
                c.end = c.limit.isNil() ? Value() : eval(c.limit, env_);
                c.by = c.step.isNil() ? Value::fix(1) : eval(c.step, env_);
                // The step is written without a sign and negated here: from 5 downto 1 by 2 steps
                // by -2 through 5, 3, 1 and ends at -1. A fixnum stays a fixnum.
                if (c.down)
                    c.by = c.by.isFix() ? Value::fix(-c.by.fixVal())
                                        : makeReal(-toNumber(c.by, "loop"));
            } else {
                // The variable is read back from the environment, so the body can steer the loop:
                // with a step of 1, setting i to 7 makes the next round 8.
                i = addNumbers(eval(c.var, env_), c.by, "loop");
            }
            // Tested before the assignment, so after from 1 to 3 the finally forms see 3, not 4.
            if (pastLimit(c, i))
                throw LoopEnd{};
            set(c.var, i);
            break;
        }
        case Clause::ForIn:
        case Clause::ForOn:
            if (first) {
                c.cursor = eval(c.from, env_);
                // NIL means no by function, and the cursor then moves on by one cell. Otherwise
                // the function gets the current cell and returns the next one.
                c.by = c.step.isNil() ? Value() : eval(c.step, env_);
            } else if (c.by.isNil()) {
                c.cursor = nextCell(c.cursor);
            } else {
                Value arg = c.cursor;
                c.cursor = apply(c.by, &arg, 1);
            }
            // An empty list ends the loop in its first round with the variable unset, and a dotted
            // tail ends it as NIL does.
            if (!isCons(c.cursor))
                throw LoopEnd{};
            set(c.var, c.kind == Clause::ForIn ? car(c.cursor) : c.cursor);
            break;
        case Clause::ForEquals:
            set(c.var, eval(first ? c.from : c.step, env_));
            break;
        case Clause::ForAcross: {
            if (first) {
                c.cursor = eval(c.from, env_);
                c.count = 0;
            }
            size_t i = static_cast<size_t>(c.count++);
            if (c.cursor.is(Type::Vector)) {
                // The size is read anew in each round, so elements the body adds to the vector are
                // visited too.
                if (i >= c.cursor.as<Vector>()->items.size())
                    throw LoopEnd{};
                set(c.var, c.cursor.as<Vector>()->items[i]);
            } else if (c.cursor.is(Type::String)) {
                if (i >= c.cursor.as<String>()->s.size())
                    throw LoopEnd{};
                set(c.var, Value::chr(static_cast<unsigned char>(c.cursor.as<String>()->s[i])));
            } else {
                fail("loop: across needs a vector or a string, got " + shortText(c.cursor));
            }
            break;
        }
        case Clause::With:
            break;
        case Clause::Repeat:
            if (first) {
                Value n = eval(c.from, env_);
                c.count = n.isFix() ? n.fixVal() : static_cast<int64_t>(toNumber(n, "loop"));
            }
            // Tested before it is lowered: repeat 3 passes with 3, 2 and 1 and ends at 0. A zero
            // or negative count ends the loop in the first round, and a fraction is cut off, 2.7
            // giving 2.
            if (c.count-- <= 0)
                throw LoopEnd{};
            break;
        case Clause::While:
            if (eval(c.forms, env_).isNil())
                throw LoopEnd{};
            break;
        case Clause::Until:
            if (eval(c.forms, env_).truthy())
                throw LoopEnd{};
            break;
        default:
            act(c);
        }
    }

    // A clause of the body, also inside when and unless.
    void act(Clause& c) {
        switch (c.kind) {
        case Clause::Do:
            evalBody(c.forms, env_);
            break;
        case Clause::Return:
            // There is no break: this relies on returnFrom not coming back, or control would run
            // on into Accumulate.
            returnFrom(Value(), eval(c.forms, env_));
        case Clause::Accumulate: {
            // The reference stays valid while the form is evaluated, as accumulators are added
            // only during parsing.
            Accumulator& a = p_.accumulators[c.into];
            Value v = eval(c.forms, env_);
            switch (c.accumulate) {
            case Accumulator::List:
                a.addList(v, c.copyList);
                break;
            case Accumulator::Sum:
                a.number = addNumbers(a.any ? a.number : Value::fix(0), v, "loop");
                break;
            case Accumulator::Count:
                // A false value adds nothing but still turns the initial NIL into 0, so values T,
                // NIL, T count 1, 1, 2.
                if (v.truthy())
                    a.number = Value::fix((a.any ? a.number.fixVal() : 0) + 1);
                else if (!a.any)
                    a.number = Value::fix(0);
                break;
            case Accumulator::Max:
            case Accumulator::Min: {
                double x = toNumber(v, "loop");
                // Compared as doubles, but the value itself is kept, so an integer stays one. On a
                // tie the earlier value remains: 3 followed by 3.0 leaves 3.
                if (!a.any || (c.accumulate == Accumulator::Max ? x > toNumber(a.number, "loop")
                                                                : x < toNumber(a.number, "loop")))
                    a.number = v;
                break;
            }
            }
            // Set only after the switch, because the cases above use it to recognize the first
            // value.
            a.any = true;
            // The variable is refreshed after each accumulation so the body can read it. The
            // accumulator remains the source: a value the body assigns is overwritten next time.
            if (!a.var.isNil())
                set(a.var, a.value());
            break;
        }
        case Clause::Conditional: {
            // unless flips the test: a true value gives true != true, so the else branch is taken.
            bool yes = eval(c.forms, env_).truthy() != c.unless;
            // Goes through step, not act, because while and until are allowed here and act ignores
            // them. first is passed as false, which none of the kinds allowed here looks at.
            for (auto& inner : yes ? c.then : c.otherwise)
                step(inner, false);
            break;
        }
        default:
            break;
        }
    }
};

} // namespace

Value evalLoopClauses(const Value& clauses, const Value& env) {
    // The whole list is parsed before any form is evaluated, so a malformed clause fails before
    // the loop has had effects.
    LoopParser parsed(clauses);
    parsed.parse();
    // The block named NIL is the one the return clause leaves through returnFrom. The runner lives
    // inside it and parsed outside, so the parsed clauses outlast the run.
    return withBlock(Value(), [&] { return LoopRunner(parsed, env).run(); });
}

} // namespace sorvane
