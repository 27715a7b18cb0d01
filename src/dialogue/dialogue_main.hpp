// The interactive dialogue on the process's own console, in the current folder.
#pragma once

namespace tarnevo {

// Runs one session and returns the process's exit status.
int runDialogueProgram();

}  // namespace tarnevo
