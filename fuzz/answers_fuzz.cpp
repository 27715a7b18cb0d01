// The dialogue's answer parser on arbitrary words, against formatted input:
// a word read whole as a number is one that stream extraction reads whole to
// the same value, and a word it refuses is one extraction cannot read whole.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dialogue/answers.hpp"

namespace {

// What formatted input makes of the word: the value, and whether it took the whole word.
template <typename Value>
bool extractsWhole(const std::string& word, Value& value)
{
    std::istringstream in(word);
    if (!(in >> value)) return false;
    return in.peek() == std::char_traits<char>::eof();
}

template <typename Value, typename Parse>
void compare(const std::string& word, Parse parse)
{
    const auto answer = parse(word);
    Value extracted{};
    const bool whole = extractsWhole(word, extracted);
    if ((answer.form == tarnevo::AnswerForm::number) != whole) std::abort();
    if (whole && !(answer.value == extracted || (std::isnan(static_cast<double>(extracted)))))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string word(reinterpret_cast<const char*>(data), size);
    // The dialogue hands the parser one blank-delimited word, never an empty one.
    std::istringstream words(word);
    if (!(words >> word)) return 0;
    compare<int>(word, tarnevo::parseWholeNumberAnswer);
    compare<double>(word, tarnevo::parseNumberAnswer);
    const std::string quoted = tarnevo::quotedAnswer(word);
    if (quoted.size() > 45) std::abort();
    return 0;
}
