// The dialogue's answers read as numbers: one blank-delimited word per answer,
// so that several answers may share a line, and a word that holds more than
// the number asked for ("5000abc", "0x1388", "5e3" where a whole number is
// asked) is caught at the prompt that asked for it instead of leaving the rest
// for the next one.
#pragma once

#include <string>
#include <string_view>

namespace tarnevo {

enum class AnswerForm {
    number,          // the whole word is a number of the kind asked for
    numberWithMore,  // the word begins with such a number but holds more
    notANumber       // the word does not begin with one (or its number is out of range)
};

template <typename Value>
struct NumberAnswer {
    AnswerForm form = AnswerForm::notANumber;
    Value value{};  // the number, when form is number
};

// A whole number as formatted input reads an int: an optional sign and
// decimal digits, within the int range.
NumberAnswer<int> parseWholeNumberAnswer(std::string_view word);

// A number as formatted input reads a double: an optional sign, decimal
// digits with an optional point (at least one digit), an optional exponent;
// no "inf", "nan" or hexadecimal form; a value too large for a double is out
// of range, one too small to tell from zero reads as zero or nearly so.
NumberAnswer<double> parseNumberAnswer(std::string_view word);

// The word for a message: control bytes shown as '?', at most 40 bytes, longer
// words cut with "...".
std::string quotedAnswer(std::string_view word);

// A file name answered at a prompt, as a message repeats it: whole up to 256
// bytes, a longer one cut there with "...", so that a line never carries
// megabytes of one answer.
std::string echoedName(std::string_view name);

}  // namespace tarnevo
