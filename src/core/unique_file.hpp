// UniqueFile: a C stream closed when its owner goes, so that no early return
// or exception leaves a descriptor open.
#pragma once

#include <cstdio>
#include <memory>

namespace tarnevo {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace tarnevo
