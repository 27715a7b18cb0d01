// `tarnevo run`: FASTA/FASTQ genomes scanned without prompts, each into a
// folder of its own in the output folder, with the folder's table of genomes.
#pragma once

#include <string>
#include <vector>

namespace tarnevo {

// arguments are those after the command's name; returns the exit status: 0,
// that of the last genome that failed, or 128 + a signal's number.
int runRunCommand(const std::vector<std::string>& arguments);

}  // namespace tarnevo
