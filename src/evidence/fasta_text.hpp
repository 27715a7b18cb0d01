// Sequences as FASTA text for the programs of the field, 80 letters a line.
#pragma once

#include <string>
#include <string_view>

namespace tarnevo {

// Appends one FASTA record, ">name" and its letters, to text.
inline void appendFasta(std::string& text, std::string_view name, std::string_view letters)
{
    text.reserve(text.size() + name.size() + letters.size() + letters.size() / 80 + 4);
    text += '>';
    text += name;
    text += '\n';
    for (std::size_t i = 0; i < letters.size(); i += 80) {
        text += letters.substr(i, 80);
        text += '\n';
    }
}

}  // namespace tarnevo
