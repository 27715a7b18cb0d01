#include "dialogue/answers.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tarnevo {
namespace {

// At most longest bytes of an answer, a longer one cut there with "...".
std::string cutAnswer(std::string_view answer, std::size_t longest)
{
    if (answer.size() <= longest) return std::string(answer);
    return std::string(answer.substr(0, longest)) + "...";
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipDigits(std::string_view word, std::size_t at)
{
    while (at < word.size() && isDigit(word[at])) ++at;
    return at;
}

std::size_t skipSign(std::string_view word, std::size_t at)
{
    return at < word.size() && (word[at] == '+' || word[at] == '-') ? at + 1 : at;
}

template <typename Value>
NumberAnswer<Value> answerOf(std::size_t numberEnd, std::size_t wordSize, Value value)
{
    return {numberEnd == wordSize ? AnswerForm::number : AnswerForm::numberWithMore,
            numberEnd == wordSize ? value : Value{}};
}

}  // namespace

NumberAnswer<int> parseWholeNumberAnswer(std::string_view word)
{
    const std::size_t digits = skipSign(word, 0);
    const std::size_t end = skipDigits(word, digits);
    // Without digits ("", "+", "x5") there is no number. Returning here also makes sure that
    // word[0] below exists.
    if (end == digits) return {};
    // from_chars takes a minus sign but no plus sign.
    const std::size_t from = word[0] == '+' ? 1 : 0;
    int value = 0;
    const auto [stop, error] = std::from_chars(word.data() + from, word.data() + end, value);
    if (error != std::errc{} || stop != word.data() + end) return {};  // out of the int range
    return answerOf(end, word.size(), value);
}

NumberAnswer<double> parseNumberAnswer(std::string_view word)
{
    const std::size_t mantissa = skipSign(word, 0);
    std::size_t end = skipDigits(word, mantissa);
    std::size_t digitCount = end - mantissa;
    if (end < word.size() && word[end] == '.') {
        const std::size_t fraction = skipDigits(word, end + 1);
        // For "1.5" end is 1 and fraction is 3, which adds one digit. Thus "5." and ".5" pass with
        // one digit in all, and "." has none.
        digitCount += fraction - end - 1;
        end = fraction;
    }
    if (digitCount == 0) return {};
    if (end < word.size() && (word[end] == 'e' || word[end] == 'E')) {
        const std::size_t exponent = skipSign(word, end + 1);
        const std::size_t exponentEnd = skipDigits(word, exponent);
        // An e without digits after it is not part of the number: "5e" ends after the 5 and
        // becomes numberWithMore.
        if (exponentEnd > exponent) end = exponentEnd;
    }
    // strtod reads exactly this form the way formatted input does; the program
    // runs in the C locale, so the point is '.'.
    const std::string number(word.substr(0, end));
    // strtod sets errno on a range error but does not clear it on success, so an older ERANGE
    // could be taken for this number's.
    errno = 0;
    char* stop = nullptr;
    const double value = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size()) return {};
    if (errno == ERANGE && std::isinf(value)) return {};  // too large for a double
    return answerOf(end, word.size(), value);
}

std::string quotedAnswer(std::string_view word)
{
    std::string shown = cutAnswer(word, 40);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return '"' + shown + '"';
}

std::string echoedName(std::string_view name)
{
    return cutAnswer(name, 256);
}

}  // namespace tarnevo
