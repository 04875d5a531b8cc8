#include "as85/expressions.h"

#include "as85/scanner.h"
#include "output/counters.h"
#include "output/listing.h"
#include "symbolta/symbol_table.h"

namespace as85 {

namespace {

ExprResult evalTerm();

Word negate(Word value) {
    return static_cast<Word>(0x10000 - value);
}

bool isSign(TokenKind kind) {
    return kind == '+' || kind == '-';
}

// The kind rules of "+" and "-": a sum may hold at most one value that is not
// absolute; a difference of two relocatable values is an absolute distance.
ExprResult combine(TokenKind op, ExprResult left, ExprResult right) {
    if (op == '+') {
        ExprResult sum{addWord(left.value, right.value), left.kind == Absolute ? right.kind : left.kind};
        if (left.kind != Absolute && right.kind != Absolute) output::setError('X');
        return sum;
    }
    if (right.kind == Absolute) return ExprResult{addWord(left.value, negate(right.value)), left.kind};
    if (left.kind == Relocatable && right.kind == Relocatable) {
        return ExprResult{subWord(left.value, right.value), Absolute};
    }
    output::setError('X');  // the right operand is dropped
    return left;
}

// primary -> '.' | ('H' | 'L') '(' expression ')' | name | number
ExprResult evalPrimary() {
    if (tokenKind == Identifier) {
        if (symbolta::isDotName(tokenName)) {
            ExprResult counter = output::getCounter();
            getToken();
            return counter;
        }
        bool high = symbolta::nameEquals(tokenName, "H");
        if (lookAhead == '(' && (high || symbolta::nameEquals(tokenName, "L"))) {
            getToken();
            getToken();
            ExprResult inner = evalExpression();
            if (inner.kind != Absolute) output::setError('X');
            Word byte = high ? static_cast<Word>(inner.value >> 8) : static_cast<Word>(inner.value & 0xFF);
            if (tokenKind == ')') {
                getToken();
            } else {
                output::setError(')');
            }
            return ExprResult{byte, Absolute};
        }
        NameRef name = tokenName;
        symbolta::LookupResult symbol = symbolta::lookupSymbol(name);
        // In pass 1 every forward reference lands here; its letter is never shown.
        if (!symbol.defined) output::setError('U');
        getToken();
        return ExprResult{symbol.value, symbol.kind};
    }
    if (tokenKind == Number) {
        ExprResult number{tokenValue, Absolute};
        getToken();
        return number;
    }
    output::setError('Q');  // the token stays for whoever reads on
    return ExprResult{0, Absolute};
}

// factor -> '(' expression ')' | primary
ExprResult evalFactor() {
    if (tokenKind != '(') return evalPrimary();
    getToken();
    ExprResult inner = evalExpression();
    if (tokenKind == ')') {
        getToken();
    } else {
        output::setError(')');
    }
    return inner;
}

// term -> factor { ('*' | '/') factor }
// Only absolute values multiply and divide; anything else makes the running
// value 0. A zero divisor gives 0 with 'V'.
ExprResult evalTerm() {
    ExprResult left = evalFactor();
    while (tokenKind == '*' || tokenKind == '/') {
        TokenKind op = tokenKind;
        getToken();
        ExprResult right = evalFactor();
        if (left.kind != Absolute || right.kind != Absolute) {
            output::setError('X');
            left.value = 0;
        }
        left.kind = Absolute;
        if (op == '*') {
            left.value = static_cast<Word>(unsigned{left.value} * right.value);  // unsigned: int would overflow
        } else if (right.value == 0) {
            output::setError('V');
            left.value = 0;
        } else {
            left.value = static_cast<Word>(left.value / right.value);
        }
    }
    return left;
}

}  // namespace

// expression -> [ '+' | '-' ] term { ('+' | '-') term }
// A leading sign works as 0 followed by that sign.
ExprResult evalExpression() {
    ExprResult result{0, Absolute};
    if (!isSign(tokenKind)) result = evalTerm();
    while (isSign(tokenKind)) {
        TokenKind op = tokenKind;
        getToken();
        result = combine(op, result, evalTerm());
    }
    return result;
}

Word evalByte() {
    ExprResult result = evalExpression();
    if (result.kind != Absolute || result.value > 0xFF) output::setError('V');
    return result.value;
}

Word addWord(Word a, Word b) {
    auto sum = static_cast<Word>(a + b);
    if (a > 0x7FFF && b > 0x7FFF && sum < 0x7FFF) output::setError('V');
    return sum;
}

Word subWord(Word a, Word b) {
    return addWord(a, negate(b));
}

}  // namespace as85
