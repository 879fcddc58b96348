// The page's way into the programs: their own entry points, run over the
// in-memory file system that the page fills, and the cut table, so that the
// page can show where the files lie. No logic of the programs is copied.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "inspect/d88info.h"
#include "tool/wexelcut.h"

namespace {

// Room for the table as JSON: eleven rows of a short name and three numbers.
char tableJson[2048];

}  // namespace

extern "C" {

// wexelcut IMAGE in the current directory; its status. Both streams are
// flushed, so that every line reaches the page before it returns.
EMSCRIPTEN_KEEPALIVE int wexelcutCut(char* path)
{
    char program[] = "wexelcut";
    char* argv[] = {program, path, nullptr};
    const int status = wexelcutMain(2, argv);
    std::fflush(nullptr);
    return status;
}

// d88info --json IMAGE; its status.
EMSCRIPTEN_KEEPALIVE int d88infoJson(char* path)
{
    char program[] = "d88info";
    char json[] = "--json";
    char* argv[] = {program, json, path, nullptr};
    const int status = d88infoMain(3, argv);
    std::fflush(nullptr);
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* wexelcutVersion()
{
    return WEXELCUT_VERSION;
}

// The cut table as a JSON array of {name, track, sector, length}.
EMSCRIPTEN_KEEPALIVE const char* cutTableJson()
{
    int used = std::snprintf(tableJson, sizeof tableJson, "[");
    for (const CutEntry* row = cutTable(); row->sector != 0; ++row) {
        used += std::snprintf(tableJson + used, sizeof tableJson - static_cast<std::size_t>(used),
                              "%s{\"name\":\"%s\",\"track\":%d,\"sector\":%d,\"length\":%d}",
                              row == cutTable() ? "" : ",", row->name, row->track, row->sector,
                              row->length);
    }
    std::snprintf(tableJson + used, sizeof tableJson - static_cast<std::size_t>(used), "]");
    return tableJson;
}
}
