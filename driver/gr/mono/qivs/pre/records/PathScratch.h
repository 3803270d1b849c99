// What an engine path is read into before it is recorded.
#pragma once

#include <memory>

// Kept from path to path for their memory: a page records thousands of paths. A PDEV holds
// one in its record buffer, as its drawing calls come one at a time like the buffer's writes.
class PathScratch {
  public:
    struct Lists;

    PathScratch();
    ~PathScratch();
    PathScratch(const PathScratch&) = delete;
    PathScratch& operator=(const PathScratch&) = delete;

    // Emptied; what grew for a very large path is let go first.
    Lists& fresh();

  private:
    std::unique_ptr<Lists> lists_;
};
