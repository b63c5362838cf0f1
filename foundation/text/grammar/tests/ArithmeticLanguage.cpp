// The arithmetic test language: its grammar and its front end.
#include "foundation/text/grammar/tests/ArithmeticLanguage.h"

#include <map>

// Defines the arithmetic grammar and feeds text to a parser that runs on it. The grammar and its
// productions are statics built on the first call, so parsers can share one grammar that lasts
// until the program ends. Precedence comes from a chain of unit productions running from primary
// up to sentence, and each operator sits at its own level of it. ParseArithmetic turns tokens into
// symbols and pushes numbers into the calculator, while the parser runs the operators' actions as
// productions are reduced.
const Grammar<Arithmetic, ArithmeticRPN>& ArithmeticGrammar() {
    using A = Arithmetic;
    using R = ArithmeticRPN;
    static Grammar<A, R> grammar;
    static ProductionOf<A, R, 3> parentheses(nullptr, A::primary,
                                             {A::open, A::expression, A::close});
    static ProductionOf<A, R, 1> literal(nullptr, A::primary, {A::number});
    static ProductionOf<A, R, 3> raise(&R::Power, A::powerTerm,
                                       {A::primary, A::power, A::powerTerm});
    static ProductionOf<A, R, 1> promotePrimary(nullptr, A::powerTerm, {A::primary});
    static ProductionOf<A, R, 2> negate(&R::Negate, A::unaryTerm, {A::minus, A::unaryTerm});
    static ProductionOf<A, R, 1> promotePower(nullptr, A::unaryTerm, {A::powerTerm});
    static ProductionOf<A, R, 3> multiply(&R::Multiply, A::productTerm,
                                          {A::productTerm, A::times, A::unaryTerm});
    static ProductionOf<A, R, 3> divide(&R::Divide, A::productTerm,
                                        {A::productTerm, A::divide, A::unaryTerm});
    // An open sum expects a finishedProduct, not a productTerm. In "1 + 2 * 3" the 2 therefore
    // stays a productTerm until the next symbol is known; otherwise the sum would take it at once
    // and add before the "*".
    static ProductionOf<A, R, 1> finishProduct(nullptr, A::finishedProduct, {A::productTerm});
    static ProductionOf<A, R, 1> promoteUnary(nullptr, A::productTerm, {A::unaryTerm});
    static ProductionOf<A, R, 3> add(&R::Add, A::sumTerm,
                                     {A::sumTerm, A::plus, A::finishedProduct});
    static ProductionOf<A, R, 3> subtract(&R::Subtract, A::sumTerm,
                                          {A::sumTerm, A::minus, A::finishedProduct});
    static ProductionOf<A, R, 1> finishSum(nullptr, A::finishedSum, {A::sumTerm});
    static ProductionOf<A, R, 1> promoteProduct(nullptr, A::sumTerm, {A::finishedProduct});
    static ProductionOf<A, R, 1> promoteSum(nullptr, A::expression, {A::finishedSum});
    static ProductionOf<A, R, 1> end(&R::Finish, A::sentence, {A::expression});
    // The static initializer attaches the productions once, however often the function is called.
    // A second attachment of the same production would throw DuplicateProduction.
    [[maybe_unused]] static const bool attached = [] {
        // In each chain the longer productions come before the unit production they extend.
        parentheses.AttachTo(grammar);
        literal.AttachTo(grammar);
        raise.AttachTo(grammar);
        promotePrimary.AttachTo(grammar);
        negate.AttachTo(grammar);
        promotePower.AttachTo(grammar);
        multiply.AttachTo(grammar);
        divide.AttachTo(grammar);
        finishProduct.AttachTo(grammar);
        promoteUnary.AttachTo(grammar);
        add.AttachTo(grammar);
        subtract.AttachTo(grammar);
        finishSum.AttachTo(grammar);
        promoteProduct.AttachTo(grammar);
        promoteSum.AttachTo(grammar);
        end.AttachTo(grammar);
        return true;
    }();
    return grammar;
}

void ParseArithmetic(Parser<Arithmetic, ArithmeticRPN>& parser, Calculator& calculator,
                     const std::string& text, std::size_t& step) {
    static const std::map<std::string, Arithmetic::PartOfSpeech> operators = {
        {"+", Arithmetic::plus},   {"-", Arithmetic::minus}, {"*", Arithmetic::times},
        {"/", Arithmetic::divide}, {"^", Arithmetic::power}, {"(", Arithmetic::open},
        {")", Arithmetic::close}};
    std::istringstream tokens(text);
    std::string token;
    // The caller's variable counts the tokens, so it still holds the failing index after a throw,
    // and the token count once Flush runs.
    for (step = 0; tokens >> token; ++step) {
        const auto found = operators.find(token);
        if (found != operators.end()) {
            parser.Append(found->second);
        } else {
            parser.Append(Arithmetic::number);
            // Pushed only after Append: in "1 + 2 3", Append first adds 1 and 2 and then throws,
            // so 3 never becomes an operand.
            calculator.PushNumber(std::stod(token));
        }
        parser.Shift();
    }
    parser.Flush();
}
