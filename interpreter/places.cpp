// Places: what setf, push, pop, incf and decf assign to.
#include "evaluator.h"
#include "printer.h"

namespace sorvane {

// Evaluates the subforms of a place and returns where its value lives: the kind, a symbol or key,
// the container and, for arrays, an index. Container types and list and array bounds are checked
// here, so a bad place fails before anything is assigned.
Place resolvePlace(const Value& place, const Value& env) {
    if (place.is(Type::Symbol)) {
        checkVariable(place, "setf");
        return {Place::Variable, place, Value()};
    }
    if (!isCons(place) || !car(place).is(Type::Symbol))
        fail("setf: not a place - " + shortText(place));
    const std::string& op = car(place).as<Symbol>()->name;
    if (op == "CAR" || op == "FIRST" || op == "CDR" || op == "REST") {
        Value target = eval(second(place), env);
        if (!isCons(target))
            fail("setf: a cons expected, got " + shortText(target));
        return {op == "CAR" || op == "FIRST" ? Place::Car : Place::Cdr, Value(), target};
    }
    if (op == "NTH") {
        Value index = eval(second(place), env);
        Value target = eval(third(place), env);
        if (!index.isFix() || index.fixVal() < 0)
            fail("setf: nth needs a non-negative integer, got " + shortText(index));
        // Steps index cells along the list: for index 2 in (a b c) it moves twice and stops at the
        // cell holding c. Index 3 runs off the end and fails below.
        for (int64_t i = index.fixVal(); i > 0 && isCons(target); --i)
            target = nextCell(target);
        if (!isCons(target))
            fail("setf: nth index beyond the end of the list");
        return {Place::Car, Value(), target};
    }
    if (op == "AREF") {
        Value target = eval(second(place), env);
        Value index = eval(third(place), env);
        if (!target.is(Type::Vector))
            fail("setf: aref needs an array, got " + shortText(target));
        // With 3 elements, indexes 0 to 2 pass; assigning does not make the array grow.
        if (!index.isFix() || index.fixVal() < 0 ||
            static_cast<size_t>(index.fixVal()) >= target.as<Vector>()->items.size())
            fail("setf: array index out of range - " + shortText(index));
        return {Place::Element, Value(), target, static_cast<size_t>(index.fixVal())};
    }
    if (op == "GET") {
        Value target = eval(second(place), env);
        if (!target.is(Type::Symbol))
            fail("setf: get needs a symbol, got " + shortText(target));
        // The property key is evaluated only after the symbol check, so a wrong target fails
        // without running the key form.
        return {Place::Property, eval(third(place), env), target};
    }
    if (op == "GETHASH") {
        Value key = eval(second(place), env);
        Value target = eval(third(place), env);
        if (!target.is(Type::HashTable))
            fail("setf: gethash needs a hash table, got " + shortText(target));
        return {Place::Hash, key, target};
    }
    // A macro call is expanded and the result resolved in turn, so a macro may expand to another
    // macro call. The names handled above come first, even if a macro has the same name.
    if (const Closure* macro = macroOf(car(place), env))
        return resolvePlace(expandMacro(macro, place), env);
    fail("setf: not a place - " + shortText(place));
}

// Adds two small integers exactly while the sum fits between fixMin and fixMax. Otherwise both are
// converted and the sum is a real, so fixMax plus 1 gives a real and does not wrap.
Value addNumbers(const Value& a, const Value& b, const char* who) {
    if (a.isFix() && b.isFix()) {
        int64_t r;
        if (!__builtin_add_overflow(a.fixVal(), b.fixVal(), &r) && r <= Value::fixMax &&
            r >= Value::fixMin)
            return Value::fix(r);
    }
    return makeReal(toNumber(a, who) + toNumber(b, who));
}

} // namespace sorvane
