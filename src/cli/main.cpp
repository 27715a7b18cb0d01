// Tarnevo's entry point. Without arguments it is the interactive dialogue;
// with a command it runs without prompts, for scripts and pipelines.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "dialogue/dialogue_main.hpp"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    if (argc <= 1) return tarnevo::runDialogueProgram();
    return tarnevo::runCommand(std::vector<std::string>(argv + 1, argv + argc));
}
