// The job-language reader's variable lookup: each line of the job text and of every page text
// asks for its variable by name.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"

namespace {

// Names as a page text brings them: interpreted ones from the table's start, middle and end,
// numbered chapter entries and a name the table does not hold.
std::vector<std::string> pageNames() {
    std::vector<const PJLVARIABLE*> rows;
    for (const PJLVARIABLE* row = PJL_GetVariableTable(); row->name; ++row)
        rows.push_back(row);
    std::vector<std::string> names;
    for (size_t i = 0; i < rows.size(); i += rows.size() / 12) {
        std::string name = rows[i]->name;
        if (name.back() == '#')
            name.back() = '3';
        names.push_back(name);
    }
    names.push_back("CHAPTERPAGESTART2");
    names.push_back("NOTAVARIABLE");
    return names;
}

void BM_FindVariable(benchmark::State& state) {
    const std::vector<std::string> names = pageNames();
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(PJL_FindVariable(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_FindVariable);

}  // namespace

BENCHMARK_MAIN();
